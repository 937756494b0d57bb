#pragma once

#include <QString>

// Input forms the servers accept.
namespace Validation {
bool isMobileNumber(const QString &text); // 11 digits starting with 1
bool isEmail(const QString &text);
bool isPassword(const QString &text); // 6 to 20 letters or digits
bool isDate(const QString &text);     // "yyyy-MM-dd"
bool isDateTime(const QString &text); // "yyyy-MM-dd HH:mm:ss"
// A decimal integer (optionally signed); false for anything else.
bool toInteger(const QString &text, qint64 *value);
} // namespace Validation
