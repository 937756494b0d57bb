#include "detect/KXQRErrorCode2String.h"

QString KXQRErrorCode2String::descriptionForErrorCode(qint64 code)
{
    switch (code) {
    case NoError:
        return QStringLiteral("无错误");
    case WrongProduct:
        return QStringLiteral("错误的产品型号");
    case NoValidData:
        return QStringLiteral("未检测到有效数据");
    case CardNotFound:
        return QStringLiteral("未检测到色卡，需重新扫描");
    case ExpiredProduct:
        return QStringLiteral("已失效的产品");
    case StorageFailed:
        return QStringLiteral("存储空间不足或无法写入，检测结果未能保存");
    default:
        return QStringLiteral("常规错误");
    }
}
