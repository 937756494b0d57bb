#include "model/KXBannerInfo.h"

#include "model/ModelList.h"

#include <QJsonObject>

KXBannerInfo KXBannerInfo::fromJson(const QJsonValue &json)
{
    KXBannerInfo model;
    const QJsonObject object = json.toObject();
    model.topBanner = modelsFromArray<KXBannerImageModel>(object.value(QStringLiteral("IndexAdvert")));
    model.bottomBanner = modelsFromArray<KXBannerImageModel>(object.value(QStringLiteral("LtAdvert")));
    return model;
}
