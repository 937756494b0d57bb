#include "util/KXColorHelper.h"

#include "util/ColorHexString.h"

namespace {
QColor hex(const char *text)
{
    return ColorHexString::colorWithHexString(QString::fromLatin1(text));
}
// The palette's grey: text, separators (at alpha 0.2) and borders.
const char *const kGrey = "#636363";
} // namespace

QColor KXColorHelper::kelvuraBackColor()
{
    return hex("#e2eaeb");
}
QColor KXColorHelper::systemBlack()
{
    return hex(kGrey);
}
QColor KXColorHelper::systemBlue()
{
    return hex("#76a9d1");
}
QColor KXColorHelper::systemGrayWithTransparency()
{
    return ColorHexString::colorWithHexString(QString::fromLatin1(kGrey), 0.2);
}
QColor KXColorHelper::systemGray()
{
    return hex(kGrey);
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
    return kelvuraBackColor(); // the same colour under a second name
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
