#pragma once

// Helper widgets of TableView; not part of the kit's interface.

#include <QWidget>

class QLabel;
class TableView;

// The scrolled content of a table: paints row backgrounds and separators (the table
// knows where they are) and holds the row, header and footer widgets.
class TableContentWidget : public QWidget
{
public:
    explicit TableContentWidget(TableView *table);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    TableView *m_table;
};

// The focus ring of the row with the keyboard focus: a see-through view over the
// row, above its cell, with the ring just inside the row's edges.
class TableRowFocusRing : public QWidget
{
public:
    explicit TableRowFocusRing(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The letters of the section index along the right edge; a press or a drag over a
// letter scrolls to its section.
class TableSectionIndexBar : public QWidget
{
public:
    explicit TableSectionIndexBar(TableView *table);

    QRect letterRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void pick(const QPoint &pos);

    TableView *m_table;
};

// The text line of a refreshing header or footer ("正在刷新..."), hidden at first.
QLabel *makeTableRefreshIndicator(QWidget *parent);
