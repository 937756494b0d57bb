#include "model/DetailValue.h"

#include "platform/JsonMapper.h"

namespace {

// The fields with their JSON keys, the one list both directions go by.
struct Field
{
    const char *key;
    qint64 DetailValue::*member;
};

constexpr Field kFields[] = {
    {"id", &DetailValue::ID},           {"standard_id", &DetailValue::standard_id}, {"value_r", &DetailValue::value_r},
    {"value_g", &DetailValue::value_g}, {"value_b", &DetailValue::value_b},         {"spot", &DetailValue::spot},
};

} // namespace

DetailValue DetailValue::fromJson(const QJsonValue &value)
{
    const QJsonObject object = JsonMapper::toObject(value);
    DetailValue result;
    for (const Field &field : kFields)
        result.*field.member = JsonMapper::intValue(object, QLatin1String(field.key));
    return result;
}

QJsonObject DetailValue::toJson() const
{
    QJsonObject object;
    for (const Field &field : kFields)
        object.insert(QLatin1String(field.key), this->*field.member);
    return object;
}
