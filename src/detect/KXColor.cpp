#include "detect/KXColor.h"

#include "model/Degree.h"
#include "util/KXColorHelper.h"

KXColor::KXColor()
    : m_foreColor(KXColorHelper::systemGreen())
    , m_backColor(KXColorHelper::systemBackColorForGreen())
{ }

KXColor KXColor::colorForValueDegree(const QString &degree)
{
    KXColor color;
    if (degree == Degree::severe) {
        color.setForeColor(KXColorHelper::systemRed());
        color.setBackColor(KXColorHelper::systemBackColorForRed());
    } else if (degree == Degree::moderate) {
        color.setForeColor(KXColorHelper::systemOrange());
        color.setBackColor(KXColorHelper::systemBackColorForOrange());
    } else if (degree == Degree::mild) {
        color.setForeColor(KXColorHelper::systemYellow());
        color.setBackColor(KXColorHelper::systemBackColorforYellow());
    }
    return color;
}
