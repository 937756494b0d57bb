#include "util/KXColorHelper.h"

#include "util/ColorHexString.h"

namespace {
QColor hex(const char *text)
{
    return ColorHexString::colorWithHexString(QString::fromLatin1(text));
}
} // namespace

QColor KXColorHelper::kelvuraBackColor()
{
    return hex("#e2eaeb");
}
QColor KXColorHelper::systemBlack()
{
    return hex("#636363");
}
QColor KXColorHelper::systemBlue()
{
    return hex("#76a9d1");
}
QColor KXColorHelper::systemGrayWithTransparency()
{
    return ColorHexString::colorWithHexString(QStringLiteral("#636363"), 0.2);
}
QColor KXColorHelper::systemGray()
{
    return hex("#636363");
}
QColor KXColorHelper::systemRed()
{
    return hex("#f82c4d");
}
QColor KXColorHelper::systemLightRed()
{
    return hex("#fcbec8");
}
QColor KXColorHelper::systemLightBlue()
{
    return hex("#e2eaeb");
}
QColor KXColorHelper::systemBackColorForRed()
{
    return hex("#f1b0ba");
}
QColor KXColorHelper::systemOrange()
{
    return hex("#fa802a");
}
QColor KXColorHelper::systemBackColorForOrange()
{
    return hex("#f1c7a7");
}
QColor KXColorHelper::systemYellow()
{
    return hex("#fadc00");
}
QColor KXColorHelper::systemBackColorforYellow()
{
    return hex("#e8e3a7");
}
QColor KXColorHelper::systemGreen()
{
    return hex("#81c345");
}
QColor KXColorHelper::systemBackColorForGreen()
{
    return hex("#c5dcb7");
}
