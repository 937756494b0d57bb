#include "account/SingleSelectionPopupView.h"

#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QLabel>
#include <QPainter>

namespace {
constexpr int kRowHeight = 44;
constexpr int kHeaderHeight = 32;
constexpr int kFooterHeight = 0;
const QString kCellIdentifier = QStringLiteral("Cell");

QColor titleColour()
{
    return QColor::fromRgbF(0, 0.502f, 1, 1);
}
} // namespace

SingleSelectionPopupView::SingleSelectionPopupView(const QRect &frame)
    : m_title(QStringLiteral("请选择"))
{
    setObjectName(QStringLiteral("singleSelectionPopup"));
    setGeometry(frame);
    m_tableView = new TableView(TableView::Plain, this);
    m_tableView->setObjectName(QStringLiteral("singleSelectionTable"));
    m_tableView->setGeometry(0, 0, frame.width() - 20, 300);
    m_tableView->setBackgroundColor(Qt::white);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setSectionHeaderHeight(kHeaderHeight);
    m_tableView->setSectionFooterHeight(kFooterHeight);
    m_tableView->registerCellFactory(kCellIdentifier,
                                     [] { return new TableViewCell(TableViewCell::Default, kCellIdentifier); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    centreTable();
}

void SingleSelectionPopupView::setTitle(const QString &title)
{
    m_title = title;
    m_tableView->reloadData();
}

void SingleSelectionPopupView::setItemNames(const QStringList &names)
{
    m_itemNames = names;
    const QRect r = m_tableView->geometry();
    m_tableView->setGeometry(r.x(), r.y(), r.width(), kRowHeight * int(names.size()) + kHeaderHeight + kFooterHeight);
    centreTable();
    m_tableView->reloadData();
}

void SingleSelectionPopupView::centreTable()
{
    QRect r = m_tableView->geometry();
    r.moveCenter(rect().center());
    m_tableView->setGeometry(r);
}

void SingleSelectionPopupView::setSelectDelegate(SingleSelectionDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

SingleSelectionDelegate *SingleSelectionPopupView::selectDelegate() const
{
    return (!m_delegateIsObject || m_delegateGuard) ? m_delegate : nullptr;
}

void SingleSelectionPopupView::show(QWidget *host)
{
    const QSize before = size();
    showOver(host);
    if (size() != before)
        centreTable();
}

void SingleSelectionPopupView::close()
{
    PopupView::close();
}

QList<SingleSelectionPopupView *> SingleSelectionPopupView::visiblePopups()
{
    return shownPopups<SingleSelectionPopupView>();
}

QRect SingleSelectionPopupView::boxRect() const
{
    return m_tableView->geometry();
}

void SingleSelectionPopupView::resizeEvent(QResizeEvent *event)
{
    PopupView::resizeEvent(event);
    centreTable();
}

void SingleSelectionPopupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgbF(0.8f, 0.8f, 0.8f, 0.5f));
}

int SingleSelectionPopupView::numberOfRowsInSection(TableView *, int)
{
    return int(m_itemNames.size());
}

TableViewCell *SingleSelectionPopupView::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCell(kCellIdentifier);
    cell->textLabel()->setText(m_itemNames.value(indexPath.row));
    return cell;
}

QWidget *SingleSelectionPopupView::viewForHeaderInSection(TableView *tableView, int)
{
    // The header: the title 15 points in, and a line of the title's colour at its bottom.
    auto *header = new QWidget;
    header->setGeometry(15, 0, tableView->width(), kHeaderHeight);
    auto *label = new PlainTextLabel(m_title, header);
    label->setObjectName(QStringLiteral("popupTitle"));
    label->setGeometry(15, 0, tableView->width(), kHeaderHeight);
    label->setTextColor(titleColour());
    auto *line = new QWidget(header);
    line->setGeometry(0, kHeaderHeight - 1, tableView->width(), 1);
    line->setAutoFillBackground(true);
    QPalette pp = line->palette();
    pp.setColor(QPalette::Window, titleColour());
    line->setPalette(pp);
    return header;
}

void SingleSelectionPopupView::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    close();
    if (SingleSelectionDelegate *d = selectDelegate())
        d->selectedItemAtIndex(indexPath.row);
}
