#include "model/QWServerResponse.h"

#include "platform/JsonMapper.h"

QWServerResponse QWServerResponse::fromJson(const QJsonValue &json)
{
    QWServerResponse model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.code = JsonMapper::textValue(object, QStringLiteral("code"));
    model.message = JsonMapper::textValue(object, QStringLiteral("message"));
    model.result = object.value(QStringLiteral("result"));
    return model;
}
