#include "model/DetailValue.h"

#include "platform/JsonMapper.h"

DetailValue DetailValue::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonMapper::toObject(value);
    DetailValue result;
    result.ID = JsonMapper::intValue(object, QStringLiteral("id"));
    result.standard_id = JsonMapper::intValue(object, QStringLiteral("standard_id"));
    result.value_r = JsonMapper::intValue(object, QStringLiteral("value_r"));
    result.value_g = JsonMapper::intValue(object, QStringLiteral("value_g"));
    result.value_b = JsonMapper::intValue(object, QStringLiteral("value_b"));
    result.spot = JsonMapper::intValue(object, QStringLiteral("spot"));
    return result;
}

QJsonObject DetailValue::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), ID);
    object.insert(QStringLiteral("standard_id"), standard_id);
    object.insert(QStringLiteral("value_r"), value_r);
    object.insert(QStringLiteral("value_g"), value_g);
    object.insert(QStringLiteral("value_b"), value_b);
    object.insert(QStringLiteral("spot"), spot);
    return object;
}
