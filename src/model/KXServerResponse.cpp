#include "model/KXServerResponse.h"

#include "platform/JsonMapper.h"

KXServerResponse KXServerResponse::fromJson(const QJsonValue &json)
{
    KXServerResponse model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.return_code = JsonMapper::textValue(object, QStringLiteral("return_code"));
    model.return_msg = JsonMapper::textValue(object, QStringLiteral("return_msg"));
    model.return_info = object.value(QStringLiteral("return_info"));
    return model;
}
