#include "model/Sysmajordisease.h"

#include "platform/JsonMapper.h"

Sysmajordisease Sysmajordisease::fromJson(const QJsonValue &json)
{
    Sysmajordisease model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.diseaseID = JsonMapper::intValue(object, QStringLiteral("id"));
    model.major = JsonMapper::textValue(object, QStringLiteral("major"));
    model.disease = JsonMapper::textValue(object, QStringLiteral("disease"));
    return model;
}

QVariantMap Sysmajordisease::toParams() const
{
    QVariantMap params;
    params.insert(QStringLiteral("id"), diseaseID);
    if (!major.isNull())
        params.insert(QStringLiteral("major"), major);
    if (!disease.isNull())
        params.insert(QStringLiteral("disease"), disease);
    return params;
}
