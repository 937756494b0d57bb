#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The JSON-to-object rules that every model's fromJson/toParams follows:
// an integer field takes a JSON number or a text holding a decimal number, a text
// field takes a text or a number (as its decimal text), a missing key leaves the
// field empty (0 for numbers, an absent text for texts).
namespace JsonMapper {

// Integer from a number or a decimal text ("12", " 12 ", "-3", "12.0"); 0 otherwise.
qint64 toInt(const QJsonValue &value);
qint64 intValue(const QJsonObject &object, const QString &key);

// Text from a text, or from a number as its decimal text (12 -> "12", 1.5 -> "1.5").
// A missing key, null, bool, array or object gives an absent (null) QString.
QString toText(const QJsonValue &value);
QString textValue(const QJsonObject &object, const QString &key);

// An object, or a text that holds the JSON text of an object. Anything else: empty object,
// with *ok (when given) set to false.
QJsonObject toObject(const QJsonValue &value, bool *ok = nullptr);

// Compact JSON text of an object (no spaces or line breaks).
QString compactText(const QJsonObject &object);

} // namespace JsonMapper
