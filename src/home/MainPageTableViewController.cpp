#include "home/MainPageTableViewController.h"

#include "flows/HistorySync.h"
#include "flows/InformationLoad.h"
#include "flows/ProfileFetch.h"
#include "flows/ProfilePrompt.h"
#include "home/ADBannerTableViewCell.h"
#include "home/HomeNetworkNotices.h"
#include "home/InformationDetailViewController.h"
#include "home/SummaryTableViewCell.h"
#include "model/AppKeys.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/ResultRows.h"
#include "results/SuggestionTableViewCell.h"
#include "store/KXCacheManager.h"
#include "store/KXDBManager.h"
#include "util/QWUtils.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kPopularNewsCellID = QStringLiteral("PopularNewsCell");
constexpr int kMaxNews = 5;
// Whether the incomplete-profile alert was shown in this run, for every home page.
bool g_profileAlertShown = false;

void capNews(QList<BriefInformationModel> &news)
{
    if (news.size() > kMaxNews)
        news = news.mid(0, kMaxNews);
}
} // namespace

MainPageTableViewController::MainPageTableViewController(QWidget *parent)
    : ViewController(parent)
{ }

MainPageTableViewController::~MainPageTableViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

bool MainPageTableViewController::profileAlertShown()
{
    return g_profileAlertShown;
}

void MainPageTableViewController::resetProfileAlertForTesting()
{
    g_profileAlertShown = false;
    ProfilePrompt::resetForTesting();
}

UserInfoModel *MainPageTableViewController::userInfo() const
{
    return UserInfoModel::sharedInstance();
}

QStringList &MainPageTableViewController::bannerImageArray()
{
    if (!m_bannerImageArrayMade) {
        m_bannerImageArrayMade = true;
        m_bannerImageArray = KXCacheManager::getTopBannerImage().value_or(QStringList());
    }
    return m_bannerImageArray;
}

void MainPageTableViewController::setBannerImageArray(const QStringList &addresses)
{
    m_bannerImageArrayMade = true;
    m_bannerImageArray = addresses;
}

void MainPageTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("首页"));

    m_tableView = new TableView(TableView::Plain, this);
    m_tableView->setObjectName(QStringLiteral("mainPageTableView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->registerCellFactory(ADBannerTableViewCell::reuseID(), [] { return new ADBannerTableViewCell; });
    m_tableView->registerCellFactory(PredictionTableViewCell::reuseID(), [] { return new PredictionTableViewCell; });
    m_tableView->registerCellFactory(HealthStatusTableViewCell::reuseID(),
                                     [] { return new HealthStatusTableViewCell; });
    m_tableView->registerCellFactory(SuggestionTableViewCell::reuseID(), [] { return new SuggestionTableViewCell; });
    m_tableView->registerCellFactory(kPopularNewsCellID, [] { return new SummaryTableViewCell(kPopularNewsCellID); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, Reachability::ReachabilityDidChangeNotification,
                        [this](const Notification &n) { handleNetworkChange(n); });
    center->addObserver(this, AppKeys::kUserLoginNotification, [this](const Notification &) { getUserInformation(); });
    center->addObserver(this, AppKeys::kNewDetectResultNotification,
                        [this](const Notification &) { loadLatestResult(); });
    // The rows follow the current user and their stored detections (a sign-out, a
    // cache clearing), so a signed-out user's result never stays on the page.
    connect(storeEvents(), &StoreEvents::currentUserChanged, this, &MainPageTableViewController::loadLatestResult,
            Qt::QueuedConnection);
    connect(
        storeEvents(), &StoreEvents::detectionsChanged, this,
        [this](qint64 userID) {
            if (userID == userInfo()->ID)
                loadLatestResult();
        },
        Qt::QueuedConnection);
    // A pending incomplete-profile alert was raised for the account then signed in.
    connect(storeEvents(), &StoreEvents::accountChanged, this, [this] { m_profileAlertPending = false; });

    getUserInformation();
    loadLatestResult();
    loadNewsData();
    loadBannerImage();
}

void MainPageTableViewController::reloadData()
{
    if (m_tableView)
        m_tableView->reloadData();
}

void MainPageTableViewController::getUserInformation()
{
    if (userInfo()->token.isNull())
        return;
    QPointer<MainPageTableViewController> self(this);
    ProfileFetch::run(ProfileFetch::AbsentValues::Clear, [self](const ProfileFetch::Result &result) {
        switch (result.outcome) {
        case ProfileFetch::Result::Stored:
        case ProfileFetch::Result::NoProfile:
            if (self)
                self->fetchHistoryItemsFromServer();
            else
                HistorySync::fetchHistoryItemsFromServer();
            if (result.outcome == ProfileFetch::Result::Stored) {
                NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
            } else if (self) {
                self->showProfileAlert();
            }
            break;
        case ProfileFetch::Result::SessionEnded:
            // The server answered that this sign-in is no longer a session: the stored
            // sign-in goes; the user in memory keeps its fields and token.
            UserInfoModel::clearTable();
            break;
        case ProfileFetch::Result::Refused:
        case ProfileFetch::Result::NoAnswer:
        case ProfileFetch::Result::BadReply:
        case ProfileFetch::Result::UserChanged:
            // No answer about the sign-in (busy, offline, time-out, a reply that says
            // something else or nothing readable): it is kept.
            break;
        }
    });
}

void MainPageTableViewController::showProfileAlert()
{
    // Once per run, and not after the scan tab has asked for the same.
    if (g_profileAlertShown || ProfilePrompt::askedThisRun())
        return;
    // Only while the page is seen: out of sight (a sign-in from the scan tab, which asks
    // for the missing profile itself) the alert would stack on another one and open the
    // settings on a tab nobody looks at. It waits for the page to come on screen.
    if (!isOnScreen()) {
        m_profileAlertPending = true;
        return;
    }
    m_profileAlertPending = false;
    g_profileAlertShown = true;
    ProfilePrompt::noteAsked();
    auto *alert = new AlertView(QStringLiteral("注意"), QStringLiteral("您当前的用户资料尚不完整，请及时补充"), this,
                                QStringLiteral("稍后再说"), {QStringLiteral("现在就去")});
    alert->show(window());
}

void MainPageTableViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    if (!m_profileAlertPending)
        return;
    m_profileAlertPending = false;
    // Unless the profile was completed meanwhile (gender and birthday, as the scan asks).
    const UserInfoModel *user = userInfo();
    if (!user->token.isNull() && !user->hasGenderAndBirthday())
        showProfileAlert();
}

void MainPageTableViewController::alertViewClickedButtonAtIndex(AlertView *, int buttonIndex)
{
    if (buttonIndex != 1)
        return;
    ViewController *settings = QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), QStringLiteral("PersonalSettingTableViewController"));
    if (!settings)
        return;
    if (NavigationController *nav = navigationController())
        nav->pushViewController(settings, true);
    else
        settings->deleteLater();
}

void MainPageTableViewController::fetchHistoryItemsFromServer()
{
    QPointer<MainPageTableViewController> self(this);
    HistorySync::fetchHistoryItemsFromServer([self](const HistorySync::Outcome &outcome) {
        // A failure has written its debug line; nothing else happens.
        if (outcome.answered && self)
            self->loadLatestResult();
    });
}

void MainPageTableViewController::loadLatestResult()
{
    // No result and a database that could not be opened or read is not "no records".
    const quint64 failuresBefore = KXDBManager::storageFailures();
    m_lastResult = KXDBManager::getLatestDetectResultForUser(userInfo()->ID);
    m_recordsUnreadable = !m_lastResult && KXDBManager::storageFailures() != failuresBefore;
    reloadData();
}

void MainPageTableViewController::loadNewsData()
{
    m_newsDataArray = InformationLoad::cachedArticles(InformationLoad::hotNews());
    capNews(m_newsDataArray);
    // The cached news show at once.
    reloadData();
    QPointer<MainPageTableViewController> self(this);
    // The reply is cached by the load also when the page is gone.
    InformationLoad::load(InformationLoad::hotNews(), m_newsDataArray, true,
                          [self](const std::optional<BriefInformationList> &reply, const QString &) {
                              if (!self)
                                  return;
                              if (reply) {
                                  InformationLoad::apply(self->m_newsDataArray, *reply, true);
                                  capNews(self->m_newsDataArray);
                                  self->reloadData();
                                  return;
                              }
                              HomeNetworkNotices::newsRequestFailed(!self->m_newsDataArray.isEmpty());
                          });
}

void MainPageTableViewController::loadBannerImage()
{
    QPointer<MainPageTableViewController> self(this);
    KXNetworkManager::getBannerImageSuccess(
        [self](const KXBannerInfo &info) {
            QStringList addresses;
            for (const KXBannerImageModel &banner : info.topBanner)
                addresses.append(banner.url);
            if (!self) {
                // The page is gone: the cache still learns a new top list.
                if (!addresses.isEmpty())
                    KXCacheManager::setTopBannerImage(addresses);
                return;
            }
            // An empty top list keeps the cached addresses, which are written back.
            if (!addresses.isEmpty())
                self->setBannerImageArray(addresses);
            KXCacheManager::setTopBannerImage(self->bannerImageArray());
            self->reloadData();
        },
        [](const QString &failure) { QWUtils::showErrorMessage(failure); });
}

void MainPageTableViewController::handleNetworkChange(const Notification &notification)
{
    HomeNetworkNotices::handleNetworkChange(this, notification, !m_newsDataArray.isEmpty(), [this] { loadNewsData(); });
}

void MainPageTableViewController::showDetailInformationWithID(int row)
{
    if (row >= 0 && row < m_newsDataArray.size())
        InformationDetailViewController::pushArticle(this, m_newsDataArray.at(row).ID);
}

int MainPageTableViewController::numberOfSectionsInTableView(TableView *)
{
    return 2;
}

int MainPageTableViewController::numberOfRowsInSection(TableView *, int section)
{
    if (section == 0)
        return userInfo()->token.isNull() ? 1 : 4;
    return int(m_newsDataArray.size());
}

qreal MainPageTableViewController::heightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    if (indexPath.section == 1)
        return 120;
    switch (indexPath.row) {
    case 0:
        return 200;
    case 1:
        return 118;
    default:
        return 110;
    }
}

TableViewCell *MainPageTableViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    const DetectResultModel *result = m_lastResult.get();
    if (indexPath.section == 1) {
        auto *cell = static_cast<SummaryTableViewCell *>(tableView->dequeueReusableCell(kPopularNewsCellID));
        cell->setCellModel(m_newsDataArray.value(indexPath.row));
        return cell;
    }
    switch (indexPath.row) {
    case 0: {
        auto *cell =
            static_cast<ADBannerTableViewCell *>(tableView->dequeueReusableCell(ADBannerTableViewCell::reuseID()));
        cell->bannerScrollView()->setDelegate(this);
        QVariantList images;
        for (const QString &address : bannerImageArray())
            images.append(address);
        cell->setBannerImages(images);
        return cell;
    }
    case 1:
        return ResultRows::cellForRow(tableView, ResultRows::Prediction, result);
    case 2: {
        auto *cell =
            static_cast<HealthStatusTableViewCell *>(ResultRows::cellForRow(tableView, ResultRows::HealthStatus, result));
        cell->setRecordsUnreadable(m_recordsUnreadable);
        return cell;
    }
    default:
        return ResultRows::cellForRow(tableView, ResultRows::Suggestion, result);
    }
}

void MainPageTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == 1) {
        showDetailInformationWithID(indexPath.row);
        return;
    }
    // The advice row opens the newest detection; the banner, score-ring and
    // next-check rows open nothing.
    if (indexPath.row != 1 || !m_lastResult)
        return;
    auto *details = qobject_cast<ResultDetailsViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), QStringLiteral("ResultDetailsViewController")));
    if (!details)
        return;
    details->setResultInfo(m_lastResult);
    if (NavigationController *nav = navigationController())
        nav->pushViewController(details, true);
    else
        details->deleteLater();
}
