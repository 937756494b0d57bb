// The second home page layout against the stand-in and scripted replies: its rows,
// banners and caches, the hot news that only grows, the shortcut areas and what they
// open, the profile alert once per run, the network notices, and the call-us overlay.
#include "app/AppScenes.h"
#include "home/BottomBannerTableViewCell.h"
#include "home/BottomView.h"
#include "home/DetectTableViewCell.h"
#include "home/HomepageTableViewController.h"
#include "home/InformationDetailViewController.h"
#include "home/InformationViewController.h"
#include "home/NewsTableViewCell.h"
#include "home/SummaryTableViewCell.h"
#include "home/TopBannerTableViewCell.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BannerView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "results/DetectResultViewController.h"
#include "results/HistoryTableViewController.h"
#include "store/KXCacheManager.h"
#include "support/Guards.h"
#include "support/NobodyListens.h"
#include "support/RequestsInFlight.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QtTest>
#include <memory>

namespace {
// Takes the links that the platform would open for the "tel" scheme.
class TelephoneLinks : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

QJsonArray banners(const QStringList &urls)
{
    QJsonArray list;
    for (const QString &url : urls)
        list.append(QJsonObject {{"url", url}, {"value", ""}, {"mark", ""}});
    return list;
}

// One account/content server reply that answers both the banner and the hot-news
// request (they read different keys of return_info).
ScriptedHttpPeer::Reply accountReply(const QStringList &top, const QStringList &bottom, int newsCount)
{
    QJsonArray news;
    for (int i = 0; i < newsCount; ++i)
        news.append(QJsonObject {{"id", 100 + i},
                                 {"title", QStringLiteral("热点%1").arg(i)},
                                 {"content", QStringLiteral("摘要%1").arg(i)},
                                 {"img_url", "http://127.0.0.1:1/none.png"}});
    const QJsonObject info {{"IndexAdvert", banners(top)}, {"LtAdvert", banners(bottom)}, {"list", news}};
    const QJsonObject body {{"return_code", "Success"}, {"return_msg", ""}, {"return_info", info}};
    return ScriptedHttpPeer::Reply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QStringList alertTexts()
{
    QStringList texts;
    for (AlertView *alert : AlertView::visibleAlerts())
        texts.append(alert->title() + QLatin1Char('|') + alert->message());
    return texts;
}

void closeAlerts()
{
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->clickButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestHomepage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<Window> m_window;
    TabBarController *m_tabs = nullptr;

    // The page as the root of the first of four tabs.
    HomepageTableViewController *showPage()
    {
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        auto *page = qobject_cast<HomepageTableViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Main"), QStringLiteral("HomepageTableViewController")));
        m_tabs = new TabBarController;
        QList<ViewController *> tabs {new NavigationController(page)};
        for (int i = 1; i < 4; ++i)
            tabs.append(new NavigationController(new ViewController));
        m_tabs->setViewControllers(tabs);
        m_window->setRootViewController(m_tabs);
        m_window->show();
        ScriptedHttpPeer::waitUntil([page] { return page && page->isOnScreen(); });
        return page;
    }

    static NavigationController *navOf(ViewController *screen) { return screen->navigationController(); }

    static void click(QWidget *view) { QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center()); }

private Q_SLOTS:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        HomepageTableViewController::resetProfileAlertForTesting();
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
    }
    void cleanup()
    {
        // Requests still on their way end here, answered or failed, and a failure's alert
        // is closed with the others: it must not come up over the next test's page.
        RequestsInFlight::waitUntilAnswered();
        closeAlerts();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
        UserInfoModel::resetSharedInstanceForTesting();
        m_home.reset();
    }

    // Signed out, against the stand-in: every row, the banners with their caches, the
    // news, and what the heading, a news row and the bar buttons open.
    void showsTheStandinsBannersAndNews()
    {
        StandinServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        ServerConfig::setAccountServer(server.accountBase());
        ServerConfig::setDetectServer(server.detectBase());
        HomepageTableViewController *page = showPage();
        QCOMPARE(page->title(), QStringLiteral("首页"));
        TableView *table = page->tableView();
        QCOMPARE(table->numberOfSections(), 2);
        QCOMPARE(table->numberOfRowsInSection(0), 4);
        QCOMPARE(table->separatorStyle(), TableView::SeparatorStyleNone);
        QCOMPARE(table->rectForRowAtIndexPath({0, 0}).height(), 200);
        QCOMPARE(table->rectForRowAtIndexPath({0, 1}).height(), 146);
        QCOMPARE(table->rectForRowAtIndexPath({0, 2}).height(), 97);
        QCOMPARE(table->rectForRowAtIndexPath({0, 3}).height(), 65);

        // Six hot news: the heading and six rows.
        QTRY_COMPARE(table->numberOfRowsInSection(1), 7);
        QCOMPARE(table->rectForRowAtIndexPath({1, 0}).height(), 42);
        QCOMPARE(table->rectForRowAtIndexPath({1, 1}).height(), 79);
        const BriefInformationModel first = page->newsDataArray().first();
        QVERIFY(!first.title.isEmpty());
        table->scrollToRowAtIndexPath({1, 1});
        auto *row = qobject_cast<SummaryTableViewCell *>(table->cellForRowAtIndexPath({1, 1}));
        QVERIFY(row);
        QCOMPARE(row->titleLabel()->text(), first.title);

        // Three top and two bottom banners, each written to its cache.
        QTRY_COMPARE(page->topBannerArray().size(), 3);
        QCOMPARE(page->bottomBannerArray().size(), 2);
        QCOMPARE(KXCacheManager::getTopBannerImage().value_or(QStringList()), page->topBannerArray());
        QCOMPARE(KXCacheManager::getBottomBannerImage().value_or(QStringList()), page->bottomBannerArray());
        table->scrollToRowAtIndexPath({0, 0});
        auto *top = qobject_cast<TopBannerTableViewCell *>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(top);
        QVERIFY(top->cycleScrollView()->showsRemoteImages());
        QCOMPARE(top->cycleScrollView()->imageURLStringsGroup(), page->topBannerArray());
        // No titles came with the pictures: one empty title for each.
        QCOMPARE(top->cycleScrollView()->titlesGroup(), QStringList({"", "", ""}));
        QCOMPARE(top->cycleScrollView()->pageControlAlignment(), BannerView::PageControlAlignmentRight);
        QCOMPARE(top->cycleScrollView()->pageControlStyle(), BannerView::PageControlStyleAnimated);
        QCOMPARE(top->cycleScrollView()->titleLabelBackgroundColor(), QColor(255, 255, 255, 77));
        auto *bottom = qobject_cast<BottomBannerTableViewCell *>(table->cellForRowAtIndexPath({0, 3}));
        QVERIFY(bottom);
        QCOMPARE(bottom->scrollView()->imageURLStringsGroup(), page->bottomBannerArray());
        QVERIFY(bottom->scrollView()->pageControlRect().isEmpty());

        // A news row opens its article; the heading selects tab 1, the right button tab 2.
        table->scrollToRowAtIndexPath({1, 1});
        click(table->cellForRowAtIndexPath({1, 1}));
        auto *article = qobject_cast<InformationDetailViewController *>(navOf(page)->topViewController());
        QVERIFY(article);
        QCOMPARE(article->articleID(), first.ID);
        navOf(page)->popToRootViewController(false);
        table->scrollToRowAtIndexPath({1, 0});
        click(table->cellForRowAtIndexPath({1, 0}));
        QCOMPARE(m_tabs->selectedIndex(), 1);
        QVERIFY(!table->indexPathForSelectedRow().isValid());
        m_tabs->setSelectedIndex(0);
        click(page->rightBarButton());
        QCOMPARE(m_tabs->selectedIndex(), 2);
        QVERIFY(alertTexts().isEmpty());
    }

    // Signed out, the result and history areas only say why nothing opens; the
    // information areas open the pager on their page, above a hidden tab bar.
    void areasOpenTheirScreens()
    {
        const NobodyListens nobody;
        ServerConfig::setAccountServer(nobody.baseUrl());
        HomepageTableViewController *page = showPage();
        QTRY_VERIFY(!alertTexts().isEmpty()); // no server: the banner failure
        closeAlerts();
        TableView *table = page->tableView();
        auto *detect = qobject_cast<DetectTableViewCell *>(table->cellForRowAtIndexPath({0, 1}));
        auto *news = qobject_cast<NewsTableViewCell *>(table->cellForRowAtIndexPath({0, 2}));
        QVERIFY(detect && news);
        QCOMPARE(HomeAreaCell::tagOf(detect->leftView()), 77);
        QCOMPARE(HomeAreaCell::tagOf(detect->rightTopView()), 88);
        QCOMPARE(HomeAreaCell::tagOf(detect->rightBottomView()), 99);
        QCOMPARE(HomeAreaCell::tagOf(news->leftView()), 11);
        QCOMPARE(HomeAreaCell::tagOf(news->middleView()), 22);
        QCOMPARE(HomeAreaCell::tagOf(news->rightView()), 33);

        click(detect->leftView());
        QCOMPARE(alertTexts(), QStringList {QStringLiteral("错误|请先登录后查看检测结果")});
        closeAlerts();
        click(detect->rightTopView());
        QCOMPARE(alertTexts(), QStringList {QStringLiteral("错误|请先登录后查看个人历史记录")});
        closeAlerts();
        QCOMPARE(navOf(page)->viewControllers().size(), 1);
        QVERIFY(!table->indexPathForSelectedRow().isValid()); // the areas never select their row

        // A view with a tag of no area does nothing.
        QWidget stranger;
        stranger.setProperty("tag", 55);
        detect->didTouchedOnView(&stranger);
        news->didTouchedOnView(&stranger);
        QCOMPARE(navOf(page)->viewControllers().size(), 1);
        QVERIFY(alertTexts().isEmpty());

        const QList<QPair<QWidget *, int>> pagers = {
            {detect->rightBottomView(), 0}, {news->leftView(), 0}, {news->middleView(), 1}, {news->rightView(), 2}};
        for (const auto &[area, index] : pagers) {
            click(area);
            auto *pager = qobject_cast<InformationViewController *>(navOf(page)->topViewController());
            QVERIFY2(pager, qPrintable(area->objectName()));
            QCOMPARE(pager->currentIndex(), index);
            QCOMPARE(pager->currentPageIndex(), index);
            QVERIFY(m_tabs->isTabBarHidden());
            navOf(page)->popToRootViewController(false);
            QVERIFY(!m_tabs->isTabBarHidden());
        }
    }

    // Signed in, the two areas open the result summary and the history.
    void signedInAreasOpenTheResultAndTheHistory()
    {
        const NobodyListens nobody;
        ServerConfig::setAccountServer(nobody.baseUrl());
        ServerConfig::setDetectServer(nobody.baseUrl());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("t");
        user->gender = 1;
        user->birthday = QStringLiteral("1990-01-01");
        HomepageTableViewController *page = showPage();
        QTRY_VERIFY(!alertTexts().isEmpty());
        closeAlerts();
        auto *detect = qobject_cast<DetectTableViewCell *>(page->tableView()->cellForRowAtIndexPath({0, 1}));
        QVERIFY(detect);
        click(detect->leftView());
        QVERIFY(qobject_cast<DetectResultViewController *>(navOf(page)->topViewController()));
        QVERIFY(m_tabs->isTabBarHidden());
        navOf(page)->popToRootViewController(false);
        click(detect->rightTopView());
        QVERIFY(qobject_cast<HistoryTableViewController *>(navOf(page)->topViewController()));
        QVERIFY(m_tabs->isTabBarHidden());
        navOf(page)->popToRootViewController(false);
        QVERIFY(alertTexts().isEmpty());
    }

    void bannerReplies_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::addColumn<QStringList>("top");
        QTest::addColumn<QStringList>("bottom");
        QTest::addColumn<QString>("alert");
        const QStringList cachedTop {"http://127.0.0.1:1/t1.png"};
        const QStringList cachedBottom {"http://127.0.0.1:1/b1.png"};
        const QStringList newTop {"http://127.0.0.1:1/n1.png", "http://127.0.0.1:1/n2.png"};
        QTest::newRow("empty bottom list keeps the cached one")
            << accountReply(newTop, {}, 0) << newTop << cachedBottom << QString();
        QTest::newRow("both empty keep both") << accountReply({}, {}, 0) << cachedTop << cachedBottom << QString();
        QTest::newRow("failure changes nothing")
            << ScriptedHttpPeer::Reply::json(R"({"return_code":"Fail","return_msg":"广告维护中"})") << cachedTop
            << cachedBottom << QStringLiteral("错误|广告维护中");
    }

    // The cached addresses show at once; a reply's non-empty list replaces them and
    // both caches are written; a failure shows its text and changes nothing.
    void bannerReplies()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        QFETCH(QStringList, top);
        QFETCH(QStringList, bottom);
        QFETCH(QString, alert);
        KXCacheManager::setTopBannerImage({"http://127.0.0.1:1/t1.png"});
        KXCacheManager::setBottomBannerImage({"http://127.0.0.1:1/b1.png"});
        ScriptedHttpPeer peer;
        peer.setDefaultReply(reply);
        ServerConfig::setAccountServer(peer.baseUrl());
        HomepageTableViewController *page = showPage();
        QCOMPARE(page->topBannerArray(), QStringList {"http://127.0.0.1:1/t1.png"});
        QTRY_COMPARE(peer.requests().size(), 2); // banners and news
        QTRY_COMPARE(page->topBannerArray(), top);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(page->topBannerArray(), top);
        QCOMPARE(page->bottomBannerArray(), bottom);
        QCOMPARE(KXCacheManager::getTopBannerImage().value_or(QStringList()), top);
        QCOMPARE(KXCacheManager::getBottomBannerImage().value_or(QStringList()), bottom);
        if (alert.isEmpty())
            QVERIFY(alertTexts().isEmpty());
        else
            QTRY_VERIFY(alertTexts().contains(alert));
    }

    // Each news reply is appended behind what the list holds; an empty reply leaves
    // only the heading.
    void newsOnlyGrows()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(accountReply({}, {}, 0));
        peer.enqueue(accountReply({}, {}, 0));
        ServerConfig::setAccountServer(peer.baseUrl());
        HomepageTableViewController *page = showPage();
        QTRY_COMPARE(peer.requests().size(), 2);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(page->tableView()->numberOfRowsInSection(1), 1);

        peer.setDefaultReply(accountReply({}, {}, 6));
        page->getNewsData();
        QTRY_COMPARE(page->tableView()->numberOfRowsInSection(1), 7);
        page->getNewsData();
        QTRY_COMPARE(page->tableView()->numberOfRowsInSection(1), 13);
        QCOMPARE(page->newsDataArray().at(6).ID, 100);
        QCOMPARE(page->newsDataArray().at(6).title, QStringLiteral("热点0"));
        QCOMPARE(page->newsDataArray().at(6).content, QStringLiteral("摘要0"));
    }

    void newsFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("alert");
        QTest::newRow("not yet determined") << int(Reachability::NotDetermined) << true;
        QTest::newRow("not reachable") << int(Reachability::NotReachable) << true;
        QTest::newRow("reachable") << int(Reachability::ReachableViaWiFi) << false;
    }

    // A failed news request on an empty list says "无网络访问" while the network is
    // not reachable or not known; a regained network asks again while there are none.
    void newsFailure()
    {
        QFETCH(int, status);
        QFETCH(bool, alert);
        Reachability::sharedInstance()->setStatus(status);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(500, "text/html", "down"));
        ServerConfig::setAccountServer(peer.baseUrl());
        HomepageTableViewController *page = showPage();
        QTRY_COMPARE(peer.requests().size(), 2);
        QTRY_VERIFY(!alertTexts().isEmpty()); // the banner's failure at least
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(alertTexts().contains(QStringLiteral("错误|无网络访问")), alert);
        closeAlerts();

        // Lost: the notice at the bottom for 2 s; nothing is requested.
        Reachability::sharedInstance()->setStatus(Reachability::NotReachable);
        ProgressHUD *hud = ProgressHUD::HUDForView(page);
        if (status != Reachability::NotReachable) {
            QVERIFY(hud);
            QCOMPARE(hud->mode(), ProgressHUD::Text);
            QCOMPARE(hud->labelText(), QStringLiteral("网络连接丢失"));
            QCOMPARE(hud->yOffset(), ProgressHUD::kMaxOffset);
        }
        QCOMPARE(peer.requests().size(), 2);
        // Regained with no news: the news are asked for again (and only they).
        peer.setDefaultReply(accountReply({"http://127.0.0.1:1/x.png"}, {}, 2));
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWWAN);
        QTRY_COMPARE(peer.requests().size(), 3);
        QCOMPARE(peer.requests().at(2).path, QStringLiteral("/index/IndexNews"));
        QTRY_COMPARE(page->newsDataArray().size(), 2);
        // With news present a regained network asks for nothing.
        Reachability::sharedInstance()->setStatus(Reachability::NotReachable);
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
        QTest::qWait(20);
        QCOMPARE(peer.requests().size(), 3);
    }

    void profileAlert_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<qint64>("gender");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<bool>("alert");
        QTest::newRow("signed out") << false << qint64(0) << QString() << false;
        QTest::newRow("complete") << true << qint64(2) << "1990-02-03" << false;
        QTest::newRow("gender missing") << true << qint64(0) << "1990-02-03" << true;
        QTest::newRow("birthday missing") << true << qint64(1) << QString() << true;
    }

    // Without a request: the alert once per run for an incomplete profile; "现在就去"
    // only closes it, and neither a sign-in nor another page shows it again.
    void profileAlert()
    {
        QFETCH(bool, signedIn);
        QFETCH(qint64, gender);
        QFETCH(QString, birthday);
        QFETCH(bool, alert);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(accountReply({}, {}, 1));
        ServerConfig::setAccountServer(peer.baseUrl());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        if (signedIn)
            user->token = QStringLiteral("t");
        user->gender = gender;
        user->birthday = birthday;
        HomepageTableViewController *page = showPage();
        QTRY_COMPARE(peer.requests().size(), 2);
        QCOMPARE(HomepageTableViewController::profileAlertShown(), alert);
        const QString text = QStringLiteral("注意|您当前的用户资料尚不完整，请及时补充");
        QCOMPARE(alertTexts().contains(text), alert);
        if (!alert)
            return;
        AlertView *shown = AlertView::topAlert();
        QCOMPARE(shown->buttonTitleAtIndex(0), QStringLiteral("稍后再说"));
        QCOMPARE(shown->buttonTitleAtIndex(1), QStringLiteral("现在就去"));
        shown->clickButtonAtIndex(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alertTexts().isEmpty());
        QCOMPARE(navOf(page)->viewControllers().size(), 1);

        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
        HomepageTableViewController second;
        second.getUserInformation();
        QVERIFY(alertTexts().isEmpty());
    }

    // The overlay waits below the screen, slides up over it from the left button,
    // offers the hotline as often as the call area is tapped, and slides down from
    // the dimmed background, which clears at once.
    void callUsOverlay()
    {
        TelephoneLinks links;
        QDesktopServices::setUrlHandler(QStringLiteral("tel"), &links, "open");
        ScriptedHttpPeer peer;
        peer.setDefaultReply(accountReply({}, {}, 1));
        ServerConfig::setAccountServer(peer.baseUrl());
        HomepageTableViewController *page = showPage();
        QPointer<BottomView> overlay = page->bottomView();
        QVERIFY(overlay);
        QCOMPARE(overlay->parentWidget(), m_window.get());
        const QRect screen = m_window->rect();
        QCOMPARE(overlay->geometry(), screen.translated(0, screen.height()));
        QVERIFY(!screen.intersects(overlay->geometry())); // nothing of it can be tapped
        QCOMPARE(overlay->numberLabel()->text(), BottomView::hotline());
        QVERIFY(!BottomView::hotline().isEmpty());

        const QPoint probe(5, 300);
        const QColor before = m_window->grab().toImage().pixelColor(probe);
        std::optional<AnimationsGuard> animations;
        animations.emplace(true);
        click(page->leftBarButton());
        QVERIFY(overlay->geometry() != screen); // it slides
        QTRY_COMPARE(overlay->geometry(), screen);
        animations.reset();
        // Dimmed with black at alpha 0.3 once it covers the screen.
        const QColor after = m_window->grab().toImage().pixelColor(probe);
        QVERIFY2(qAbs(after.red() - before.red() * 0.7) <= 3 && qAbs(after.blue() - before.blue() * 0.7) <= 3,
                 qPrintable(before.name() + " " + after.name()));

        click(overlay->callButtonView());
        click(overlay->callButtonView());
        QCOMPARE(links.opened,
                 (QList<QUrl> {QUrl("tel:" + BottomView::hotline()), QUrl("tel:" + BottomView::hotline())}));
        QCOMPARE(overlay->geometry(), screen);
        click(overlay->boxView()); // the box itself does nothing
        QCOMPARE(overlay->geometry(), screen);

        animations.emplace(true);
        QTest::mouseClick(overlay->blackView(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(overlay->blackView()->styleSheet(), QStringLiteral("background: transparent;"));
        QVERIFY(overlay->geometry() != screen.translated(0, screen.height()));
        QTRY_COMPARE(overlay->geometry(), screen.translated(0, screen.height()));
        animations.reset();
        QDesktopServices::unsetUrlHandler(QStringLiteral("tel"));

        // The overlay ends with the page.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!overlay);
    }
};

QTEST_MAIN(TestHomepage)
#include "tst_homepage.moc"
