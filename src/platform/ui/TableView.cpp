#include "platform/ui/TableView.h"

#include "platform/SystemColors.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/TableView_p.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int kIndicatorHeight = 50;
constexpr int kDeleteButtonWidth = 74;
constexpr int kDeselectFadeMs = 250;
// A wheel that has rested this long has ended its pull: the next turn is a new one.
constexpr ulong kPullRestMs = 500;

int toPixels(qreal points)
{
    // The smallest positive heights the screens use mean "no room".
    return points <= 0 ? 0 : int(std::lround(points));
}

// Rows this far above and below the view get their cells too, so that a slow
// scroll finds them ready: a quarter of the view, at least two default rows.
int mountMargin(int viewHeight)
{
    return std::max(viewHeight / 4, 88);
}

// The height a screen gave a table header or footer view, or -1 when it gave none:
// such a view takes its size hint, nothing for an empty widget (a bare QWidget's
// default size, 640 x 480, would otherwise leave a screen of blank below the rows).
int explicitHeight(const QWidget *view)
{
    return view && view->testAttribute(Qt::WA_Resized) ? view->height() : -1;
}

int tableViewHeight(const QWidget *view, int explicitHeight)
{
    return std::max(0, explicitHeight >= 0 ? explicitHeight : view->sizeHint().height());
}

// Whether a row lies in [top, bottom); a row without height counts at its place.
bool rowWithin(int y, int height, int top, int bottom)
{
    return y < bottom && y + std::max(height, 1) > top;
}
} // namespace

TableView::TableView(Style style, QWidget *parent)
    : QScrollArea(parent)
    , m_style(style)
{
    m_background = style == Grouped ? SystemColors::groupedBackgroundGray() : QColor(Qt::white);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A thin phone-like scroll indicator instead of a desktop scroll bar.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 4px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(0,0,0,0.35); border-radius: 2px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    setWidgetResizable(false);
    m_content = new TableContentWidget(this);
    setWidget(m_content);
    m_headerIndicator = makeTableRefreshIndicator(m_content);
    m_footerIndicator = makeTableRefreshIndicator(m_content);
    setBackgroundColor(m_background);
    m_indexBar = new TableSectionIndexBar(this);
    m_indexBar->hide();
    m_focusRing = new TableRowFocusRing(m_content);
    setFocusPolicy(Qt::StrongFocus);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateVisibleRows(); });
    // Pressing the scroll indicator, a key or a click beside the handle is a pull of
    // its own; the moves of one drag of the handle are one pull.
    connect(verticalScrollBar(), &QScrollBar::sliderPressed, this, [this] { m_footerPullSpent = false; });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            m_footerPullSpent = false;
        QTimer::singleShot(0, this, [this] {
            if (verticalScrollBar()->maximum() > 0 && verticalScrollBar()->value() >= verticalScrollBar()->maximum())
                maybeLoadMore();
        });
    });
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource *dataSource)
{
    m_dataSource = dataSource;
    m_dataSourceGuard = dynamic_cast<QObject *>(dataSource);
    m_dataSourceIsObject = m_dataSourceGuard != nullptr;
}

TableViewDataSource *TableView::dataSource() const
{
    return m_dataSourceIsObject && !m_dataSourceGuard ? nullptr : m_dataSource;
}

void TableView::setDelegate(TableViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

TableViewDelegate *TableView::delegate() const
{
    return m_delegateIsObject && !m_delegateGuard ? nullptr : m_delegate;
}

void TableView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    layoutContent();
}

void TableView::setSectionHeaderHeight(qreal height)
{
    m_sectionHeaderHeight = height;
    layoutContent();
}

void TableView::setSectionFooterHeight(qreal height)
{
    m_sectionFooterHeight = height;
    layoutContent();
}

void TableView::setSeparatorStyle(SeparatorStyle style)
{
    m_separatorStyle = style;
    layoutContent();
}

void TableView::setSeparatorColor(const QColor &color)
{
    m_separatorColor = color;
    m_content->update();
}

void TableView::setSeparatorInsetLeft(int left)
{
    m_separatorInset = left;
    m_content->update();
}

void TableView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, color);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    m_content->update();
}

void TableView::setShowsVerticalScrollIndicator(bool shows)
{
    setVerticalScrollBarPolicy(shows ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TableView::setTableHeaderView(QWidget *view)
{
    if (m_tableHeader == view)
        return;
    delete m_tableHeader.data();
    m_tableHeader = view;
    m_tableHeaderHeight = explicitHeight(view);
    if (view) {
        view->setParent(m_content);
        view->show();
    }
    layoutContent();
}

void TableView::setTableFooterView(QWidget *view)
{
    if (m_tableFooter == view)
        return;
    delete m_tableFooter.data();
    m_tableFooter = view;
    m_tableFooterHeight = explicitHeight(view);
    if (view) {
        view->setParent(m_content);
        view->show();
    }
    layoutContent();
}

void TableView::registerCellFactory(const QString &reuseIdentifier, std::function<TableViewCell *()> factory)
{
    m_factories.insert(reuseIdentifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCell(const QString &reuseIdentifier)
{
    auto &pool = m_pool[reuseIdentifier];
    while (!pool.isEmpty()) {
        TableViewCell *cell = pool.takeLast();
        if (cell) {
            cell->prepareForReuse();
            return cell;
        }
    }
    const auto f = m_factories.constFind(reuseIdentifier);
    if (f == m_factories.constEnd() || !f.value())
        return nullptr;
    TableViewCell *cell = f.value()();
    if (cell && cell->m_reuseIdentifier.isEmpty())
        cell->m_reuseIdentifier = reuseIdentifier;
    return cell;
}

void TableView::recycle(TableViewCell *cell)
{
    if (!cell)
        return;
    cell->hide();
    cell->setSelected(false, false);
    cell->setHighlighted(false, false);
    cell->m_section = cell->m_row = -1;
    if (cell->reuseIdentifier().isEmpty())
        cell->deleteLater();
    else
        m_pool[cell->reuseIdentifier()].append(cell);
}

void TableView::recycleAll()
{
    hideDeleteConfirmation();
    closeRowQuestions();
    const QList<QPointer<TableViewCell>> mounted = std::exchange(m_mounted, {});
    for (const QPointer<TableViewCell> &cell : mounted)
        recycle(cell);
    for (Section &s : m_sections) {
        delete s.header.data();
        delete s.footer.data();
    }
    m_sections.clear();
}

TableView::Row *TableView::rowAt(const IndexPath &indexPath)
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    QList<Row> &rows = m_sections[indexPath.section].rows;
    return indexPath.row >= 0 && indexPath.row < rows.size() ? &rows[indexPath.row] : nullptr;
}

TableViewCell *TableView::buildCell(const IndexPath &indexPath)
{
    TableViewDataSource *ds = dataSource();
    TableViewCell *cell = ds ? ds->cellForRowAtIndexPath(this, indexPath) : nullptr;
    if (!cell) {
        qWarning("TableView: the data source gave no cell for section %d row %d", indexPath.section, indexPath.row);
        cell = new TableViewCell;
    }
    cell->m_section = indexPath.section;
    cell->m_row = indexPath.row;
    if (cell->parentWidget() != m_content)
        cell->setParent(m_content);
    disconnect(cell, nullptr, this, nullptr);
    connect(cell, &TableViewCell::pressed, this, &TableView::cellPressed);
    connect(cell, &TableViewCell::released, this, &TableView::cellReleased);
    connect(cell, &TableViewCell::swipedLeft, this, &TableView::cellSwiped);
    cell->setSelected(indexPath == m_selected, false);
    cell->show();
    return cell;
}

void TableView::buildSectionDecorations(int section)
{
    Section &s = m_sections[section];
    delete s.header.data();
    delete s.footer.data();
    TableViewDelegate *d = delegate();
    TableViewDataSource *ds = dataSource();
    QWidget *header = d ? d->viewForHeaderInSection(this, section) : nullptr;
    if (!header && ds) {
        const QString title = ds->titleForHeaderInSection(this, section);
        if (!title.isNull()) {
            auto *l = new QLabel(title);
            l->setTextFormat(Qt::PlainText);
            l->setContentsMargins(15, 0, 15, 4);
            l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
            QPalette pal = l->palette();
            pal.setColor(QPalette::WindowText, SystemColors::sectionTextGray());
            l->setPalette(pal);
            header = l;
        }
    }
    QWidget *footer = d ? d->viewForFooterInSection(this, section) : nullptr;
    for (QWidget *w : {header, footer}) {
        if (w) {
            w->setParent(m_content);
            w->show();
        }
    }
    s.header = header;
    s.footer = footer;
}

void TableView::reloadData()
{
    const IndexPath keep = m_selected;
    recycleAll();
    TableViewDataSource *ds = dataSource();
    const int sections = ds ? std::max(0, ds->numberOfSectionsInTableView(this)) : 0;
    m_sections.resize(sections);
    for (int s = 0; s < sections; ++s) {
        buildSectionDecorations(s);
        // Rows get their cells in layoutContent(), those in view only.
        m_sections[s].rows.resize(std::max(0, ds->numberOfRowsInSection(this, s)));
    }
    if (keep.isValid() && (keep.section >= sections || keep.row >= m_sections.at(keep.section).rows.size()))
        m_selected = IndexPath();
    // The focus stays at its place, or on the last row when fewer are left.
    if (m_focusRow.isValid() && !rowAt(m_focusRow))
        m_focusRow = rowStep(IndexPath(), false);
    m_indexTitles = ds ? ds->sectionIndexTitlesForTableView(this) : QStringList();
    m_indexBar->setVisible(!m_indexTitles.isEmpty());
    m_indexBar->update();
    layoutContent();
    emit didReload();
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation)
{
    Q_UNUSED(animation)
    for (const IndexPath &ip : indexPaths) {
        Row *row = rowAt(ip);
        if (!row || !row->cell) // a row without a cell asks for it when it comes into view
            continue;
        TableViewCell *old = row->cell;
        row->cell = nullptr;
        m_mounted.removeAll(old);
        recycle(old);
        TableViewCell *cell = buildCell(ip);
        if (Row *again = rowAt(ip)) {
            again->cell = cell;
            m_mounted.append(cell);
        } else {
            recycle(cell);
        }
    }
    layoutContent();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &indexPaths, RowAnimation animation)
{
    Q_UNUSED(animation)
    hideDeleteConfirmation();
    closeRowQuestions();
    QList<IndexPath> sorted = indexPaths;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int i = sorted.size() - 1; i >= 0; --i) {
        const IndexPath ip = sorted.at(i);
        if (ip.section < 0 || ip.section >= m_sections.size() || ip.row < 0
            || ip.row >= m_sections.at(ip.section).rows.size())
            continue;
        TableViewCell *cell = m_sections[ip.section].rows.takeAt(ip.row).cell;
        m_mounted.removeAll(cell);
        recycle(cell);
        if (m_selected == ip)
            m_selected = IndexPath();
        else if (m_selected.section == ip.section && m_selected.row > ip.row)
            --m_selected.row;
        // The row after a deleted focused one takes its place and its focus.
        if (m_focusRow.section == ip.section && m_focusRow.row > ip.row)
            --m_focusRow.row;
    }
    if (m_focusRow.isValid() && !rowAt(m_focusRow)) {
        const IndexPath before = rowStep(m_focusRow, false);
        m_focusRow = before.isValid() ? before : rowStep(IndexPath(), true);
    }
    // The data source must agree with what is left; when it does not, start afresh.
    TableViewDataSource *ds = dataSource();
    bool consistent = ds && ds->numberOfSectionsInTableView(this) == m_sections.size();
    for (int s = 0; consistent && s < m_sections.size(); ++s)
        consistent = ds->numberOfRowsInSection(this, s) == m_sections.at(s).rows.size();
    if (!consistent) {
        qWarning("TableView: row counts after a deletion do not match the data source; reloading");
        reloadData();
        return;
    }
    for (int s = 0; s < m_sections.size(); ++s)
        for (int r = 0; r < m_sections.at(s).rows.size(); ++r)
            if (TableViewCell *c = m_sections.at(s).rows.at(r).cell) {
                c->m_section = s;
                c->m_row = r;
            }
    layoutContent();
}

int TableView::numberOfRowsInSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).rows.size() : 0;
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return nullptr;
    const auto &rows = m_sections.at(indexPath.section).rows;
    return indexPath.row >= 0 && indexPath.row < rows.size() ? rows.at(indexPath.row).cell.data() : nullptr;
}

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const
{
    if (!cell)
        return IndexPath();
    const IndexPath ip(cell->m_section, cell->m_row);
    return cellForRowAtIndexPath(ip) == cell ? ip : IndexPath();
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &indexPath) const
{
    if (indexPath.section < 0 || indexPath.section >= m_sections.size())
        return QRect();
    const auto &rows = m_sections.at(indexPath.section).rows;
    if (indexPath.row < 0 || indexPath.row >= rows.size())
        return QRect();
    return QRect(0, rows.at(indexPath.row).y, m_content->width(), rows.at(indexPath.row).height);
}

QWidget *TableView::headerViewForSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).header.data() : nullptr;
}

QWidget *TableView::footerViewForSection(int section) const
{
    return section >= 0 && section < m_sections.size() ? m_sections.at(section).footer.data() : nullptr;
}

int TableView::rowHeightFor(const IndexPath &indexPath) const
{
    TableViewDelegate *d = delegate();
    const qreal h = d ? d->heightForRowAtIndexPath(const_cast<TableView *>(this), indexPath) : -1;
    return toPixels(h >= 0 ? h : m_rowHeight);
}

int TableView::headerHeightFor(int section, bool hasView) const
{
    TableViewDelegate *d = delegate();
    const qreal h = d ? d->heightForHeaderInSection(const_cast<TableView *>(this), section) : -1;
    if (h >= 0)
        return toPixels(h);
    if (m_sectionHeaderHeight >= 0)
        return toPixels(m_sectionHeaderHeight);
    if (hasView)
        return m_style == Grouped ? 38 : 28;
    return m_style == Grouped ? (section == 0 ? 35 : 18) : 0;
}

int TableView::footerHeightFor(int section, bool hasView) const
{
    TableViewDelegate *d = delegate();
    const qreal h = d ? d->heightForFooterInSection(const_cast<TableView *>(this), section) : -1;
    if (h >= 0)
        return toPixels(h);
    if (m_sectionFooterHeight >= 0)
        return toPixels(m_sectionFooterHeight);
    if (hasView)
        return 28;
    return m_style == Grouped ? 18 : 0;
}

void TableView::layoutContent()
{
    const int w = viewport()->width();
    int y = 0;
    m_lastRowBottom = 0;
    const bool headerRefreshing = m_refreshHeader && m_refreshHeader->isRefreshing();
    m_headerIndicator->setVisible(headerRefreshing);
    if (headerRefreshing) {
        m_headerIndicator->setText(m_refreshHeader->text());
        m_headerIndicator->setGeometry(0, y, w, kIndicatorHeight);
        y += kIndicatorHeight;
    }
    if (m_tableHeader) {
        const int h = tableViewHeight(m_tableHeader, m_tableHeaderHeight);
        m_tableHeader->setGeometry(0, y, w, h);
        y += h;
    }
    for (int s = 0; s < m_sections.size(); ++s) {
        Section &sec = m_sections[s];
        sec.headerY = y;
        sec.headerHeight = headerHeightFor(s, sec.header != nullptr);
        if (sec.header) {
            sec.header->setGeometry(0, y, w, sec.headerHeight);
            sec.header->setVisible(sec.headerHeight > 0);
        }
        y += sec.headerHeight;
        for (int r = 0; r < sec.rows.size(); ++r) {
            Row &row = sec.rows[r];
            row.y = y;
            row.height = rowHeightFor(IndexPath(s, r));
            if (row.height > 0)
                m_lastRowBottom = y + row.height;
            y += row.height;
        }
        sec.footerY = y;
        sec.footerHeight = footerHeightFor(s, sec.footer != nullptr);
        if (sec.footer) {
            sec.footer->setGeometry(0, y, w, sec.footerHeight);
            sec.footer->setVisible(sec.footerHeight > 0);
        }
        y += sec.footerHeight;
    }
    const bool footerRefreshing = m_loadMoreFooter && m_loadMoreFooter->isRefreshing();
    m_footerIndicator->setVisible(footerRefreshing);
    if (footerRefreshing) {
        m_footerIndicator->setText(m_loadMoreFooter->text());
        m_footerIndicator->setGeometry(0, y, w, kIndicatorHeight);
        y += kIndicatorHeight;
    }
    if (m_tableFooter) {
        const int h = tableViewHeight(m_tableFooter, m_tableFooterHeight);
        m_tableFooter->setGeometry(0, y, w, h);
        y += h;
    }
    m_content->resize(w, std::max(y, viewport()->height()));
    for (const QPointer<TableViewCell> &cell : std::as_const(m_mounted))
        if (cell)
            placeCell(IndexPath(cell->m_section, cell->m_row));
    updateVisibleRows();
    if (m_deleteButton && m_deleteRow.isValid()) {
        const QRect r = rectForRowAtIndexPath(m_deleteRow);
        m_deleteButton->setGeometry(w - kDeleteButtonWidth, r.y(), kDeleteButtonWidth, r.height());
        m_deleteButton->raise();
    }
    placeFocusRing();
    m_content->update();
}

void TableView::paintContent(QPainter &p, const QRect &clip)
{
    p.fillRect(clip, m_background);
    const int w = m_content->width();
    const bool separators = m_separatorStyle == SeparatorStyleSingleLine;
    const int top = clip.top();
    const int bottom = clip.bottom() + 1;
    for (const Section &sec : std::as_const(m_sections)) {
        if (sec.footerY + sec.footerHeight <= top)
            continue;
        if (sec.headerY >= bottom)
            break;
        // Only the rows the clip touches: the first whose bottom is below its top.
        auto it = std::partition_point(sec.rows.cbegin(), sec.rows.cend(),
                                       [top](const Row &row) { return row.y + row.height <= top; });
        for (; it != sec.rows.cend() && it->y < bottom; ++it) {
            const Row &row = *it;
            if (row.height <= 0)
                continue;
            p.fillRect(QRect(0, row.y, w, row.height), Qt::white);
            const bool last = it == sec.rows.cend() - 1;
            if (separators && row.height > 1) {
                // Grouped sections draw their last line full width; plain ones keep the inset.
                const int inset = (last && m_style == Grouped) ? 0 : m_separatorInset;
                p.fillRect(QRect(inset, row.y + row.height - 1, w - inset, 1), m_separatorColor);
            }
        }
    }
    // Plain tables without a footer view keep drawing empty rows' lines below the last row.
    if (m_style == Plain && separators && !m_tableFooter && m_rowHeight >= 1
        && !(m_loadMoreFooter && m_loadMoreFooter->isRefreshing())) {
        const int step = toPixels(m_rowHeight);
        int y = m_lastRowBottom + step;
        if (y < top) // skip to the clip
            y += (top - y) / step * step;
        while (y <= m_content->height() && y - 1 < bottom) {
            p.fillRect(QRect(m_separatorInset, y - 1, w - m_separatorInset, 1), m_separatorColor);
            y += step;
        }
    }
}

void TableView::placeCell(const IndexPath &indexPath)
{
    const Row *row = rowAt(indexPath);
    if (!row || !row->cell)
        return;
    const int shift = m_deleteRow == indexPath ? kDeleteButtonWidth : 0;
    const bool separators = m_separatorStyle == SeparatorStyleSingleLine;
    const int height = separators && row->height > 1 ? row->height - 1 : row->height;
    row->cell->setGeometry(-shift, row->y, viewport()->width(), height);
    row->cell->setVisible(row->height > 0);
}

void TableView::updateVisibleRows()
{
    // A data source may scroll or reload while it makes a cell: finish this pass,
    // then make another.
    if (m_updatingRows) {
        m_rowsDirty = true;
        return;
    }
    m_updatingRows = true;
    do {
        m_rowsDirty = false;
        const int viewHeight = std::max(viewport()->height(), height());
        const int margin = mountMargin(viewHeight);
        const int top = verticalScrollBar()->value() - margin;
        const int bottom = verticalScrollBar()->value() + viewHeight + margin;
        auto pinned = [this](const IndexPath &ip) { return ip == m_deleteRow || ip == m_pressed; };

        // Rows that left the view give their cells back first, so that the rows that
        // came into it find them in the pool.
        QList<QPointer<TableViewCell>> kept;
        const QList<QPointer<TableViewCell>> mounted = std::exchange(m_mounted, {});
        for (const QPointer<TableViewCell> &cell : mounted) {
            if (!cell)
                continue;
            const IndexPath ip(cell->m_section, cell->m_row);
            Row *row = rowAt(ip);
            if (!row || row->cell != cell || kept.contains(cell))
                continue;
            if (rowWithin(row->y, row->height, top, bottom) || pinned(ip)) {
                kept.append(cell);
            } else {
                row->cell = nullptr;
                recycle(cell);
            }
        }
        m_mounted = kept;

        for (int s = 0; s < m_sections.size() && !m_rowsDirty; ++s) {
            const Section &sec = m_sections.at(s);
            if (sec.headerY >= bottom)
                break;
            const auto first = std::partition_point(sec.rows.cbegin(), sec.rows.cend(), [top](const Row &row) {
                return row.y + std::max(row.height, 1) <= top;
            });
            for (int r = int(first - sec.rows.cbegin()); r < m_sections.at(s).rows.size() && !m_rowsDirty; ++r) {
                const Row &row = m_sections.at(s).rows.at(r);
                if (row.y >= bottom)
                    break;
                if (row.cell)
                    continue;
                const IndexPath ip(s, r);
                TableViewCell *cell = buildCell(ip);
                Row *target = rowAt(ip);
                if (!target || target->cell) { // the rows changed while the cell was made
                    recycle(cell);
                    continue;
                }
                target->cell = cell;
                m_mounted.append(cell);
                placeCell(ip);
            }
        }
    } while (m_rowsDirty);
    m_updatingRows = false;
    trimPools();
    // Above the cells that came into view.
    if (m_focusRing->isVisible())
        m_focusRing->raise();
}

void TableView::trimPools()
{
    // A pool never needs more cells than the rows have now: a reload puts exactly
    // those back. Cells beyond that (from a data source that makes new cells instead
    // of dequeuing) go.
    const int keep = std::max(8, int(m_mounted.size()));
    for (auto it = m_pool.begin(); it != m_pool.end(); ++it) {
        QList<QPointer<TableViewCell>> &pool = it.value();
        pool.removeAll(nullptr);
        while (pool.size() > keep)
            if (TableViewCell *cell = pool.takeFirst())
                cell->deleteLater();
    }
}

void TableView::selectRowAtIndexPath(const IndexPath &indexPath, bool animated)
{
    if (m_selected.isValid() && m_selected != indexPath)
        if (TableViewCell *old = cellForRowAtIndexPath(m_selected))
            old->setSelected(false, animated);
    m_selected = indexPath;
    if (TableViewCell *c = cellForRowAtIndexPath(indexPath))
        c->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath &indexPath, bool animated)
{
    if (m_selected == indexPath)
        m_selected = IndexPath();
    QPointer<TableViewCell> cell = cellForRowAtIndexPath(indexPath);
    if (!cell)
        return;
    if (!animated) {
        cell->setSelected(false, false);
        return;
    }
    QTimer::singleShot(UIAnimations::timerInterval(kDeselectFadeMs), this, [this, cell, indexPath] {
        // Not when the cell went to another row meanwhile.
        if (cell && m_selected != indexPath && cellForRowAtIndexPath(indexPath) == cell)
            cell->setSelected(false, true);
    });
}

void TableView::scrollToRowAtIndexPath(const IndexPath &indexPath)
{
    const QRect r = rectForRowAtIndexPath(indexPath);
    if (r.isValid())
        ensureVisible(0, r.center().y(), 0, r.height() / 2);
}

void TableView::scrollToSection(int section)
{
    if (section < 0 || section >= m_sections.size())
        return;
    verticalScrollBar()->setValue(m_sections.at(section).headerY);
}

void TableView::selectSectionIndex(int index)
{
    if (index < 0 || index >= m_indexTitles.size())
        return;
    TableViewDataSource *ds = dataSource();
    const int section = ds ? ds->sectionForSectionIndexTitle(this, m_indexTitles.at(index), index) : index;
    scrollToSection(section);
}

void TableView::cellPressed(TableViewCell *cell)
{
    if (m_deleteRow.isValid()) {
        // A tap anywhere while a delete button shows only hides the button.
        m_pressed = IndexPath();
        hideDeleteConfirmation();
        return;
    }
    m_pressed = indexPathForCell(cell);
    // The keys go on from the row the user pressed; a press shows no ring.
    if (m_pressed.isValid()) {
        m_focusRow = m_pressed;
        m_ringShown = false;
        placeFocusRing();
    }
    if (m_allowsSelection && cell->selectionStyle() != TableViewCell::SelectionStyleNone)
        cell->setHighlighted(true, false);
}

void TableView::cellReleased(TableViewCell *cell, bool inside)
{
    const IndexPath ip = indexPathForCell(cell);
    cell->setHighlighted(false, false);
    if (!inside || !ip.isValid() || ip != m_pressed || !m_allowsSelection) {
        m_pressed = IndexPath();
        return;
    }
    m_pressed = IndexPath();
    tapRow(ip);
}

void TableView::tapRow(const IndexPath &indexPath)
{
    if (!m_allowsSelection || !rowAt(indexPath))
        return;
    selectRowAtIndexPath(indexPath, false);
    if (TableViewDelegate *d = delegate())
        d->didSelectRowAtIndexPath(this, indexPath);
}

void TableView::commitDelete(IndexPath indexPath)
{
    hideDeleteConfirmation();
    TableViewDataSource *source = dataSource();
    if (source && rowAt(indexPath) && source->canEditRowAtIndexPath(this, indexPath))
        source->commitDeleteForRowAtIndexPath(this, indexPath);
}

bool TableView::showRowMenu(const IndexPath &indexPath, const QPoint &globalPos)
{
    TableViewDataSource *source = dataSource();
    if (!source || !rowAt(indexPath) || !source->canEditRowAtIndexPath(this, indexPath))
        return false;
    if (m_rowMenu)
        m_rowMenu->close();
    m_focusRow = indexPath;
    placeFocusRing();
    TableViewDelegate *d = delegate();
    const QString title =
        d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath) : QStringLiteral("删除");
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu closes whenever the rows change, so the row is still the one it was opened on.
    connect(menu->addAction(title), &QAction::triggered, this, [this, indexPath] {
        m_rowMenu = nullptr;
        commitDelete(indexPath);
    });
    m_rowMenu = menu;
    menu->popup(globalPos);
    return true;
}

void TableView::askDelete(const IndexPath &indexPath)
{
    TableViewDataSource *source = dataSource();
    if (!source || !rowAt(indexPath) || !source->canEditRowAtIndexPath(this, indexPath))
        return;
    closeRowQuestions();
    hideDeleteConfirmation();
    TableViewDelegate *d = delegate();
    const QString title =
        d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath) : QStringLiteral("删除");
    const QString question =
        d ? d->deleteQuestionForRowAtIndexPath(this, indexPath) : QStringLiteral("确定要删除吗？");
    auto *alert = new AlertView(QStringLiteral("确认删除"), question, nullptr, QStringLiteral("取消"), {title});
    alert->setObjectName(QStringLiteral("deleteQuestion"));
    QPointer<TableView> self(this);
    alert->setClickedHandler([self, indexPath](int index) {
        if (!self)
            return;
        self->m_deleteQuestion = nullptr;
        if (index == 1)
            self->commitDelete(indexPath);
    });
    m_deleteQuestion = alert;
    alert->show(window());
}

AlertView *TableView::deleteQuestion() const
{
    return m_deleteQuestion && m_deleteQuestion->isShown() ? m_deleteQuestion.data() : nullptr;
}

void TableView::closeRowQuestions()
{
    if (m_rowMenu)
        m_rowMenu->close();
    if (AlertView *question = m_deleteQuestion) {
        m_deleteQuestion = nullptr;
        question->cancel();
    }
}

IndexPath TableView::indexPathForRowAtPoint(const QPoint &point) const
{
    for (int s = 0; s < m_sections.size(); ++s) {
        const Section &sec = m_sections.at(s);
        if (point.y() < sec.headerY)
            break;
        const auto it = std::partition_point(sec.rows.cbegin(), sec.rows.cend(),
                                             [&point](const Row &row) { return row.y + row.height <= point.y(); });
        if (it != sec.rows.cend() && it->y <= point.y() && it->height > 0)
            return IndexPath(s, int(it - sec.rows.cbegin()));
    }
    return IndexPath();
}

IndexPath TableView::rowStep(const IndexPath &from, bool forward) const
{
    const int step = forward ? 1 : -1;
    int s = from.isValid() ? from.section : (forward ? 0 : int(m_sections.size()) - 1);
    bool first = from.isValid();
    for (; s >= 0 && s < m_sections.size(); s += step) {
        const QList<Row> &rows = m_sections.at(s).rows;
        int r = first ? from.row + step : (forward ? 0 : int(rows.size()) - 1);
        first = false;
        for (; r >= 0 && r < rows.size(); r += step)
            if (rows.at(r).height > 0)
                return IndexPath(s, r);
    }
    return IndexPath();
}

bool TableView::isInSight() const
{
    // Inside every parent's rectangle (a page beside the one shown is outside its
    // pager's).
    for (const QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(mapTo(p, QPoint(0, 0)), size()).intersects(p->rect()))
            return false;
        if (p->isWindow())
            break;
    }
    return true;
}

bool TableView::hasKeyStops() const
{
    return m_allowsSelection && rowStep(IndexPath(), true).isValid();
}

bool TableView::isFocusRingShown() const
{
    return m_ringShown && hasFocus() && m_focusRow.isValid() && m_focusRow.section < m_sections.size()
           && m_focusRow.row < m_sections.at(m_focusRow.section).rows.size()
           && m_sections.at(m_focusRow.section).rows.at(m_focusRow.row).height > 0;
}

void TableView::placeFocusRing()
{
    if (!isFocusRingShown()) {
        m_focusRing->hide();
        return;
    }
    m_focusRing->setGeometry(rectForRowAtIndexPath(m_focusRow));
    m_focusRing->show();
    m_focusRing->raise();
    m_focusRing->update();
}

void TableView::setFocusedRow(const IndexPath &indexPath)
{
    m_focusRow = rowAt(indexPath) ? indexPath : IndexPath();
    if (m_focusRow.isValid())
        scrollToRowAtIndexPath(m_focusRow);
    placeFocusRing();
}

void TableView::moveFocusTo(const IndexPath &indexPath)
{
    m_ringShown = true;
    setFocusedRow(indexPath);
}

bool TableView::leaveByTab(bool next)
{
    // The next Tab stop in the window's focus chain that is not in this table, as
    // Qt would choose it.
    QWidget *top = window();
    for (QWidget *w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || w->window() != top)
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isVisibleTo(top)
            && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier || !hasKeyStops()) {
        QScrollArea::keyPressEvent(event);
        return;
    }
    const auto rowAtY = [this](int y, bool forward) {
        // The row at y, else the nearest one in that direction, else the end.
        y = std::clamp(y, 0, std::max(0, m_content->height() - 1));
        for (int dy = 0; dy < m_content->height(); dy += 8) {
            const IndexPath ip = indexPathForRowAtPoint(QPoint(0, forward ? y - dy : y + dy));
            if (ip.isValid())
                return ip;
        }
        return rowStep(IndexPath(), !forward);
    };
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = event->key() == Qt::Key_Down;
        const IndexPath to = m_focusRow.isValid() ? rowStep(m_focusRow, down)
                                                  : rowAtY(verticalScrollBar()->value(), false);
        if (to.isValid()) {
            moveFocusTo(to);
        } else {
            m_ringShown = true;
            placeFocusRing();
            // Down on the last row is a pull for more, as a drag past it is.
            if (down) {
                m_footerPullSpent = false;
                maybeLoadMore();
            }
        }
        break;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        moveFocusTo(rowStep(IndexPath(), event->key() == Qt::Key_Home));
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const bool down = event->key() == Qt::Key_PageDown;
        const QRect from = m_focusRow.isValid() ? rectForRowAtIndexPath(m_focusRow)
                                                : QRect(0, verticalScrollBar()->value(), 1, 1);
        const int page = std::max(1, viewport()->height() - 44);
        moveFocusTo(rowAtY(from.center().y() + (down ? page : -page), down));
        break;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!m_focusRow.isValid() || !rowAt(m_focusRow)) {
            QScrollArea::keyPressEvent(event);
            return;
        }
        if (!event->isAutoRepeat()) {
            if (m_deleteButton && m_deleteRow == m_focusRow)
                m_deleteButton->click();
            else
                tapRow(m_focusRow);
        }
        break;
    case Qt::Key_Delete:
        if (m_focusRow.isValid() && !event->isAutoRepeat())
            askDelete(m_focusRow);
        break;
    case Qt::Key_Escape:
        if (!m_deleteButton) {
            event->ignore();
            return;
        }
        hideDeleteConfirmation();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Nothing to scroll sideways: a pager around the table takes them.
        event->ignore();
        return;
    default:
        QScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TableView::focusInEvent(QFocusEvent *event)
{
    QScrollArea::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
        const bool next = reason == Qt::TabFocusReason;
        // Out of sight or without rows to stop at: the Tab goes on (a bounded number
        // of times, should every stop of the window be such a table).
        static int passing = 0;
        if ((!hasKeyStops() || !isInSight()) && passing < 8) {
            ++passing;
            leaveByTab(next);
            --passing;
            return;
        }
        m_focusRow = rowStep(IndexPath(), next);
        scrollToRowAtIndexPath(m_focusRow);
    }
    if (reason == Qt::MouseFocusReason) {
        m_ringShown = false;
    } else if (reason != Qt::ActiveWindowFocusReason) {
        // Focus given by a screen or brought back starts at the first row.
        if (!rowAt(m_focusRow))
            m_focusRow = rowStep(IndexPath(), true);
        m_ringShown = FocusRing::isKeyboardInUse();
    }
    placeFocusRing();
}

void TableView::focusOutEvent(QFocusEvent *event)
{
    QScrollArea::focusOutEvent(event);
    placeFocusRing();
}

bool TableView::focusNextPrevChild(bool next)
{
    if (QApplication::focusWidget() == this && hasKeyStops()) {
        const IndexPath to = rowStep(m_focusRow, next);
        if (to.isValid())
            moveFocusTo(to);
        else
            leaveByTab(next);
        return true;
    }
    return QScrollArea::focusNextPrevChild(next);
}

void TableView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu key: the focused row's menu, beside the row.
    if (event->reason() == QContextMenuEvent::Keyboard && m_focusRow.isValid()) {
        const QRect r = rectForRowAtIndexPath(m_focusRow);
        const QPoint at = m_content->mapToGlobal(QPoint(r.x() + 20, r.center().y()));
        if (showRowMenu(m_focusRow, at)) {
            event->accept();
            return;
        }
    }
    event->ignore();
}

void TableView::cellSwiped(TableViewCell *cell)
{
    const IndexPath ip = indexPathForCell(cell);
    if (ip.isValid())
        showDeleteConfirmationForRowAtIndexPath(ip);
}

void TableView::showDeleteConfirmationForRowAtIndexPath(const IndexPath &indexPath)
{
    TableViewDataSource *ds = dataSource();
    if (!ds || !cellForRowAtIndexPath(indexPath) || !ds->canEditRowAtIndexPath(this, indexPath))
        return;
    hideDeleteConfirmation();
    TableViewDelegate *d = delegate();
    const QString title =
        d ? d->titleForDeleteConfirmationButtonForRowAtIndexPath(this, indexPath) : QStringLiteral("删除");
    auto *button = new QPushButton(title, m_content);
    button->setObjectName(QStringLiteral("deleteConfirmationButton"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; font-size: 16px; }")
                              .arg(SystemColors::deleteButtonRed().name()));
    m_deleteButton = button;
    m_deleteRow = indexPath;
    connect(button, &QPushButton::clicked, this, [this] { commitDelete(m_deleteRow); });
    button->show();
    layoutContent();
}

void TableView::hideDeleteConfirmation()
{
    if (!m_deleteButton)
        return;
    m_deleteButton->hide();
    m_deleteButton->deleteLater();
    m_deleteButton = nullptr;
    m_deleteRow = IndexPath();
    layoutContent();
}

QAbstractButton *TableView::deleteConfirmationButton() const
{
    return m_deleteButton;
}

RefreshControl *TableView::setRefreshHeader(std::function<void()> callback)
{
    delete m_refreshHeader;
    m_refreshHeader = new RefreshControl(RefreshControl::Header, std::move(callback), this);
    connect(m_refreshHeader, &RefreshControl::stateChanged, this, [this](bool refreshing) {
        layoutContent();
        if (refreshing)
            verticalScrollBar()->setValue(0);
    });
    return m_refreshHeader;
}

RefreshControl *TableView::setLoadMoreFooter(std::function<void()> callback)
{
    delete m_loadMoreFooter;
    m_loadMoreFooter = new RefreshControl(RefreshControl::Footer, std::move(callback), this);
    connect(m_loadMoreFooter, &RefreshControl::stateChanged, this, [this](bool refreshing) {
        layoutContent();
        if (refreshing)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
    return m_loadMoreFooter;
}

void TableView::maybeLoadMore()
{
    if (!m_loadMoreFooter || m_loadMoreFooter->isRefreshing() || m_footerPullSpent)
        return;
    if (m_refreshHeader && m_refreshHeader->isRefreshing())
        return;
    m_footerPullSpent = true;
    m_loadMoreFooter->beginRefreshing();
}

void TableView::wheelEvent(QWheelEvent *event)
{
    // One pull at an end starts at most one load, however long the wheel goes on
    // turning there and whatever the load brought: a pull of the wheel ends when the
    // wheel has rested (or a touchpad begins a new scroll), and reaching an end anew
    // by scrolling towards it is a new pull.
    const ulong now = event->timestamp();
    if (!m_wheelSeen || event->phase() == Qt::ScrollBegin || now < m_lastWheel || now - m_lastWheel >= kPullRestMs) {
        m_headerPullSpent = false;
        m_footerPullSpent = false;
        m_pullAccumulated = 0;
        m_pushAccumulated = 0;
    }
    m_wheelSeen = true;
    m_lastWheel = now;

    QScrollBar *bar = verticalScrollBar();
    const int dy = event->angleDelta().y();
    if (dy > 0 && bar->value() <= bar->minimum() && m_refreshHeader && !m_refreshHeader->isRefreshing()) {
        m_pushAccumulated = 0;
        if (!m_headerPullSpent) {
            m_pullAccumulated += dy;
            if (m_pullAccumulated >= 240) {
                m_pullAccumulated = 0;
                m_headerPullSpent = true;
                m_refreshHeader->beginRefreshing();
            }
        }
        event->accept();
        return;
    }
    if (dy < 0 && bar->value() >= bar->maximum() && m_loadMoreFooter) {
        m_pullAccumulated = 0;
        m_pushAccumulated -= dy;
        if (m_pushAccumulated >= 120) {
            m_pushAccumulated = 0;
            maybeLoadMore();
        }
        event->accept();
        return;
    }
    if (dy < 0 && bar->value() < bar->maximum())
        m_footerPullSpent = false;
    if (dy > 0 && bar->value() > bar->minimum())
        m_headerPullSpent = false;
    m_pullAccumulated = 0;
    m_pushAccumulated = 0;
    QScrollArea::wheelEvent(event);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    const QRect vp = viewport()->geometry();
    m_indexBar->setGeometry(vp.right() - 19, vp.top(), 18, vp.height());
    m_indexBar->raise();
    layoutContent();
}
