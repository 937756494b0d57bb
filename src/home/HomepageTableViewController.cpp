#include "home/HomepageTableViewController.h"

#include "flows/HistorySync.h"
#include "flows/ProfilePrompt.h"
#include "home/BottomBannerTableViewCell.h"
#include "home/HomeNetworkNotices.h"
#include "home/InformationDetailViewController.h"
#include "home/InformationViewController.h"
#include "home/SummaryTableViewCell.h"
#include "home/TopBannerTableViewCell.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/BundleImage.h"
#include "platform/Reachability.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/KXCacheManager.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kNewsTitleCellID = QStringLiteral("NewsTitleCell");
const QString kNewsListCellID = QStringLiteral("NewsListCell");
// Whether this page's incomplete-profile alert was shown in this run.
bool g_profileAlertShown = false;

enum Section0Row { TopBannerRow, DetectRow, NewsAreasRow, BottomBannerRow };

QVariantList asVariants(const QStringList &texts)
{
    QVariantList list;
    for (const QString &text : texts)
        list.append(text);
    return list;
}

// A banner list after a reply: the reply's addresses when it has any, else unchanged.
void takeBanner(QStringList &list, const QList<KXBannerImageModel> &reply)
{
    if (reply.isEmpty())
        return;
    list.clear();
    for (const KXBannerImageModel &banner : reply)
        list.append(banner.url);
}
} // namespace

HomepageTableViewController::HomepageTableViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("首页"));
}

HomepageTableViewController::~HomepageTableViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    delete m_bottomView.data();
}

bool HomepageTableViewController::profileAlertShown()
{
    return g_profileAlertShown;
}

void HomepageTableViewController::resetProfileAlertForTesting()
{
    g_profileAlertShown = false;
    ProfilePrompt::resetForTesting();
}

QStringList &HomepageTableViewController::topBannerArray()
{
    if (!m_topBannerArrayMade) {
        m_topBannerArrayMade = true;
        m_topBannerArray = KXCacheManager::getTopBannerImage().value_or(QStringList());
    }
    return m_topBannerArray;
}

void HomepageTableViewController::setTopBannerArray(const QStringList &addresses)
{
    m_topBannerArrayMade = true;
    m_topBannerArray = addresses;
}

QStringList &HomepageTableViewController::bottomBannerArray()
{
    if (!m_bottomBannerArrayMade) {
        m_bottomBannerArrayMade = true;
        m_bottomBannerArray = KXCacheManager::getBottomBannerImage().value_or(QStringList());
    }
    return m_bottomBannerArray;
}

void HomepageTableViewController::setBottomBannerArray(const QStringList &addresses)
{
    m_bottomBannerArrayMade = true;
    m_bottomBannerArray = addresses;
}

void HomepageTableViewController::setBottomView(BottomView *view)
{
    m_bottomView = view;
}

QAbstractButton *HomepageTableViewController::leftBarButton()
{
    return qobject_cast<QAbstractButton *>(navigationItem()->leftBarButtonItem());
}

QAbstractButton *HomepageTableViewController::rightBarButton()
{
    return qobject_cast<QAbstractButton *>(navigationItem()->rightBarButtonItem());
}

void HomepageTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(QStringLiteral("首页"));

    m_tableView = new TableView(TableView::Plain, this);
    m_tableView->setObjectName(QStringLiteral("homepageTableView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->registerCellFactory(TopBannerTableViewCell::reuseID(), [] { return new TopBannerTableViewCell; });
    m_tableView->registerCellFactory(DetectTableViewCell::reuseID(), [] { return new DetectTableViewCell; });
    m_tableView->registerCellFactory(NewsTableViewCell::reuseID(), [] { return new NewsTableViewCell; });
    m_tableView->registerCellFactory(BottomBannerTableViewCell::reuseID(),
                                     [] { return new BottomBannerTableViewCell; });
    m_tableView->registerCellFactory(kNewsTitleCellID, [] {
        auto *cell = new TableViewCell(TableViewCell::Default, kNewsTitleCellID);
        cell->textLabel()->setText(QStringLiteral("热门资讯"));
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
        return cell;
    });

    navigationItem()->setLeftBarButtonItem(NavigationItem::imageButton(BundleImage::icon(QStringLiteral("nav_phone")),
                                                                       [this] { leftBarButtonItemClicked(); }));
    navigationItem()->setRightBarButtonItem(NavigationItem::imageButton(BundleImage::icon(QStringLiteral("nav_scan")),
                                                                        [this] { rightBarButtonItemClicked(); }));
    if (QAbstractButton *left = leftBarButton())
        left->setObjectName(QStringLiteral("callUsButton"));
    if (QAbstractButton *right = rightBarButton())
        right->setObjectName(QStringLiteral("scanButton"));

    getBannerImage();
    getNewsData();
    getUserInformation();
    setBottomView();

    m_tableView->setSeparatorStyle(TableView::SeparatorStyleNone);

    NotificationCenter *center = NotificationCenter::defaultCenter();
    center->addObserver(this, Reachability::ReachabilityDidChangeNotification,
                        [this](const Notification &n) { handleNetworkChange(n); });
    center->addObserver(this, AppKeys::kUserLoginNotification, [this](const Notification &) { getUserInformation(); });

    m_tableView->registerCellFactory(kNewsListCellID, [] { return new SummaryTableViewCell(kNewsListCellID); });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void HomepageTableViewController::reloadData()
{
    if (m_tableView && m_tableView->dataSource())
        m_tableView->reloadData();
}

void HomepageTableViewController::getUserInformation()
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    if (user->token.isNull())
        return;
    if (user->hasGenderAndBirthday())
        return;
    // Once per run, and not after the scan tab has asked for the same.
    if (g_profileAlertShown || ProfilePrompt::askedThisRun())
        return;
    g_profileAlertShown = true;
    ProfilePrompt::noteAsked();
    // The page answers neither button: both only close the alert.
    auto *alert = new AlertView(QStringLiteral("注意"), QStringLiteral("您当前的用户资料尚不完整，请及时补充"), nullptr,
                                QStringLiteral("稍后再说"), {QStringLiteral("现在就去")});
    alert->show(window());
}

void HomepageTableViewController::fetchHistoryItemsFromServer()
{
    // Stores and restores the list; nothing on this page follows it.
    HistorySync::fetchHistoryItemsFromServer();
}

void HomepageTableViewController::getBannerImage()
{
    QPointer<HomepageTableViewController> self(this);
    KXNetworkManager::getBannerImageSuccess(
        [self](const KXBannerInfo &info) {
            if (!self) {
                // The page is gone: the caches still learn the reply.
                QStringList top = KXCacheManager::getTopBannerImage().value_or(QStringList());
                QStringList bottom = KXCacheManager::getBottomBannerImage().value_or(QStringList());
                takeBanner(top, info.topBanner);
                takeBanner(bottom, info.bottomBanner);
                KXCacheManager::setTopBannerImage(top);
                KXCacheManager::setBottomBannerImage(bottom);
                return;
            }
            takeBanner(self->topBannerArray(), info.topBanner);
            KXCacheManager::setTopBannerImage(self->topBannerArray());
            takeBanner(self->bottomBannerArray(), info.bottomBanner);
            KXCacheManager::setBottomBannerImage(self->bottomBannerArray());
            self->reloadData();
        },
        [](const QString &failure) { QWUtils::showErrorMessage(failure); });
}

void HomepageTableViewController::getNewsData()
{
    QPointer<HomepageTableViewController> self(this);
    KXNetworkManager::getNewsForHomeSuccess(
        [self](const QList<KXHomeNews> &news) {
            if (!self)
                return;
            // Every reply is appended behind what the list holds; nothing is cached.
            for (const KXHomeNews &item : news) {
                BriefInformationModel model;
                model.ID = item.ID;
                model.title = item.title;
                model.content = item.content;
                model.img_url = item.img_url;
                self->m_newsDataArray.append(model);
            }
            self->reloadData();
        },
        [self](const QString &) {
            if (!self)
                return;
            HomeNetworkNotices::newsRequestFailed(!self->m_newsDataArray.isEmpty());
        });
}

void HomepageTableViewController::handleNetworkChange(const Notification &notification)
{
    HomeNetworkNotices::handleNetworkChange(this, notification, !m_newsDataArray.isEmpty(), [this] { getNewsData(); });
}

// The overlay lives in the window, above the tab bar, for the page's lifetime; it
// waits just below the visible screen, where none of it can be tapped.
void HomepageTableViewController::setBottomView()
{
    BottomView *overlay = BottomView::loadViewFromNib();
    overlay->setDelegate(this);
    QWidget *host = qobject_cast<Window *>(window());
    if (!host)
        host = Window::keyWindow();
    if (!host)
        host = window();
    m_bottomView = overlay;
    m_bottomViewHost = host;
    overlay->setParent(host);
    overlay->setGeometry(bottomViewFrame(false));
    overlay->show();
    overlay->raise();
    host->installEventFilter(this);
}

QRect HomepageTableViewController::bottomViewFrame(bool shown) const
{
    const QRect bounds = m_bottomViewHost ? m_bottomViewHost->rect() : rect();
    return shown ? bounds : bounds.translated(0, bounds.height());
}

bool HomepageTableViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bottomViewHost && event->type() == QEvent::Resize && m_bottomView)
        m_bottomView->setGeometry(bottomViewFrame(m_bottomViewShown));
    return ViewController::eventFilter(watched, event);
}

void HomepageTableViewController::slideBottomView(bool up)
{
    if (!m_bottomView)
        return;
    m_bottomViewShown = up;
    QPointer<BottomView> overlay = m_bottomView;
    const auto finished = [overlay, up] {
        // Dimmed once it covers the screen.
        if (overlay && up)
            overlay->blackView()->setStyleSheet(QStringLiteral("background: rgba(0,0,0,77);"));
    };
    if (up)
        overlay->raise();
    const int ms = UIAnimations::duration(kSlideDuration);
    if (ms <= 0) {
        overlay->setGeometry(bottomViewFrame(up));
        finished();
        return;
    }
    auto *animation = new QPropertyAnimation(overlay, "geometry", overlay);
    animation->setDuration(ms);
    animation->setStartValue(overlay->geometry());
    animation->setEndValue(bottomViewFrame(up));
    connect(animation, &QPropertyAnimation::finished, overlay, finished);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HomepageTableViewController::leftBarButtonItemClicked()
{
    slideBottomView(true);
}

void HomepageTableViewController::bottomViewClickedOnCancelButton(BottomView *view)
{
    Q_UNUSED(view)
    if (m_bottomView)
        m_bottomView->blackView()->setStyleSheet(QStringLiteral("background: transparent;"));
    slideBottomView(false);
}

void HomepageTableViewController::bottomViewClickedOnCallButton(BottomView *view)
{
    Q_UNUSED(view)
    // The platform offers the call; the overlay stays up.
    QDesktopServices::openUrl(QUrl(QStringLiteral("tel:") + BottomView::hotline()));
}

void HomepageTableViewController::rightBarButtonItemClicked()
{
    if (TabBarController *tabs = tabBarController())
        tabs->setSelectedIndex(2);
}

int HomepageTableViewController::numberOfSectionsInTableView(TableView *)
{
    return 2;
}

int HomepageTableViewController::numberOfRowsInSection(TableView *, int section)
{
    return section == 0 ? 4 : int(m_newsDataArray.size()) + 1;
}

qreal HomepageTableViewController::heightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    if (indexPath.section == 1)
        return indexPath.row == 0 ? kNewsTitleHeight : kNewsRowHeight;
    switch (indexPath.row) {
    case TopBannerRow:
        return kTopBannerHeight;
    case DetectRow:
        return kDetectHeight;
    case NewsAreasRow:
        return kNewsAreasHeight;
    default:
        return kBottomBannerHeight;
    }
}

TableViewCell *HomepageTableViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (indexPath.section == 1) {
        if (indexPath.row == 0)
            return tableView->dequeueReusableCell(kNewsTitleCellID);
        auto *cell = static_cast<SummaryTableViewCell *>(tableView->dequeueReusableCell(kNewsListCellID));
        cell->setCellModel(m_newsDataArray.value(indexPath.row - 1));
        return cell;
    }
    switch (indexPath.row) {
    case TopBannerRow: {
        auto *cell =
            static_cast<TopBannerTableViewCell *>(tableView->dequeueReusableCell(TopBannerTableViewCell::reuseID()));
        cell->setBannerImages(asVariants(topBannerArray()));
        return cell;
    }
    case DetectRow: {
        auto *cell = static_cast<DetectTableViewCell *>(tableView->dequeueReusableCell(DetectTableViewCell::reuseID()));
        cell->setDelegate(this);
        return cell;
    }
    case NewsAreasRow: {
        auto *cell = static_cast<NewsTableViewCell *>(tableView->dequeueReusableCell(NewsTableViewCell::reuseID()));
        cell->setDelegate(this);
        return cell;
    }
    default: {
        auto *cell = static_cast<BottomBannerTableViewCell *>(
            tableView->dequeueReusableCell(BottomBannerTableViewCell::reuseID()));
        cell->setImages(asVariants(bottomBannerArray()));
        return cell;
    }
    }
}

void HomepageTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section != 1)
        return; // the shortcut rows act through their areas
    if (indexPath.row == 0) {
        if (TabBarController *tabs = tabBarController())
            tabs->setSelectedIndex(1);
        return;
    }
    if (indexPath.row - 1 < m_newsDataArray.size())
        InformationDetailViewController::pushArticle(this, m_newsDataArray.at(indexPath.row - 1).ID);
}

void HomepageTableViewController::pushScreen(ViewController *screen)
{
    if (!screen)
        return;
    screen->setHidesBottomBarWhenPushed(true);
    if (NavigationController *nav = navigationController())
        nav->pushViewController(screen, true);
    else
        screen->deleteLater();
}

void HomepageTableViewController::detectTableViewCellDidClickedAtIndex(DetectTableViewCell *, qint64 index)
{
    const bool signedIn = !UserInfoModel::sharedInstance()->token.isNull();
    switch (index) {
    case 0:
        if (!signedIn) {
            QWUtils::showErrorMessage(QStringLiteral("请先登录后查看检测结果"));
            return;
        }
        pushScreen(QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Main"),
                                                              QStringLiteral("DetectResultViewController")));
        break;
    case 1:
        if (!signedIn) {
            QWUtils::showErrorMessage(QStringLiteral("请先登录后查看个人历史记录"));
            return;
        }
        pushScreen(QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"),
                                                              QStringLiteral("HistoryTableViewController")));
        break;
    case 2:
        // The pager opens on its first page.
        pushScreen(QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Main"),
                                                              QStringLiteral("InformationViewController")));
        break;
    default:
        break;
    }
}

void HomepageTableViewController::newsTableViewCellDidClickedAtIndex(NewsTableViewCell *, qint64 index)
{
    auto *pager = qobject_cast<InformationViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Main"), QStringLiteral("InformationViewController")));
    if (!pager)
        return;
    pager->setCurrentIndex(index >= 0 && index <= 2 ? index : 0);
    pushScreen(pager);
}
