#pragma once

// Scrolling as a user does it, and where a list comes to rest. The mouse wheel: the
// event goes to the widget under the pointer and, where that one does not take it, on
// to its parents, as a window system's wheel event does (an event a test sends
// itself would stop at its first receiver, so the walk up is done here).

#include "platform/ui/TableView.h"

#include <QApplication>
#include <QScrollBar>
#include <QString>
#include <QWheelEvent>
#include <QWidget>

namespace Scrolling {

constexpr int kNotch = 120;

// Turns the wheel over `pos` of `over` by angleDelta (one notch is 120; a negative y
// turns down, towards the end of a list; a negative x turns right). The timestamp
// (in ms) tells a turn that follows another at once from one after a rest.
// Returns whether some widget took the event.
inline bool turn(QWidget *over, const QPoint &pos, const QPoint &angleDelta, ulong timestamp = 0)
{
    QWidget *window = over->window();
    const QPoint inWindow = over->mapTo(window, pos);
    const QPointF global = window->mapToGlobal(QPointF(inWindow));
    QWidget *target = window->childAt(inWindow);
    if (!target)
        target = window;
    // Each widget gets the event as taken; one that does not take it ignores it or
    // does not handle it at all.
    for (QWidget *w = target; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        QWheelEvent event(w->mapFromGlobal(global), global, QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        event.setTimestamp(timestamp);
        if (QApplication::sendEvent(w, &event) && event.isAccepted())
            return true;
    }
    return false;
}

// Notches down (count > 0) or up (count < 0) over the middle of `over`, 40 ms apart
// from `start`, as one quick spin of the wheel; returns the timestamp of the last.
inline ulong spin(QWidget *over, int count, ulong start = 1000)
{
    ulong t = start;
    const QPoint middle(over->width() / 2, over->height() / 2);
    for (int i = 0; i < std::abs(count); ++i, t += 40)
        turn(over, middle, QPoint(0, count > 0 ? -kNotch : kNotch), t);
    return t - 40;
}

// Why the list is not at rest within its content (a blank below its last row, more
// than a grouped section's gap); empty when it is.
inline QString beyondItsEnd(TableView *table)
{
    const int sections = table->numberOfSections();
    int lastBottom = 0;
    for (int s = 0; s < sections; ++s)
        if (const int rows = table->numberOfRowsInSection(s))
            lastBottom = std::max(lastBottom, table->rectForRowAtIndexPath(IndexPath(s, rows - 1)).bottom() + 1);
    const int gap = table->style() == TableView::Grouped ? 18 : 0;
    const int top = table->verticalScrollBar()->value();
    const int view = table->viewport()->height();
    if (top > std::max(0, lastBottom + gap - view))
        return QStringLiteral("scrolled to %1: the rows end at %2 in a view %3 high")
            .arg(top)
            .arg(lastBottom)
            .arg(view);
    return QString();
}

} // namespace Scrolling
