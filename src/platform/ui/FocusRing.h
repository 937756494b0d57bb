#pragma once

#include <QPainterPath>

class QAbstractButton;
class QPainter;

// Shows which button holds the keyboard focus with a ring drawn just outside it,
// in the button's own shape: a rounded rectangle whose corners follow the button's
// (the border-radius of its style sheet, or the radius it names in its
// "focusRingRadius" property), so a round button gets a round ring and a text
// link soft corners around its text. A button that fills a part of a box (an
// alert's, a sheet's) sets "focusRingInside" and gets its ring just inside it. The style's square focus frame is not drawn
// on buttons. The ring shows for focus that a screen gives a button and, while the
// keyboard is in use (a key was pressed after the last click), for focus that comes
// by Tab or back from a closed popup; never for a click. It goes with the focus.
//
// The kit's window installs it for the whole application, so every button of every
// screen, alert and sheet gains it.
namespace FocusRing {

// Once per application; later calls do nothing.
void install();

// Whether the button shows the ring now.
bool isShownOn(const QAbstractButton *button);

// The corner radius of the button's shape, at most half its smaller side.
qreal cornerRadiusOf(const QAbstractButton *button);

// The ring's centre line, in the button's coordinates.
QPainterPath ringPath(const QAbstractButton *button);

// Whether the keyboard is in use: a key was pressed after the last click. Other
// kinds of focus (a table's row) show their ring by the same rule as buttons.
bool isKeyboardInUse();

// Draws a ring along the path, in the look of every focus ring.
void paintRing(QPainter &painter, const QPainterPath &ring);

} // namespace FocusRing
