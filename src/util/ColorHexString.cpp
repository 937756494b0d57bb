#include "util/ColorHexString.h"

namespace {

int hexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Two upper-case hexadecimal digits as 0.0-1.0 in single precision; 0 for anything else.
float component(const QString &hex, int at)
{
    const int high = hexDigit(hex.at(at));
    const int low = hexDigit(hex.at(at + 1));
    if (high < 0 || low < 0)
        return 0.0f;
    return float(high * 16 + low) / 255.0f;
}

} // namespace

QColor ColorHexString::colorWithHexString(const QString &text, qreal alpha)
{
    QString hex = text.trimmed().toUpper();
    if (hex.startsWith(QLatin1String("0X")))
        hex.remove(0, 2);
    else if (hex.startsWith(QLatin1Char('#')))
        hex.remove(0, 1);
    if (hex.size() != 6)
        return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.0f);
    const float a = alpha >= 0.0 ? (alpha <= 1.0 ? float(alpha) : 1.0f) : 0.0f; // NaN gives 0
    return QColor::fromRgbF(component(hex, 0), component(hex, 2), component(hex, 4), a);
}

QColor ColorHexString::colorWithHexString(const QString &text)
{
    return colorWithHexString(text, 1.0);
}
