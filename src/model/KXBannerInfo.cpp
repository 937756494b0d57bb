#include "model/KXBannerInfo.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QList<KXBannerImageModel> elements(const QJsonValue &value)
{
    QList<KXBannerImageModel> list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            list.append(KXBannerImageModel::fromJson(element));
    }
    return list;
}
} // namespace

KXBannerInfo KXBannerInfo::fromJson(const QJsonValue &json)
{
    KXBannerInfo model;
    const QJsonObject object = json.toObject();
    model.topBanner = elements(object.value(QStringLiteral("IndexAdvert")));
    model.bottomBanner = elements(object.value(QStringLiteral("LtAdvert")));
    return model;
}
