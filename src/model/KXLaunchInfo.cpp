#include "model/KXLaunchInfo.h"

#include "platform/JsonMapper.h"

KXLaunchInfo KXLaunchInfo::fromJson(const QJsonValue &json)
{
    KXLaunchInfo model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    const QJsonValue openValue = object.value(QStringLiteral("open"));
    // A flag arrives as true/false, as a number or as a text ("1", "true").
    if (openValue.isBool())
        model.open = openValue.toBool();
    else
        model.open = JsonMapper::toInt(openValue) != 0
                     || openValue.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    model.url = JsonMapper::textValue(object, QStringLiteral("url"));
    model.time = qint32(JsonMapper::intValue(object, QStringLiteral("time")));
    return model;
}

QVariantMap KXLaunchInfo::toParams() const
{
    QVariantMap params;
    params.insert(QStringLiteral("open"), open ? 1 : 0);
    if (!url.isNull())
        params.insert(QStringLiteral("url"), url);
    params.insert(QStringLiteral("time"), qint64(time));
    return params;
}
