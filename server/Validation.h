#pragma once

#include <QString>

// Input forms the servers accept.
namespace Validation {
bool isMobileNumber(const QString &text); // 11 digits starting with 1
bool isEmail(const QString &text);
bool isPassword(const QString &text); // 6 to 20 letters or digits
bool isDate(const QString &text);     // "yyyy-MM-dd"
bool isDateTime(const QString &text); // "yyyy-MM-dd HH:mm:ss"
// A person's name, as its form's hint says ("最多10个汉字"): at most 10 characters
// once the spaces around it are gone, and not spaces only. Returns the refusal's
// message, or an empty text for a name that is fine.
constexpr int kMaxNameCharacters = 10;
QString personNameProblem(const QString &name);
// Longest login name (telephone number or e-mail address) and password that a
// sign-in, registration or reset looks at, in UTF-8 bytes: anything longer is refused
// before any work, and nothing is kept of it.
constexpr int kMaxLoginBytes = 64;
constexpr int kMaxPasswordBytes = 64;
// True when the text takes at most `bytes` bytes in UTF-8 (without converting a text
// that is plainly longer).
bool fitsIn(const QString &text, int bytes);
// A decimal integer (optionally signed); false for anything else.
bool toInteger(const QString &text, qint64 *value);
} // namespace Validation
