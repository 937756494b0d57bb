#pragma once

#include "platform/ui/TableViewCell.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>

// A row of the second home page made of tappable areas (the shortcut cells): each
// area view carries a tag, and a tap on it reports the area's index. A tag outside
// the cell's own tags does nothing. The row itself is never highlighted.
class HomeAreaCell : public TableViewCell
{
    Q_OBJECT
public:
    // The area views, in index order.
    QList<QWidget *> areaViews() const;

    // What a tap on a view does: reads its tag and, when it is one of the cell's
    // tags, reports that area's index (areaClicked). Public so tests can hand any view.
    void didTouchedOnView(QWidget *view);

    // The tag of an area view ("tag" property), or -1.
    static int tagOf(const QWidget *view);

protected:
    // tags: the tag of each area, in index order.
    HomeAreaCell(const QString &reuseIdentifier, const QList<int> &tags, QWidget *parent);

    // A new area view with a title and a line under it in white on a tile of that
    // colour (deep enough for white text); the cell lays it out. The view carries
    // the tag of that index.
    QWidget *makeArea(int index, const QString &title, const QString &subtitle, const QColor &color);

    // One tap recognizer per area view, reporting to didTouchedOnView().
    void setTapGestureAction();

    // A tapped area of the cell, by index.
    virtual void areaClicked(qint64 index) = 0;

private:
    QList<int> m_tags;
    QList<QPointer<QWidget>> m_areas;
};
