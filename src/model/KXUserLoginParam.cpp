#include "model/KXUserLoginParam.h"

#include "platform/JsonMapper.h"

KXUserLoginParam KXUserLoginParam::fromJson(const QJsonValue &json)
{
    KXUserLoginParam model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.phone = JsonMapper::textValue(object, QStringLiteral("phone"));
    model.password = JsonMapper::textValue(object, QStringLiteral("password"));
    return model;
}

QVariantMap KXUserLoginParam::toParams() const
{
    QVariantMap params;
    if (!phone.isNull())
        params.insert(QStringLiteral("phone"), phone);
    if (!password.isNull())
        params.insert(QStringLiteral("password"), password);
    return params;
}
