#pragma once

#include <QPainterPath>

class QPainter;
class QWidget;

// Shows which control holds the keyboard focus with a ring drawn just outside it,
// in the control's own shape: a rounded rectangle whose corners follow the control's
// (the border-radius of its style sheet, or the radius it names in its
// "focusRingRadius" property), so a round button gets a round ring and a text
// link soft corners around its text. A control that fills a part of a box (an
// alert's button, a sheet's, a segment of a bar) sets "focusRingInside" and gets its
// ring just inside it. The controls ringed are the buttons and the text fields drawn
// without a frame of their own (a framed field shows its focus in its frame). The
// style's square focus frame is not drawn on buttons. The ring lies in the nearest
// view around the control (within its screen) that has room for it, so a control at
// the edge of its row is ringed whole. The ring shows for focus that a screen gives
// a control and, while the keyboard is in use (a key was pressed after the last
// click), for focus that comes by Tab or back from a closed popup; never for a
// click. It goes with the focus.
//
// The kit's window installs it for the whole application, so every button and field
// of every screen, alert and sheet gains it.
namespace FocusRing {

// Once per application; later calls do nothing.
void install();

// Whether the control is of a kind that shows the ring (a button, a frameless field).
bool isRinged(const QWidget *control);

// Whether the control shows the ring now.
bool isShownOn(const QWidget *control);

// The corner radius of the control's shape, at most half its smaller side.
qreal cornerRadiusOf(const QWidget *control);

// The ring's centre line, in the control's coordinates.
QPainterPath ringPath(const QWidget *control);

// Whether the keyboard is in use: a key was pressed after the last click. Other
// kinds of focus (a table's row) show their ring by the same rule as buttons.
bool isKeyboardInUse();

// Draws a ring along the path, in the look of every focus ring.
void paintRing(QPainter &painter, const QPainterPath &ring);

} // namespace FocusRing
