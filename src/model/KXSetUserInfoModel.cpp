#include "model/KXSetUserInfoModel.h"

#include "platform/JsonMapper.h"

KXSetUserInfoModel KXSetUserInfoModel::fromJson(const QJsonValue &json)
{
    KXSetUserInfoModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.token = JsonMapper::textValue(object, QStringLiteral("token"));
    model.name = JsonMapper::textValue(object, QStringLiteral("name"));
    model.sex = JsonMapper::intValue(object, QStringLiteral("sex"));
    model.birthday = JsonMapper::textValue(object, QStringLiteral("age"));
    return model;
}

QVariantMap KXSetUserInfoModel::toParams() const
{
    QVariantMap params;
    if (!token.isNull())
        params.insert(QStringLiteral("token"), token);
    if (!name.isNull())
        params.insert(QStringLiteral("name"), name);
    params.insert(QStringLiteral("sex"), sex);
    if (!birthday.isNull())
        params.insert(QStringLiteral("age"), birthday);
    return params;
}
