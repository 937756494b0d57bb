#pragma once

#include "platform/SystemColors.h"
#include "platform/ui/IndexPath.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <functional>

#include <QAbstractButton>
class QLabel;
class QMenu;
class RefreshControl;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;
class AlertView;

// A scrolling list of rows in sections, filled by a data source and steered by a
// delegate. Plain tables stack rows on white and draw separators below the last
// row unless a table footer view is set; grouped tables show sections as white
// blocks on a grey background with gaps between them.
//
// reloadData() asks the data source again for the counts and heights of every row,
// but for cells only of the rows in view and a small margin around them; scrolling
// asks for the cells of rows that come into view and puts those that leave it back
// into a pool per reuse identifier, from which dequeueReusableCell() hands them out
// again. A long list therefore costs what its visible rows cost.
// cellForRowAtIndexPath() answers null for a row that has no cell at the moment.
// Tapping a row selects it and tells the delegate; swiping a deletable row to the
// left (or showDeleteConfirmationForRowAtIndexPath()) shows its delete button.
//
// From the keyboard each row is a stop: Tab and Shift+Tab enter the table at its
// first or last row, step from row to row and leave it past either end; Up, Down,
// Home, End, Page Up and Page Down move among the rows (Down on the last row is a
// pull for more). The row with the focus shows the focus ring while the keyboard
// is in use. Return, Enter or Space do what a tap does; "删除" in the menu of a
// right-click (or the menu key) deletes a deletable row as its delete button does,
// and so does Delete once the alert it shows ("确认删除" with the delegate's
// deleteQuestionForRowAtIndexPath) has been answered with the delete title; "取消"
// or Escape keeps the row. The menu and the
// alert go (the alert as cancelled) whenever the rows change, so what they delete is
// always the row they were opened on. A table out of sight (a pager's other page) is
// no stop.
class TableView : public QScrollArea
{
    Q_OBJECT
public:
    enum Style { Plain, Grouped };
    enum SeparatorStyle { SeparatorStyleNone, SeparatorStyleSingleLine };
    enum RowAnimation { RowAnimationNone, RowAnimationFade, RowAnimationAutomatic };

    explicit TableView(Style style = Plain, QWidget *parent = nullptr);
    ~TableView() override;

    Style style() const { return m_style; }

    // Neither is owned; a data source or delegate that is a QObject is dropped
    // automatically when it is destroyed.
    void setDataSource(TableViewDataSource *dataSource);
    TableViewDataSource *dataSource() const;
    void setDelegate(TableViewDelegate *delegate);
    TableViewDelegate *delegate() const;

    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    // Negative: automatic (grouped sections get a gap, plain ones none unless titled).
    void setSectionHeaderHeight(qreal height);
    void setSectionFooterHeight(qreal height);

    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(SeparatorStyle style);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor &color);
    int separatorInsetLeft() const { return m_separatorInset; }
    void setSeparatorInsetLeft(int left);

    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor &color);
    void setShowsVerticalScrollIndicator(bool shows);

    // Views above the first and below the last section; the table takes them. Each
    // keeps the height it had when set if it was given one, else its size hint.
    QWidget *tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(QWidget *view);
    QWidget *tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(QWidget *view);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }

    void registerCellFactory(const QString &reuseIdentifier, std::function<TableViewCell *()> factory);
    // A pooled cell of that identifier, else a new one from its factory, else null.
    TableViewCell *dequeueReusableCell(const QString &reuseIdentifier);

    void reloadData();
    void reloadRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation = RowAnimationNone);
    // The data source has already removed the rows' items.
    void deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation = RowAnimationAutomatic);

    int numberOfSections() const { return m_sections.size(); }
    int numberOfRowsInSection(int section) const;
    // The cell of a row in view (or near it), or null.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath) const;
    IndexPath indexPathForCell(const TableViewCell *cell) const;
    // In the coordinates of the scrolled content (widget()).
    QRect rectForRowAtIndexPath(const IndexPath &indexPath) const;
    QWidget *headerViewForSection(int section) const;
    QWidget *footerViewForSection(int section) const;

    // The row with the keyboard focus (invalid for none); setting it scrolls it into view.
    IndexPath focusedRow() const { return m_focusRow; }
    void setFocusedRow(const IndexPath &indexPath);
    // Whether the focused row shows the focus ring now.
    bool isFocusRingShown() const;
    // The row at a point of the scrolled content (widget()), or invalid.
    IndexPath indexPathForRowAtPoint(const QPoint &point) const;

    // Selection without telling the delegate.
    void selectRowAtIndexPath(const IndexPath &indexPath, bool animated);
    // The row is no longer selected at once; its highlight fades when animated.
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated);
    IndexPath indexPathForSelectedRow() const { return m_selected; }

    void scrollToRowAtIndexPath(const IndexPath &indexPath);
    // Scrolls so that the section's header (or first row) is at the top.
    void scrollToSection(int section);

    // The section index at the right edge, from the data source at the last reload.
    QStringList sectionIndexTitles() const { return m_indexTitles; }
    // As a tap on the index's letter at that position.
    void selectSectionIndex(int index);

    void showDeleteConfirmationForRowAtIndexPath(const IndexPath &indexPath);
    void hideDeleteConfirmation();
    QAbstractButton *deleteConfirmationButton() const;
    // The question of the Delete key while it is shown.
    AlertView *deleteQuestion() const;

    // Pull-to-refresh header and load-more footer; setting one replaces the old one.
    // A pull (the wheel turned at the top or past the last row until it rests, a drag
    // of the scroll indicator, a key) starts at most one load, and none while one is
    // under way; when the load has brought nothing the user pulls again for another.
    RefreshControl *setRefreshHeader(std::function<void()> callback);
    RefreshControl *refreshHeader() const { return m_refreshHeader; }
    RefreshControl *setLoadMoreFooter(std::function<void()> callback);
    RefreshControl *loadMoreFooter() const { return m_loadMoreFooter; }

signals:
    void didReload();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class TableContentWidget;
    friend class TableSectionIndexBar;
    struct Row
    {
        QPointer<TableViewCell> cell;
        int y = 0;
        int height = 0;
    };
    struct Section
    {
        QPointer<QWidget> header;
        QPointer<QWidget> footer;
        int headerY = 0;
        int headerHeight = 0;
        int footerY = 0;
        int footerHeight = 0;
        QList<Row> rows;
    };

    void recycleAll();
    void recycle(TableViewCell *cell);
    TableViewCell *buildCell(const IndexPath &indexPath);
    void buildSectionDecorations(int section);
    Row *rowAt(const IndexPath &indexPath);
    // Positions every row, header and footer, then updateVisibleRows().
    void layoutContent();
    // Gives the rows in view (and a margin) their cells and takes them from the rows
    // that left it, back into the pools.
    void updateVisibleRows();
    void placeCell(const IndexPath &indexPath);
    void trimPools();
    void paintContent(QPainter &painter, const QRect &clip);
    void cellPressed(TableViewCell *cell);
    void cellReleased(TableViewCell *cell, bool inside);
    void cellSwiped(TableViewCell *cell);
    // What a tap on the row does: selects it and tells the delegate.
    void tapRow(const IndexPath &indexPath);
    // What the row's delete button does (the row by value: the button's row is
    // forgotten as the button goes).
    void commitDelete(IndexPath indexPath);
    // The menu of a row at a point of the screen: "删除" for a deletable row. False
    // when the row has none.
    bool showRowMenu(const IndexPath &indexPath, const QPoint &globalPos);
    // What Delete does on a deletable row: asks, and deletes on the answer.
    void askDelete(const IndexPath &indexPath);
    // The row menu and the question go: the rows they were opened on change.
    void closeRowQuestions();
    // The row after (or before) one that a key moves to, skipping rows without
    // height; from an invalid one, the first (or last). Invalid past either end.
    IndexPath rowStep(const IndexPath &from, bool forward) const;
    bool hasKeyStops() const;
    bool isInSight() const;
    // Gives the focus to the next Tab stop outside the table.
    bool leaveByTab(bool next);
    void moveFocusTo(const IndexPath &indexPath);
    void placeFocusRing();
    void maybeLoadMore();
    int rowHeightFor(const IndexPath &indexPath) const;
    int headerHeightFor(int section, bool hasView) const;
    int footerHeightFor(int section, bool hasView) const;

    Style m_style;
    QWidget *m_content = nullptr;
    TableViewDataSource *m_dataSource = nullptr;
    QPointer<QObject> m_dataSourceGuard;
    bool m_dataSourceIsObject = false;
    TableViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;

    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = -1;
    qreal m_sectionFooterHeight = -1;
    SeparatorStyle m_separatorStyle = SeparatorStyleSingleLine;
    QColor m_separatorColor = SystemColors::separatorGray();
    int m_separatorInset = 15;
    QColor m_background;
    bool m_allowsSelection = true;

    QPointer<QWidget> m_tableHeader;
    QPointer<QWidget> m_tableFooter;
    int m_tableHeaderHeight = -1; // as given by the screen; -1: the view's size hint
    int m_tableFooterHeight = -1;
    QList<Section> m_sections;
    QHash<QString, std::function<TableViewCell *()>> m_factories;
    QHash<QString, QList<QPointer<TableViewCell>>> m_pool;
    QList<QPointer<TableViewCell>> m_mounted; // the cells rows have now
    int m_lastRowBottom = 0;
    bool m_updatingRows = false;
    bool m_rowsDirty = false;

    IndexPath m_selected;
    IndexPath m_focusRow;
    bool m_ringShown = false;
    QWidget *m_focusRing = nullptr;
    QPointer<QMenu> m_rowMenu;
    QPointer<AlertView> m_deleteQuestion;
    IndexPath m_pressed;
    IndexPath m_deleteRow;
    QAbstractButton *m_deleteButton = nullptr;

    RefreshControl *m_refreshHeader = nullptr;
    RefreshControl *m_loadMoreFooter = nullptr;
    QLabel *m_headerIndicator = nullptr;
    QLabel *m_footerIndicator = nullptr;
    QWidget *m_indexBar = nullptr;
    QStringList m_indexTitles;
    int m_pullAccumulated = 0;
    int m_pushAccumulated = 0;
    // Whether the pull going on at the top or at the end has started its load.
    bool m_headerPullSpent = false;
    bool m_footerPullSpent = false;
    bool m_wheelSeen = false;
    ulong m_lastWheel = 0; // the timestamp of the last wheel event
};
