#include "results/HistoryTableViewController.h"

#include "flows/HistorySync.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/HistoryTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

HistoryTableViewController::HistoryTableViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("历史数据"));
    setHidesBottomBarWhenPushed(true);
}

QList<DetectResultModelPtr> &HistoryTableViewController::historyItems()
{
    return DetectionHistory::sharedInstance()->items;
}

void HistoryTableViewController::viewDidLoad()
{
    m_tableView = new TableView(TableView::Plain, this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->registerCellFactory(HistoryTableViewCell::reuseID(), [] { return new HistoryTableViewCell; });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    m_tableView->setTableFooterView(new QWidget);
    m_tableView->setRowHeight(70);
    m_tableView->setSeparatorColor(KXColorHelper::systemGrayWithTransparency());
    m_tableView->setLoadMoreFooter([this] { loadMore(); });
    // Stored detections changed elsewhere (a sync of the home page, a new scan): the
    // list was restored by that road; show it once the road is done.
    connect(storeEvents(), &StoreEvents::detectionsChanged, this, &HistoryTableViewController::reloadTable,
            Qt::QueuedConnection);
    // Another account (a sign-in, a sign-out): the list has been read for it.
    connect(storeEvents(), &StoreEvents::currentUserChanged, this, &HistoryTableViewController::reloadTable,
            Qt::QueuedConnection);
    reloadTable();
    fetchHistoryItemsFromServer();
}

void HistoryTableViewController::fetchHistoryItemsFromServer()
{
    QPointer<HistoryTableViewController> self(this);
    HistorySync::fetchHistoryItemsFromServer([self](const HistorySync::Outcome &) {
        if (self) {
            self->reloadTable();
            emit self->synchronised();
        }
    });
}

void HistoryTableViewController::reloadTable()
{
    if (!m_tableView)
        return;
    // An empty list says so below the (no) rows: that there are no records, or that
    // the database cannot be read.
    QString hint;
    QString name;
    if (historyItems().isEmpty()) {
        const bool unreadable = !DetectionHistory::sharedInstance()->readable();
        hint = unreadable ? HealthStatusTableViewCell::unreadableHint() : QStringLiteral("暂无记录");
        name = unreadable ? QStringLiteral("unreadableLabel") : QStringLiteral("noRecordsLabel");
    }
    const bool shown = m_emptyLabel;
    const bool wanted = !hint.isEmpty();
    if (shown != wanted || (wanted && m_emptyLabel->objectName() != name)) {
        if (!hint.isEmpty()) {
            m_emptyLabel = PlainTextLabel::make(nullptr, name, 14, KXColorHelper::systemGray());
            m_emptyLabel->setText(hint);
            m_emptyLabel->setAlignment(Qt::AlignCenter);
            m_emptyLabel->setFixedHeight(70);
            m_tableView->setTableFooterView(m_emptyLabel);
        } else {
            m_emptyLabel = nullptr;
            m_tableView->setTableFooterView(new QWidget);
        }
    }
    m_tableView->reloadData();
}

void HistoryTableViewController::loadMore()
{
    QList<DetectResultModelPtr> &items = historyItems();
    const DetectResultModelPtr anchor = items.isEmpty() ? DetectResultModelPtr() : items.last();
    items.append(KXDBManager::getLatestDetectResults(kPageSize, anchor, UserInfoModel::sharedInstance()->ID));
    m_tableView->reloadData();
    m_tableView->loadMoreFooter()->endRefreshing();
}

int HistoryTableViewController::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int HistoryTableViewController::numberOfRowsInSection(TableView *, int)
{
    return int(historyItems().size());
}

TableViewCell *HistoryTableViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    auto *cell = static_cast<HistoryTableViewCell *>(tableView->dequeueReusableCell(HistoryTableViewCell::reuseID()));
    const DetectResultModelPtr &item = historyItems().at(indexPath.row);
    HistoryCellModel model;
    model.healthStatus = item->valueDegree;
    model.dateString = item->dateString;
    model.score = item->score;
    model.uploadPending = item->uploadPending;
    model.uploadRefusal = item->uploadRefusal;
    cell->setCellModel(model);
    return cell;
}

bool HistoryTableViewController::canEditRowAtIndexPath(TableView *, const IndexPath &)
{
    return true;
}

QString HistoryTableViewController::titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *, const IndexPath &)
{
    return QStringLiteral("删除");
}

void HistoryTableViewController::commitDeleteForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    QList<DetectResultModelPtr> &items = historyItems();
    if (indexPath.row < 0 || indexPath.row >= items.size())
        return;
    const qint64 ID = items.at(indexPath.row)->ID;
    // The store first: a row that could not be deleted there stays in the list, and
    // the user is told.
    if (!KXDBManager::deleteItemFromDB(ID, UserInfoModel::sharedInstance()->ID)) {
        QWUtils::showErrorMessage(QStringLiteral("删除失败，请稍后再试"));
        return;
    }
    items.removeAt(indexPath.row);
    tableView->deleteRowsAtIndexPaths({indexPath}, TableView::RowAnimationFade);
}

QString HistoryTableViewController::deleteQuestionForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    const QList<DetectResultModelPtr> &items = historyItems();
    if (indexPath.row < 0 || indexPath.row >= items.size())
        return QString();
    const DetectResultModelPtr &item = items.at(indexPath.row);
    return QStringLiteral("%1的检测记录（%2分）将从本机删除，服务器上的记录不受影响。")
        .arg(item->dateString.left(10))
        .arg(item->score);
}

void HistoryTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= historyItems().size())
        return;
    ResultDetailsViewController::showResult(this, historyItems().at(indexPath.row));
}
