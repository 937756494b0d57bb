#pragma once

#include <QColor>
#include <QString>

// Colours from hexadecimal text: six hexadecimal digits ("RRGGBB"), optionally after
// "#" or "0X" (any case, white space around ignored). Anything that is not six
// characters once trimmed and stripped of one prefix gives the fully transparent
// colour (black at alpha 0); a pair that is not hexadecimal gives 0 for its component.
class ColorHexString
{
public:
    static QColor colorWithHexString(const QString &text, qreal alpha);
    static QColor colorWithHexString(const QString &text);
};
