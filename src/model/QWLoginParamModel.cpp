#include "model/QWLoginParamModel.h"

#include "platform/JsonMapper.h"

QWLoginParamModel QWLoginParamModel::fromJson(const QJsonValue &json)
{
    QWLoginParamModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.name = JsonMapper::textValue(object, QStringLiteral("name"));
    model.pass = JsonMapper::textValue(object, QStringLiteral("pass"));
    return model;
}

QVariantMap QWLoginParamModel::toParams() const
{
    QVariantMap params;
    if (!name.isNull())
        params.insert(QStringLiteral("name"), name);
    if (!pass.isNull())
        params.insert(QStringLiteral("pass"), pass);
    return params;
}
