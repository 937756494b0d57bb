#include "model/QWRegisterParamModel.h"

#include "platform/JsonMapper.h"

QWRegisterParamModel QWRegisterParamModel::fromJson(const QJsonValue &json)
{
    QWRegisterParamModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.telephone = JsonMapper::textValue(object, QStringLiteral("telephone"));
    model.password = JsonMapper::textValue(object, QStringLiteral("password"));
    model.sex = JsonMapper::textValue(object, QStringLiteral("sex"));
    model.birthday = JsonMapper::textValue(object, QStringLiteral("birthday"));
    model.nickname = JsonMapper::textValue(object, QStringLiteral("nickname"));
    return model;
}

QVariantMap QWRegisterParamModel::toParams() const
{
    QVariantMap params;
    if (!telephone.isNull())
        params.insert(QStringLiteral("telephone"), telephone);
    if (!password.isNull())
        params.insert(QStringLiteral("password"), password);
    if (!sex.isNull())
        params.insert(QStringLiteral("sex"), sex);
    if (!birthday.isNull())
        params.insert(QStringLiteral("birthday"), birthday);
    if (!nickname.isNull())
        params.insert(QStringLiteral("nickname"), nickname);
    return params;
}
