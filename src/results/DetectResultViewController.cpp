#include "results/DetectResultViewController.h"

#include "model/AppKeys.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemColors.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/ResultRows.h"
#include "results/SuggestionTableViewCell.h"
#include "store/KXDBManager.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {
// The band behind the transparent navigation bar: the bar's own blue.
constexpr int kBandHeight = NavigationBar::kStatusBarHeight + NavigationBar::kBarHeight;
} // namespace

DetectResultViewController::DetectResultViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("检测结果"));
    setHidesBottomBarWhenPushed(true);
}

DetectResultViewController::~DetectResultViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

void DetectResultViewController::viewDidLoad()
{
    m_tableView = new TableView(TableView::Plain, this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setBackgroundColor(KXColorHelper::kelvuraBackColor());
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->registerCellFactory(PredictionTableViewCell::reuseID(), [] { return new PredictionTableViewCell; });
    m_tableView->registerCellFactory(HealthStatusTableViewCell::reuseID(),
                                     [] { return new HealthStatusTableViewCell; });
    m_tableView->registerCellFactory(SuggestionTableViewCell::reuseID(), [] { return new SuggestionTableViewCell; });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);

    if (NavigationController *nav = navigationController()) {
        NavigationBar *bar = nav->navigationBar();
        bar->setBackgroundImage(QImage());
        bar->setShadowImage(QImage());
        bar->setTranslucent(true);
    }

    NotificationCenter::defaultCenter()->addObserver(this, AppKeys::kNewDetectResultNotification,
                                                     [this](const Notification &) { loadLatestResult(); });
    // Queued: the road that changed the detections finishes first (see StoreEvents.h).
    connect(storeEvents(), &StoreEvents::detectionsChanged, this, &DetectResultViewController::loadLatestResult,
            Qt::QueuedConnection);
    connect(storeEvents(), &StoreEvents::currentUserChanged, this, &DetectResultViewController::loadLatestResult,
            Qt::QueuedConnection);
    loadLatestResult();
}

void DetectResultViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (NavigationController *nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
}

int DetectResultViewController::bandHeight() const
{
    // The part of the screen that lies under the navigation bar.
    const NavigationController *nav = navigationController();
    if (!nav || nav->isNavigationBarHidden())
        return 0;
    return qMax(0, kBandHeight - mapTo(nav, QPoint(0, 0)).y());
}

void DetectResultViewController::updateBand()
{
    if (layout())
        layout()->setContentsMargins(0, bandHeight(), 0, 0);
    update();
}

void DetectResultViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    updateBand();
}

void DetectResultViewController::moveEvent(QMoveEvent *event)
{
    ViewController::moveEvent(event);
    updateBand();
}

void DetectResultViewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int band = bandHeight();
    painter.fillRect(QRect(0, 0, width(), band), SystemColors::barBlue());
    painter.fillRect(QRect(0, band, width(), height() - band), KXColorHelper::kelvuraBackColor());
}

void DetectResultViewController::loadLatestResult()
{
    m_latestResult = KXDBManager::getLatestDetectResultForUser(UserInfoModel::sharedInstance()->ID);
    if (m_tableView)
        m_tableView->reloadData();
}

int DetectResultViewController::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int DetectResultViewController::numberOfRowsInSection(TableView *, int)
{
    return 3;
}

qreal DetectResultViewController::heightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return kRowHeight;
}

TableViewCell *DetectResultViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    const auto row = indexPath.row == 0   ? ResultRows::Prediction
                     : indexPath.row == 1 ? ResultRows::HealthStatus
                                          : ResultRows::Suggestion;
    return ResultRows::cellForRow(tableView, row, m_latestResult.data());
}

void DetectResultViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (!m_latestResult || (indexPath.row != 1 && indexPath.row != 2))
        return;
    ResultDetailsViewController::showResult(this, m_latestResult);
}
