#pragma once

#include <QColor>

// The application's colour palette.
class KXColorHelper
{
public:
    static QColor kelvuraBackColor();           // page background "#e2eaeb"
    static QColor systemBlack();                // "#636363"
    static QColor systemBlue();                 // "#76a9d1"
    static QColor systemGrayWithTransparency(); // "#636363" at alpha 0.2: separators, borders
    static QColor systemGray();                 // "#636363"
    static QColor systemRed();                  // "#f82c4d": severe degree
    static QColor systemLightRed();             // "#fcbec8"
    static QColor systemLightBlue();            // "#e2eaeb"
    static QColor systemBackColorForRed();      // "#f1b0ba"
    static QColor systemOrange();               // "#fa802a": moderate degree
    static QColor systemBackColorForOrange();   // "#f1c7a7"
    static QColor systemYellow();               // "#fadc00": mild degree
    static QColor systemBackColorforYellow();   // "#e8e3a7"
    static QColor systemGreen();                // "#81c345": normal
    static QColor systemBackColorForGreen();    // "#c5dcb7"
};
