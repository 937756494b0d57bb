#include "model/KXBannerImageModel.h"

#include "platform/JsonMapper.h"

KXBannerImageModel KXBannerImageModel::fromJson(const QJsonValue &json)
{
    KXBannerImageModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.url = JsonMapper::textValue(object, QStringLiteral("url"));
    model.value = JsonMapper::intValue(object, QStringLiteral("value"));
    model.mark = JsonMapper::textValue(object, QStringLiteral("mark"));
    return model;
}

QVariantMap KXBannerImageModel::toParams() const
{
    QVariantMap params;
    if (!url.isNull())
        params.insert(QStringLiteral("url"), url);
    params.insert(QStringLiteral("value"), value);
    if (!mark.isNull())
        params.insert(QStringLiteral("mark"), mark);
    return params;
}
