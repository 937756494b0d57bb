#pragma once

#include <QColor>

// The colours of the screen kit, each written once: the bar blue, the selected tab
// title, the system greys, and the kit's own greys, blue and red. Colours of the
// application's palette live in util/KXColorHelper.
namespace SystemColors {

// The bar blue: the navigation bar's tint, and the kit's accent wherever a piece has
// no look of its own (back arrow, selected tab title, check mark, section index).
inline QColor barBlue()
{
    return QColor::fromRgb(0x2194D3);
}
// The title of the selected tab of the main tab bar.
inline QColor tabSelectedBlue()
{
    return QColor::fromRgb(0x3a76a5);
}

// The system grey (white level 0.5): tab titles, chart texts and axes.
inline QColor gray()
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
}
// The system light grey (white level 2/3): the line above the tab bar, form lines.
inline QColor lightGray()
{
    return QColor::fromRgbF(0.667f, 0.667f, 0.667f);
}

// The kit's secondary text: a tab title by default, a cell's detail, an empty table.
inline QColor secondaryTextGray()
{
    return QColor::fromRgb(0x8e8e93);
}
// Section header and footer texts of a table.
inline QColor sectionTextGray()
{
    return QColor::fromRgb(0x6d6d72);
}
// Separator lines of tables and alerts.
inline QColor separatorGray()
{
    return QColor::fromRgb(0xc8c7cc);
}
// The disclosure chevron of a cell.
inline QColor chevronGray()
{
    return QColor::fromRgb(0xc7c7cc);
}
// A touched row.
inline QColor highlightGray()
{
    return QColor::fromRgb(0xd9d9d9);
}
// Behind the sections of a grouped table.
inline QColor groupedBackgroundGray()
{
    return QColor::fromRgb(0xefeff4);
}
// Fill of the tab bar.
inline QColor barBackgroundGray()
{
    return QColor::fromRgb(0xf9f9f9);
}
// Boxes of alerts and action sheets, the title of a sheet and the lines between its
// buttons.
inline QColor sheetBackgroundGray()
{
    return QColor::fromRgb(0xf8f8f8);
}
inline QColor sheetTitleGray()
{
    return QColor::fromRgb(0x8f8f8f);
}
inline QColor sheetLineGray()
{
    return QColor::fromRgb(0xd0d0d4);
}

// Button texts of alerts and action sheets.
inline QColor buttonBlue()
{
    return QColor::fromRgb(0x1a7ee6);
}
// The ring around the button that holds the keyboard focus.
inline QColor focusRingBlue()
{
    return QColor::fromRgb(0x0a60c8);
}
// Destructive actions: the text of a sheet's destructive button.
inline QColor destructiveRed()
{
    return QColor::fromRgb(0xff3b30);
}
// Fill of a row's delete button: a deeper red, so that its white title stands out
// at 5.4:1 (white on destructiveRed() is only 3.6:1).
inline QColor deleteButtonRed()
{
    return QColor::fromRgb(0xd70015);
}

} // namespace SystemColors
