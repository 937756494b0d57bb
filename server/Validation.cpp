#include "Validation.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace {

// A pattern that must match the whole text: "^...$" would let a final line break
// through ("13900000003\n" passing as a second number).
QRegularExpression whole(const QString &pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

namespace Validation {

bool isMobileNumber(const QString &text)
{
    static const QRegularExpression pattern = whole(QStringLiteral("1[0-9]{10}"));
    return pattern.match(text).hasMatch();
}

bool isEmail(const QString &text)
{
    static const QRegularExpression pattern = whole(QStringLiteral("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}"));
    return text.size() <= 100 && pattern.match(text).hasMatch();
}

bool isPassword(const QString &text)
{
    static const QRegularExpression pattern = whole(QStringLiteral("[A-Za-z0-9]{6,20}"));
    return pattern.match(text).hasMatch();
}

bool isDate(const QString &text)
{
    return text.size() == 10 && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

bool isDateTime(const QString &text)
{
    return text.size() == 19 && QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid();
}

QString personNameProblem(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("姓名不能为空");
    // Characters, not UTF-16 units: a rare character outside the basic plane is one.
    if (trimmed.size() > 2 * kMaxNameCharacters || trimmed.toUcs4().size() > kMaxNameCharacters)
        return QStringLiteral("姓名过长");
    return QString();
}

bool fitsIn(const QString &text, int bytes)
{
    // A UTF-16 unit is at least one byte in UTF-8.
    return text.size() <= bytes && text.toUtf8().size() <= bytes;
}

bool toInteger(const QString &text, qint64 *value)
{
    static const QRegularExpression pattern = whole(QStringLiteral("-?[0-9]{1,18}"));
    if (!pattern.match(text.trimmed()).hasMatch())
        return false;
    *value = text.trimmed().toLongLong();
    return true;
}

} // namespace Validation
