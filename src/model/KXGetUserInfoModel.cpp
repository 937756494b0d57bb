#include "model/KXGetUserInfoModel.h"

#include "platform/JsonMapper.h"

KXGetUserInfoModel KXGetUserInfoModel::fromJson(const QJsonValue &json)
{
    KXGetUserInfoModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.memberID = JsonMapper::intValue(object, QStringLiteral("id"));
    model.name = JsonMapper::textValue(object, QStringLiteral("name"));
    model.sex = JsonMapper::intValue(object, QStringLiteral("sex"));
    model.birthday = JsonMapper::textValue(object, QStringLiteral("age"));
    model.create_time = JsonMapper::textValue(object, QStringLiteral("create_time"));
    return model;
}

QVariantMap KXGetUserInfoModel::toParams() const
{
    QVariantMap params;
    params.insert(QStringLiteral("id"), memberID);
    if (!name.isNull())
        params.insert(QStringLiteral("name"), name);
    params.insert(QStringLiteral("sex"), sex);
    if (!birthday.isNull())
        params.insert(QStringLiteral("age"), birthday);
    if (!create_time.isNull())
        params.insert(QStringLiteral("create_time"), create_time);
    return params;
}
