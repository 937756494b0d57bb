#pragma once

#include <QJsonObject>
#include <QJsonValue>

// One patch value of a detection in the customer/detection server's form.
// The property ID goes by the JSON key "id"; every other field by its own name.
class DetailValue
{
public:
    qint64 ID = 0;
    qint64 standard_id = 0;
    qint64 value_r = 0;
    qint64 value_g = 0;
    qint64 value_b = 0;
    qint64 spot = 0;

    // From a JSON object, or from a text holding the JSON text of one. Anything else
    // gives a value with every field 0.
    static DetailValue fromJson(const QJsonValue &value);
    // The fields under "id", "standard_id", "value_r", "value_g", "value_b", "spot".
    QJsonObject toJson() const;

    bool operator==(const DetailValue &other) const = default;
};
