#include "detect/KXColor.h"

#include "util/KXColorHelper.h"

KXColor::KXColor()
    : m_foreColor(KXColorHelper::systemGreen())
    , m_backColor(KXColorHelper::systemBackColorForGreen())
{ }

KXColor KXColor::colorForValueDegree(const QString &degree)
{
    KXColor color;
    if (degree == QStringLiteral("重症")) {
        color.setForeColor(KXColorHelper::systemRed());
        color.setBackColor(KXColorHelper::systemBackColorForRed());
    } else if (degree == QStringLiteral("中症")) {
        color.setForeColor(KXColorHelper::systemOrange());
        color.setBackColor(KXColorHelper::systemBackColorForOrange());
    } else if (degree == QStringLiteral("轻症")) {
        color.setForeColor(KXColorHelper::systemYellow());
        color.setBackColor(KXColorHelper::systemBackColorforYellow());
    }
    return color;
}
