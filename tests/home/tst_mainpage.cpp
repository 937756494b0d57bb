// The home page against the stand-in server and scripted peers: the banner with its
// cache, the result rows of the newest detection, the hot news with the News cache,
// the profile fetch with the history sync after it, the incomplete-profile alert,
// reachability, and the stored sign-in kept offline and dropped when refused.
#include "app/AppScenes.h"
#include "home/ADBannerTableViewCell.h"
#include "home/InformationDetailViewController.h"
#include "home/MainPageTableViewController.h"
#include "home/SummaryTableViewCell.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/HttpClient.h"
#include "platform/ImageLoader.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BannerView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/SuggestionTableViewCell.h"
#include "store/KXCacheManager.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/NobodyListens.h"
#include "support/RequestsInFlight.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/Scrolling.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/KXColorHelper.h"
#include "util/ServerConfig.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {
using Reply = ScriptedHttpPeer::Reply;

// Resident memory of the test process while a page meets a bad reply (plain build).
constexpr qint64 kMemoryBoundMb = 300;

// Serializes the object compactly and wraps it as a JSON reply, so every scripted answer below
// goes out with a JSON body.
Reply json(const QJsonObject &object)
{
    return Reply::json(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Builds the account server's envelope: return_code is "Success" or "Fail" and return_msg carries
// the text. The page's tests tell refusals apart by this pair.
Reply accountReply(bool success, const QString &message, const QJsonValue &info = QJsonValue())
{
    QJsonObject o {{"return_code", success ? "Success" : "Fail"}, {"return_msg", message}};
    // The default argument is a null QJsonValue, so replies built without info carry no
    // return_info key at all rather than a null one.
    if (!info.isUndefined() && !info.isNull())
        o.insert("return_info", info);
    return json(o);
}

// A successful profile answer. signedInWithoutDetection expects id 5 in memberID, name in
// realname, the "age" field's date in birthday, and create_time in registday.
Reply profileReply()
{
    return accountReply(true, "ok",
                        QJsonObject {{"id", 5},
                                     {"name", QStringLiteral("张三")},
                                     {"sex", 1},
                                     {"age", "1990-01-02"},
                                     {"create_time", "2020-03-04"}});
}

// A refusal with the server's text and no return_info, the answer that raises the
// incomplete-profile alert in the tests below.
Reply noProfileReply()
{
    return accountReply(false, QStringLiteral("没有绑定个人信息"));
}

// Each address becomes one IndexAdvert entry, and LtAdvert is always empty. An empty list
// therefore yields an empty IndexAdvert, which bannerReplies expects to leave the cached banner in
// place.
Reply bannerReply(const QStringList &urls)
{
    QJsonArray top;
    for (const QString &u : urls)
        top.append(QJsonObject {{"url", u}, {"value", 1}, {"mark", "m"}});
    return accountReply(true, "ok", QJsonObject {{"IndexAdvert", top}, {"LtAdvert", QJsonArray()}});
}

// Builds the detect server's news envelope. Articles appear in the order of the ids given, and the
// page is expected to show the first five of them as they come: for 28..21 that is 28, 27, 26, 25,
// 24.
Reply newsReply(const QList<qint64> &ids)
{
    QJsonArray list;
    for (qint64 id : ids)
        list.append(QJsonObject {{"id", id},
                                 {"title", QStringLiteral("文章%1").arg(id)},
                                 {"content", QStringLiteral("摘要")},
                                 {"publish_date", "2026-07-01"},
                                 {"img_url", "http://127.0.0.1:1/none.png"}});
    // "news.list" is one literal key containing a dot, not a nested path; code "200" marks success
    // for this server.
    return json(QJsonObject {{"code", "200"}, {"message", "ok"}, {"result", QJsonObject {{"news.list", list}}}});
}

// An empty history under code "10000". The sync then stores nothing, so lastResult stays null
// unless a test stores a detection itself.
Reply emptyHistoryReply()
{
    return json(QJsonObject {
        {"code", "10000"}, {"message", "ok"}, {"result", QJsonObject {{"detectValueList", QJsonArray()}}}});
}

// Keeps list order, so comparisons check both which articles are shown and their order.
QList<qint64> idsOf(const QList<BriefInformationModel> &list)
{
    QList<qint64> ids;
    for (const BriefInformationModel &m : list)
        ids.append(m.ID);
    return ids;
}

// Seeds the local news table before the page loads. The titles differ from newsReply's, so rows
// from the cache and from the server can be told apart.
void cacheNews(const QList<qint64> &ids)
{
    BriefInformationList list;
    for (qint64 id : ids) {
        BriefInformationModel m;
        m.ID = id;
        m.title = QStringLiteral("缓存%1").arg(id);
        list.newsList.append(m);
    }
    // Type ID 0 is the list the page reads, and the one getInformationListWithTypeID(0) returns in
    // the checks below.
    KXDBManager::updateInformationListWithList(list, 0);
}

// Counts recorded requests whose path matches exactly, ignoring the query. Used with QTRY to wait
// until a request has reached the peer.
int requestsTo(const ScriptedHttpPeer &peer, const QString &path)
{
    int n = 0;
    for (const ScriptedHttpPeer::Request &r : peer.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

// Gives an empty string when the key is not in the request's query.
QString query(const ScriptedHttpPeer::Request &r, const char *key)
{
    return r.queryItems().value(QString::fromLatin1(key)).toString();
}

// Fills the shared user with a token and ID and saves it, which is what the page treats as being
// signed in. The stored-sign-in tests look that saved row up afterwards.
void signIn(const QString &token, qint64 id)
{
    UserInfoModel *user = UserInfoModel::sharedInstance();
    user->token = token;
    user->ID = id;
    user->telephone = QStringLiteral("13800000001");
    user->saveOrUpdate();
}

// A stand-in of the settings list, for the alert's "现在就去".
class SettingsStub : public ViewController
{
};
} // namespace

// One home page per test against two scripted peers. init gives each test a fresh home directory
// and user. cleanup drains requests, closes alerts and tears down the window before the servers,
// in that order.
class TestMainPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Replaced by each showHome; cleanup resets it, which destroys the page before the peers go
    // away.
    std::unique_ptr<Window> m_window;
    // Set by showHome (or inline by the stored-sign-in test) and read by the navigation checks.
    NavigationController *m_nav = nullptr;
    // Made by scriptServers, not init, so tests that use the StandinServer leave both empty;
    // cleanup resets them either way.
    std::unique_ptr<ScriptedHttpPeer> m_account;
    std::unique_ptr<ScriptedHttpPeer> m_detect;

    // Shows the page at phone size, 375 x 667, and returns it only once it is on screen and its
    // table is laid out.
    MainPageTableViewController *showHome()
    {
        // The page is created here and handed to the navigation controller as its root.
        auto *home = new MainPageTableViewController;
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_nav = new NavigationController(home);
        m_window->setRootViewController(m_nav);
        m_window->show();
        // Waiting for the full 375 width, not just visibility, matters: the row-height and
        // banner-width checks read the laid-out geometry.
        ScriptedHttpPeer::waitUntil(
            [home] { return home->isOnScreen() && home->tableView() && home->tableView()->width() == 375; });
        return home;
    }

    // Both servers scripted: quiet defaults that every test can override.
    void scriptServers()
    {
        // Fresh peers per test, so request counts start from zero.
        m_account = std::make_unique<ScriptedHttpPeer>();
        m_detect = std::make_unique<ScriptedHttpPeer>();
        // The quiet defaults are an empty banner, a full profile, no news and no history, so a
        // test that does not care about one of them sees no error alert from it.
        m_account->setDefaultReplyFor("/index/IndexV1", bannerReply({}));
        m_account->setDefaultReplyFor("/index/FindHomeItem", profileReply());
        m_detect->setDefaultReplyFor("/news/getNews", newsReply({}));
        m_detect->setDefaultReplyFor("/detect/getDetect", emptyHistoryReply());
        // Points the app at the peers; cleanup sets both addresses back to empty.
        ServerConfig::setAccountServer(m_account->baseUrl());
        ServerConfig::setDetectServer(m_detect->baseUrl());
    }

    // Asks the table for the cell at that index path. Tests cast the result to the expected cell
    // type and check it.
    static TableViewCell *cell(MainPageTableViewController *home, int section, int row)
    {
        return home->tableView()->cellForRowAtIndexPath({section, row});
    }

private Q_SLOTS:
    // Runs once before all tests.
    void initTestCase()
    {
        // Disabling animations lets navigation and HUD changes be checked right after the calls
        // that make them.
        UIAnimations::setEnabled(false);
        // Registers the app's scenes first. The settings stub is added only when that scene is not
        // already registered, so "现在就去" has something to open.
        AppScenes::registerAll();
        if (!StoryboardRegistry::contains("Others", "PersonalSettingTableViewController"))
            StoryboardRegistry::registerScene("Others", "PersonalSettingTableViewController",
                                              [] { return new SettingsStub; });
    }
    // Runs before each test: a new home directory with the seed database, a fresh shared user, the
    // profile-alert flag cleared, the in-memory image cache emptied so banners load again, and the
    // network reported as WiFi.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        // The alert is shown once per run; without this reset, the first test that raised it would
        // silence it for every later test.
        MainPageTableViewController::resetProfileAlertForTesting();
        ImageLoader::sharedLoader()->clearMemory();
        // Tests that need another status set it before or after showHome; WiFi is the baseline.
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
    }
    void cleanup()
    {
        // Requests still on their way (a banner list the test did not wait for) are
        // answered while the page and the servers are still here: torn down first, they
        // would fail and put their error alert over the next test's page.
        RequestsInFlight::waitUntilAnswered();
        // Any alert left open is dismissed with its first button before the window goes, so none
        // carries over to the next test.
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        // The window goes before the peers, and deferred deletes are flushed so pages scheduled
        // for deletion are gone while the servers still exist.
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The peers go only after the page; the configured addresses are cleared after that.
        m_account.reset();
        m_detect.reset();
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
        // Puts the HTTP timeout back to 0 for the next test.
        HttpClient::setDefaultTimeout(0);
        UserInfoModel::resetSharedInstanceForTesting();
        // The home directory goes last, after the shared user has been reset.
        m_home.reset();
    }

    // Without a sign-in, section 0 holds only the banner row and section 1 holds the news. The
    // banner list ends up both on the page and in KXCacheManager.
    void signedOutShowsBannerAndNewsOnly()
    {
        scriptServers();
        m_account->setDefaultReplyFor("/index/IndexV1",
                                      bannerReply({"http://127.0.0.1:1/a.png", "http://127.0.0.1:1/b.png"}));
        m_detect->setDefaultReplyFor("/news/getNews", newsReply({9, 8}));
        MainPageTableViewController *home = showHome();
        QCOMPARE(home->title(), QStringLiteral("首页"));
        // QTRY waits for the news reply; two ids give two rows.
        QTRY_COMPARE(home->tableView()->numberOfRowsInSection(1), 2);
        QTRY_COMPARE(home->bannerImageArray().size(), 2);
        QCOMPARE(home->tableView()->numberOfRowsInSection(0), 1);
        // value_or turns a missing cache entry into an empty list, which would then fail against
        // the two shown addresses.
        QCOMPARE(KXCacheManager::getTopBannerImage().value_or(QStringList()), home->bannerImageArray());
        auto *banner = qobject_cast<ADBannerTableViewCell *>(cell(home, 0, 0));
        QVERIFY(banner);
        QVERIFY(banner->bannerScrollView()->showsRemoteImages());
        QCOMPARE(banner->bannerScrollView()->numberOfItems(), 2);
        QCOMPARE(banner->bannerScrollView()->pageControlAlignment(), BannerView::PageControlAlignmentRight);
        QCOMPARE(banner->bannerScrollView()->pageControlStyle(), BannerView::PageControlStyleAnimated);
        // Row heights.
        QCOMPARE(home->tableView()->rectForRowAtIndexPath({0, 0}).height(), 200);
        QCOMPARE(home->tableView()->rectForRowAtIndexPath({1, 0}).height(), 120);
        // No profile fetch and no history sync without a sign-in.
        QCOMPARE(requestsTo(*m_account, "/index/FindHomeItem"), 0);
        QCOMPARE(requestsTo(*m_detect, "/detect/getDetect"), 0);
        // A sign-in announcement without a token does nothing either.
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
        QTest::qWait(50);
        QCOMPARE(requestsTo(*m_account, "/index/FindHomeItem"), 0);
        // A news row opens its article.
        QTest::mouseClick(cell(home, 1, 1), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        auto *article = qobject_cast<InformationDetailViewController *>(m_nav->topViewController());
        QVERIFY(article);
        QCOMPARE(article->articleID(), qint64(8));
    }

    // With ten cached articles and a news request that never answers, the page shows the five
    // highest IDs from the cache, 10 down to 6. The request is anchored at the newest cached ID,
    // 10.
    void tenCachedArticlesShowFiveAndAskForNewer()
    {
        cacheNews({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        scriptServers();
        // neverAnswer keeps the server out of it, so the rows checked right after showHome come
        // from the cache alone.
        m_detect->setDefaultReplyFor("/news/getNews", Reply::neverAnswer());
        MainPageTableViewController *home = showHome();
        QCOMPARE(idsOf(home->newsDataArray()), (QList<qint64> {10, 9, 8, 7, 6}));
        QCOMPARE(home->tableView()->numberOfRowsInSection(1), 5);
        // Waits until exactly one news request has arrived before reading its query.
        QTRY_COMPARE(requestsTo(*m_detect, "/news/getNews"), 1);
        const ScriptedHttpPeer::Request r = m_detect->requests().first();
        // The query carries classid 101, classid1 0, the anchor in id, and d 0.
        QCOMPARE(query(r, "classid"), QStringLiteral("101"));
        QCOMPARE(query(r, "classid1"), QStringLiteral("0"));
        QCOMPARE(query(r, "id"), QStringLiteral("10"));
        QCOMPARE(query(r, "d"), QStringLiteral("0"));
    }

    // Two rows of cache state meet the same eight-article reply. The anchor is the highest cached
    // ID, or "0" with none cached. In "three cached", 8 new plus 3 cached makes 11, and the stored
    // list expected is ten, with ID 1 gone.
    void replyOfEightKeepsFiveAndCachesAll_data()
    {
        QTest::addColumn<QList<qint64>>("cached");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<QList<qint64>>("stored");
        QTest::newRow("empty cache") << QList<qint64> {} << "0" << QList<qint64> {28, 27, 26, 25, 24}
                                     << QList<qint64> {28, 27, 26, 25, 24, 23, 22, 21};
        QTest::newRow("three cached") << QList<qint64> {3, 2, 1} << "3" << QList<qint64> {28, 27, 26, 25, 24}
                                      << QList<qint64> {28, 27, 26, 25, 24, 23, 22, 21, 3, 2};
    }
    // Rows are shown from the reply's first five, whatever was cached before.
    void replyOfEightKeepsFiveAndCachesAll()
    {
        QFETCH(QList<qint64>, cached);
        QFETCH(QString, anchor);
        QFETCH(QList<qint64>, shown);
        QFETCH(QList<qint64>, stored);
        cacheNews(cached);
        scriptServers();
        m_detect->setDefaultReplyFor("/news/getNews", newsReply({28, 27, 26, 25, 24, 23, 22, 21}));
        MainPageTableViewController *home = showHome();
        QTRY_COMPARE(idsOf(home->newsDataArray()), shown);
        // The first request's id parameter must match the row's anchor.
        QCOMPARE(query(m_detect->requests().first(), "id"), anchor);
        QCOMPARE(idsOf(KXDBManager::getInformationListWithTypeID(0)), stored);
        // The first news cell is expected to hold the reply's first article, 28.
        auto *first = qobject_cast<SummaryTableViewCell *>(cell(home, 1, 0));
        QVERIFY(first);
        QCOMPARE(first->cellModel().ID, qint64(28));
    }

    // A failed news request alerts only when the network is not reachable (NotReachable or
    // NotDetermined) and nothing is cached. Reachable, or with cached news, it stays quiet; with a
    // cache the two cached rows stay.
    void newsFailureAlertsOnlyWithoutNetworkAndNews_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("cached");
        QTest::addColumn<bool>("alert");
        QTest::newRow("offline, nothing cached") << int(Reachability::NotReachable) << false << true;
        QTest::newRow("not determined, nothing cached") << int(Reachability::NotDetermined) << false << true;
        QTest::newRow("reachable, nothing cached") << int(Reachability::ReachableViaWiFi) << false << false;
        QTest::newRow("offline, news cached") << int(Reachability::NotReachable) << true << false;
    }
    void newsFailureAlertsOnlyWithoutNetworkAndNews()
    {
        QFETCH(int, status);
        QFETCH(bool, cached);
        QFETCH(bool, alert);
        if (cached)
            cacheNews({4, 3});
        scriptServers();
        // A 502 with an HTML body makes every row's news request fail.
        m_detect->setDefaultReplyFor("/news/getNews", Reply::make(502, "text/html", "bad gateway"));
        // Set before showHome, so the page sees this status from its first request.
        Reachability::sharedInstance()->setStatus(status);
        MainPageTableViewController *home = showHome();
        QTRY_COMPARE(requestsTo(*m_detect, "/news/getNews"), 1);
        // The alert count is read only after the failed reply has been handled, not while it is
        // still on its way.
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        const QList<AlertView *> alerts = AlertView::visibleAlerts();
        QCOMPARE(alerts.size(), alert ? 1 : 0);
        if (alert) {
            QCOMPARE(alerts.first()->title(), QStringLiteral("错误"));
            QCOMPARE(alerts.first()->message(), QStringLiteral("无网络访问"));
        }
        // A failed reply leaves what was cached: 2 rows with {4, 3}, otherwise none.
        QCOMPARE(home->newsDataArray().size(), cached ? 2 : 0);
    }

    // Offline with no news, the page alerts. Regaining the network while there are still no news
    // asks once more; losing it shows a bottom notice; regaining it with news shown asks nothing.
    void regainedNetworkReloadsNewsOnlyWhenThereAreNone()
    {
        scriptServers();
        m_detect->setDefaultReplyFor("/news/getNews", Reply::make(502, "text/html", "bad gateway"));
        Reachability::sharedInstance()->setStatus(Reachability::NotReachable);
        MainPageTableViewController *home = showHome();
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
        // The count after the first round is kept, so the check below expects exactly one more
        // request, however many the first round made.
        const int asked = requestsTo(*m_detect, "/news/getNews");
        m_detect->setDefaultReplyFor("/news/getNews", newsReply({7, 6}));
        // The status change alone must trigger the reload; no other call is made here.
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWWAN);
        QTRY_COMPARE(home->newsDataArray().size(), 2);
        QCOMPARE(requestsTo(*m_detect, "/news/getNews"), asked + 1);

        // Lost: the notice at the bottom for 2 s; regained with news: nothing loads.
        Reachability::sharedInstance()->setStatus(Reachability::NotReachable);
        // The lost-connection notice is a text-mode HUD on the page.
        ProgressHUD *hud = ProgressHUD::HUDForView(home);
        QVERIFY(hud);
        QCOMPARE(hud->labelText(), QStringLiteral("网络连接丢失"));
        QCOMPARE(hud->mode(), ProgressHUD::Text);
        // Its y offset of at least kMaxOffset places it at the bottom of the page.
        QVERIFY(hud->yOffset() >= ProgressHUD::kMaxOffset);
        // QTRY waits for the HUD to hide by itself.
        QTRY_VERIFY(!ProgressHUD::HUDForView(home));
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
        // Gives the page time to react to the regained network, so the unchanged count shows it
        // made no request.
        QTest::qWait(50);
        QCOMPARE(requestsTo(*m_detect, "/news/getNews"), asked + 1);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    // The cache starts with c1 and c2 in every row. An empty or absent top list keeps the cache,
    // and so do refusals, which alert with the server's text. "*" marks a transport error whose
    // text is not fixed and must only be non-empty.
    void bannerReplies_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("alert");
        const QStringList cached = {"http://127.0.0.1:1/c1.png", "http://127.0.0.1:1/c2.png"};
        QTest::newRow("new top list") << bannerReply({"http://127.0.0.1:1/n.png"})
                                      << QStringList {"http://127.0.0.1:1/n.png"} << QString();
        QTest::newRow("empty top list keeps the cache") << bannerReply({}) << cached << QString();
        QTest::newRow("no top list keeps the cache")
            << accountReply(true, "ok", QJsonObject {{"LtAdvert", QJsonArray()}}) << cached << QString();
        QTest::newRow("refused: the server's text")
            << accountReply(false, QStringLiteral("广告获取失败")) << cached << QStringLiteral("广告获取失败");
        QTest::newRow("garbage: the transport's text")
            << Reply::make(200, "text/html", "<html>") << cached << QStringLiteral("*");
    }
    void bannerReplies()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, shown);
        QFETCH(QString, alert);
        // Cached before the page shows, so the cell can be checked at once, before the banner
        // reply comes back.
        KXCacheManager::setTopBannerImage({"http://127.0.0.1:1/c1.png", "http://127.0.0.1:1/c2.png"});
        scriptServers();
        m_account->setDefaultReplyFor("/index/IndexV1", reply);
        MainPageTableViewController *home = showHome();
        // The cached addresses at once.
        auto *banner = qobject_cast<ADBannerTableViewCell *>(cell(home, 0, 0));
        QCOMPARE(banner->bannerScrollView()->imageURLStringsGroup(),
                 QStringList({"http://127.0.0.1:1/c1.png", "http://127.0.0.1:1/c2.png"}));
        // The reply is handled before page, cache and cell are compared.
        QTRY_COMPARE(requestsTo(*m_account, "/index/IndexV1"), 1);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(home->bannerImageArray(), shown);
        // The cache must match what is shown: overwritten with a new list, untouched otherwise.
        QCOMPARE(KXCacheManager::getTopBannerImage().value_or(QStringList()), shown);
        // The cell is fetched again rather than reused, so the check reads the cell the table
        // holds after the reply.
        banner = qobject_cast<ADBannerTableViewCell *>(cell(home, 0, 0));
        QCOMPARE(banner->bannerScrollView()->imageURLStringsGroup(), shown);
        const QList<AlertView *> alerts = AlertView::visibleAlerts();
        QCOMPARE(alerts.size(), alert.isEmpty() ? 0 : 1);
        if (!alert.isEmpty()) {
            QCOMPARE(alerts.first()->title(), QStringLiteral("错误"));
            if (alert != QStringLiteral("*"))
                QCOMPARE(alerts.first()->message(), alert);
            else
                QVERIFY(!alerts.first()->message().isEmpty());
        }
    }

    // A list of texts switches the banner to remote addresses. A list that also holds an image
    // shows local pictures, both items, and the text among them too. An empty list shows no remote
    // images and zero items.
    void bannerCellTakesTextsAsAddressesAndAnythingElseAsLocalPictures()
    {
        // The cell is used on its own here, with no page or server.
        ADBannerTableViewCell cell;
        cell.resize(375, 200);
        BannerView *banner = cell.bannerScrollView();
        cell.setBannerImages({QStringLiteral("http://127.0.0.1:1/a.png")});
        QVERIFY(banner->showsRemoteImages());
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        cell.setBannerImages({red, QStringLiteral("logo")});
        QVERIFY(!banner->showsRemoteImages());
        QCOMPARE(banner->numberOfItems(), 2);
        cell.setBannerImages({});
        QVERIFY(!banner->showsRemoteImages());
        QCOMPARE(banner->numberOfItems(), 0);
        // Titles go through to the banner's titlesGroup unchanged.
        cell.setBannerTitles({QStringLiteral("标题")});
        QCOMPARE(banner->titlesGroup(), QStringList {QStringLiteral("标题")});
    }

    // A banner picture of the phone's shape (750 x 400, two lines of text inside a red
    // frame) in windows from the smallest to a wide one: the whole frame shows, in the
    // picture's own shape, inside the row of 200 that it was laid out for, so neither
    // line is cut and the picture is not blown up past the row.
    void bannerPictureShowsWholeAtEveryWidth_data()
    {
        // Expected frame width is min(width, 375). At 375 and above the 750 x 400 picture fills
        // 375 x 200 (375 * 400 / 750 = 200), the row's height. At 320 it is 320 wide and 320 * 400
        // / 750 = 170 high.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("pictureWidth");
        QTest::newRow("320") << 320 << 320;
        QTest::newRow("375, the phone: the whole row") << 375 << 375;
        QTest::newRow("700") << 700 << 375;
        QTest::newRow("1000") << 1000 << 375;
    }
    void bannerPictureShowsWholeAtEveryWidth()
    {
        QFETCH(int, width);
        QFETCH(int, pictureWidth);
        // The 12-px pen is centred on a rect inset by 6, so the red covers 0..12 and 738..750
        // across, and 0..12 and 388..400 down: the frame marks the picture's outer edge exactly.
        QImage picture(750, 400, QImage::Format_RGB32);
        picture.fill(QColor(0x21, 0x94, 0xd3));
        {
            QPainter p(&picture);
            p.setPen(QPen(Qt::red, 12));
            p.drawRect(QRect(6, 6, 738, 388));
            QFont font;
            font.setPixelSize(46);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRect(40, 0, 670, 220), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("居家尿检 轻松掌握健康"));
            font.setPixelSize(28);
            p.setFont(font);
            p.drawText(QRect(40, 236, 670, 50), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("十二项指标 拍照即得结果"));
        }
        // Encodes the picture to PNG bytes, which the account peer serves as the banner's image.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&buffer, "PNG"));
        scriptServers();
        m_account->setDefaultReplyFor("/banner.png", Reply::make(200, "image/png", png));
        // The banner address points at the same peer, so the loader fetches the real picture.
        m_account->setDefaultReplyFor("/index/IndexV1", bannerReply({m_account->baseUrl() + "/banner.png"}));
        MainPageTableViewController *home = showHome();
        // The window is resized after showHome; QTRY waits for the table to follow.
        m_window->resize(width, 667);
        QTRY_COMPARE(home->tableView()->width(), width);
        QTRY_VERIFY(home->bannerImageArray().size() == 1);
        auto *row = qobject_cast<ADBannerTableViewCell *>(cell(home, 0, 0));
        QVERIFY(row);
        // Waits until the first image view shows the loaded picture rather than its placeholder,
        // so the grab below sees it.
        QTRY_VERIFY(row->bannerScrollView()->imageViewAtIndex(0)
                    && !row->bannerScrollView()->imageViewAtIndex(0)->isShowingPlaceholder());
        BannerView *banner = row->bannerScrollView();
        // The banner keeps the row's height within 2 px and the window's full width.
        QVERIFY(banner->height() <= 200 && banner->height() >= 198);
        QCOMPARE(banner->width(), width);

        // Where the frame's red shows in what the user sees.
        const QImage shown = banner->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The union of all red pixels is the bounding box of the frame as drawn.
        QRect frame;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    frame |= QRect(x, y, 1, 1);
            }
        QVERIFY(!frame.isEmpty());
        // On failure the message prints the frame's x, y, width and height.
        QVERIFY2(banner->rect().contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY2(qAbs(frame.width() - pictureWidth) <= 4, qPrintable(QString::number(frame.width())));
        // The height allows 4 px against the picture's own proportion, capped by the banner's
        // height: 170 at 320, 200 at 375.
        QVERIFY2(qAbs(frame.height() - std::min(banner->height(), pictureWidth * 400 / 750)) <= 4,
                 qPrintable(QString::number(frame.height())));
        // The frame must be centred across the window within 2 px.
        QVERIFY(qAbs(frame.center().x() - width / 2) <= 2);
    }

    // Signed in without a detection, section 0 holds four rows: banner, advice (118), score ring
    // (110) and next check (110). The advice is red, the ring shows its hint, and the next check
    // asks for one check now.
    void signedInWithoutDetection()
    {
        signIn(QStringLiteral("T-1"), 7);
        scriptServers();
        MainPageTableViewController *home = showHome();
        QCOMPARE(home->tableView()->numberOfRowsInSection(0), 4);
        QCOMPARE(home->tableView()->rectForRowAtIndexPath({0, 1}).height(), 118);
        QCOMPARE(home->tableView()->rectForRowAtIndexPath({0, 2}).height(), 110);
        QCOMPARE(home->tableView()->rectForRowAtIndexPath({0, 3}).height(), 110);
        QVERIFY(!home->lastResult());
        auto *advice = qobject_cast<PredictionTableViewCell *>(cell(home, 0, 1));
        QCOMPARE(advice->predictionTextLabel()->text(), QStringLiteral("建议您立刻进行检查"));
        QCOMPARE(advice->predictionTextLabel()->palette().color(QPalette::WindowText), KXColorHelper::systemRed());
        auto *ring = qobject_cast<HealthStatusTableViewCell *>(cell(home, 0, 2));
        QVERIFY(!ring->hintLabel()->isHidden());
        QVERIFY(ring->previousResultLabel()->isHidden());
        auto *next = qobject_cast<SuggestionTableViewCell *>(cell(home, 0, 3));
        QVERIFY(next->daysLabel()->text().isEmpty());
        QCOMPARE(next->timesLabel()->text(), QStringLiteral("1次"));
        QCOMPARE(next->dateLabel()->text(), QStringLiteral("建议您立即检查"));
        // Without a detection the advice row opens nothing.
        QTest::mouseClick(advice, Qt::LeftButton);
        QTest::qWait(30);
        QCOMPARE(m_nav->viewControllers().size(), 1);

        // The profile refresh copied the record (absent values cleared) and the sync ran.
        QTRY_COMPARE(UserInfoModel::sharedInstance()->realname, QStringLiteral("张三"));
        QCOMPARE(UserInfoModel::sharedInstance()->memberID, qint64(5));
        QCOMPARE(UserInfoModel::sharedInstance()->birthday, QStringLiteral("1990-01-02"));
        QCOMPARE(UserInfoModel::sharedInstance()->registday, QStringLiteral("2020-03-04"));
        // The history sync follows the profile fetch, once.
        QTRY_COMPARE(requestsTo(*m_detect, "/detect/getDetect"), 1);

        // A newly stored detection shows at its announcement.
        QVERIFY(DetectionFixtures::store(DetectionFixtures::record(7, QStringLiteral("Q-NEW-0000000000001"),
                                                                   QStringLiteral("2026-07-01 10:00:00"),
                                                                   DetectionFixtures::normalStandards())));
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kNewDetectResultNotification);
        QVERIFY(home->lastResult());
        advice = qobject_cast<PredictionTableViewCell *>(cell(home, 0, 1));
        QCOMPARE(advice->predictionTextLabel()->text(), QStringLiteral("恭喜您身体状况良好"));
        // The score-ring and next-check rows open nothing; the advice row the detection.
        QTest::mouseClick(cell(home, 0, 2), Qt::LeftButton);
        QTest::mouseClick(cell(home, 0, 3), Qt::LeftButton);
        QTest::qWait(30);
        QCOMPARE(m_nav->viewControllers().size(), 1);
        QTest::mouseClick(advice, Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        auto *details = qobject_cast<ResultDetailsViewController *>(m_nav->topViewController());
        QVERIFY(details);
        // The details page gets the same result the home page holds.
        QCOMPARE(details->resultInfo(), home->lastResult());
        m_nav->popToRootViewController(false);

        // Signing out takes the result rows away.
        UserInfoModel::reset();
        QTRY_COMPARE(home->tableView()->numberOfRowsInSection(0), 1);
    }

    // The wheel takes the list to its last news row and leaves it there, also when it
    // turns over the banner, which turns no picture for it.
    void wheelRestsAtTheEndOfTheList()
    {
        // Signed in, so the result rows plus five news rows give the list enough height to scroll.
        signIn(QStringLiteral("T-1"), 7);
        scriptServers();
        m_detect->setDefaultReplyFor("/news/getNews", newsReply({9, 8, 7, 6, 5}));
        MainPageTableViewController *home = showHome();
        QTRY_COMPARE(home->tableView()->numberOfRowsInSection(1), 5);
        TableView *table = home->tableView();
        QScrollBar *bar = table->verticalScrollBar();
        // One notch at y = 100 turns over the banner row, which is 200 high, and must still move
        // the list.
        Scrolling::turn(table->viewport(), QPoint(table->viewport()->width() / 2, 100), QPoint(0, -Scrolling::kNotch),
                        1000);
        QVERIFY(bar->value() > 0);
        // Forty notches are more than the list needs, so the bar must rest at its maximum.
        Scrolling::spin(table->viewport(), 40, 2000);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // An empty answer from beyondItsEnd is the expected result for a list that stopped at its
        // end.
        QCOMPARE(Scrolling::beyondItsEnd(table), QString());
    }

    // Each profile fetch is announced once, with no object attached; a sign-in announcement
    // fetches again.
    void profileUpdateIsAnnounced()
    {
        signIn(QStringLiteral("T-2"), 7);
        scriptServers();
        int updates = 0;
        QObject observer;
        // The observer's lifetime is the local QObject's, so the callback cannot outlive this
        // test.
        NotificationCenter::defaultCenter()->addObserver(&observer, AppKeys::kUserInfoUpdateNotification,
                                                         [&updates](const Notification &n) {
                                                             QVERIFY(!n.object);
                                                             ++updates;
                                                         });
        showHome();
        // The page's first fetch yields the first announcement.
        QTRY_COMPARE(updates, 1);
        // A completed sign-in refreshes the profile again.
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
        QTRY_COMPARE(updates, 2);
        // Two announcements match two fetches of the profile.
        QCOMPARE(requestsTo(*m_account, "/index/FindHomeItem"), 2);
    }

    // A refused profile alerts once per run. The sync still runs, "现在就去" opens the settings, and a
    // later fetch, even from a second page, raises no alert.
    void incompleteProfileAlertOncePerRun()
    {
        signIn(QStringLiteral("T-3"), 7);
        scriptServers();
        m_account->setDefaultReplyFor("/index/FindHomeItem", noProfileReply());
        MainPageTableViewController *home = showHome();
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView *alert = AlertView::visibleAlerts().first();
        QCOMPARE(alert->title(), QStringLiteral("注意"));
        QCOMPARE(alert->message(), QStringLiteral("您当前的用户资料尚不完整，请及时补充"));
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("稍后再说"));
        QCOMPARE(alert->buttonTitleAtIndex(1), QStringLiteral("现在就去"));
        // Without a profile the sync still runs.
        QTRY_COMPARE(requestsTo(*m_detect, "/detect/getDetect"), 1);
        // The static flag records that the alert was shown.
        QVERIFY(MainPageTableViewController::profileAlertShown());
        // "现在就去" opens the profile settings.
        alert->clickButtonAtIndex(1);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        // The pushed page is not the home page; the registered settings scene is what opens.
        QVERIFY(m_nav->topViewController() != home);
        m_nav->popToRootViewController(false);

        // A second fetch in the same run (a sign-in), even from another home page: no alert.
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
        QTRY_COMPARE(requestsTo(*m_account, "/index/FindHomeItem"), 2);
        QTRY_COMPARE(requestsTo(*m_detect, "/detect/getDetect"), 2);
        // The second page is never shown; loading its view is enough to start its own sync, the
        // third.
        auto *second = new MainPageTableViewController;
        second->loadViewIfNeeded();
        QTRY_COMPARE(requestsTo(*m_detect, "/detect/getDetect"), 3);
        QTest::qWait(50);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // Never handed to a window or navigation controller, so it is deleted here.
        delete second;
    }

    // A page out of sight (a sign-in made on another tab) keeps the alert until it comes
    // on screen, and drops it when the profile was completed meanwhile or the account it
    // was raised for signed out and another one signed in (whose profile has not come).
    void incompleteProfileAlertWaitsForThePage_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("shown");
        QTest::newRow("still incomplete") << "nothing" << true;
        QTest::newRow("completed meanwhile") << "profile completed" << false;
        QTest::newRow("another account") << "account changed" << false;
    }
    // Only the first dialog is dismissed; the flag is then cleared so the covered page may raise
    // the alert again.
    void incompleteProfileAlertWaitsForThePage()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, shown);
        MainPageTableViewController::resetProfileAlertForTesting();
        signIn(QStringLiteral("T-5"), 7);
        scriptServers();
        m_account->setDefaultReplyFor("/index/FindHomeItem", noProfileReply());
        MainPageTableViewController *home = showHome();
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView::visibleAlerts().first()->clickButtonAtIndex(0);
        MainPageTableViewController::resetProfileAlertForTesting();

        // Another screen covers the page while a sign-in brings no profile.
        m_nav->pushViewController(new SettingsStub, false);
        QVERIFY(!home->isOnScreen());
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
        QTRY_COMPARE(requestsTo(*m_detect, "/detect/getDetect"), 2);
        QTest::qWait(50);
        // No alert while the page is hidden, and the flag stays false.
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(!MainPageTableViewController::profileAlertShown());

        // Gender and birthday are filled in memory, without another fetch.
        if (meanwhile == QLatin1String("profile completed")) {
            UserInfoModel::sharedInstance()->gender = 2;
            UserInfoModel::sharedInstance()->birthday = QStringLiteral("1990-01-15");
        } else if (meanwhile == QLatin1String("account changed")) {
            // Signs out, clears the stored table and signs in as account 8.
            UserInfoModel::reset();
            UserInfoModel::clearTable();
            signIn(QStringLiteral("T-6"), 8);
        }
        // Back on screen, the held alert shows only in the "still incomplete" row.
        m_nav->popToRootViewController(false);
        QVERIFY(home->isOnScreen());
        QCOMPARE(AlertView::visibleAlerts().size(), shown ? 1 : 0);
        QCOMPARE(MainPageTableViewController::profileAlertShown(), shown);
    }

    // The stored sign-in goes only when the server says the session has ended; an
    // answer that says nothing about the session keeps it (the next start is signed in).
    void storedSignInGoesOnlyWhenTheSessionEnded_data()
    {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no connection") << Reply::close() << true;
        QTest::newRow("server error") << Reply::make(503, "text/html", "busy") << true;
        QTest::newRow("unreadable") << Reply::make(200, "text/html", "<html>") << true;
        QTest::newRow("server busy") << accountReply(false, QStringLiteral("服务器繁忙，请稍后再试")) << true;
        QTest::newRow("garbled return code") << Reply::json(R"({"return_code":"Sucess","return_msg":"ok"})") << true;
        QTest::newRow("return code a number") << Reply::json(R"({"return_code":0,"return_msg":"ok"})") << true;
        QTest::newRow("session text under a garbled code")
            << Reply::json(R"({"return_code":"FAIL","return_msg":"登录已失效，请重新登录"})") << true;
        QTest::newRow("session ended") << accountReply(false, QStringLiteral("登录已失效，请重新登录")) << false;
    }
    // The stored row must survive unless the server said the session ended; the shared user keeps
    // its token either way.
    void storedSignInGoesOnlyWhenTheSessionEnded()
    {
        QFETCH(Reply, reply);
        QFETCH(bool, kept);
        signIn(QStringLiteral("T-4"), 7);
        scriptServers();
        m_account->setDefaultReplyFor("/index/FindHomeItem", reply);
        // The page comes up without waiting for its profile request: when it is on
        // screen with its rows, the request is still on its way.
        auto *home = new MainPageTableViewController;
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_nav = new NavigationController(home);
        m_window->setRootViewController(m_nav);
        m_window->show();
        QVERIFY(home->isViewLoaded());
        QCOMPARE(home->tableView()->numberOfRowsInSection(0), 4);
        // Posted events are flushed so the requests start, and at least one is then counted in
        // flight.
        QCoreApplication::sendPostedEvents(); // the requests go out from the event loop
        QVERIFY(RequestsInFlight::count() >= 1);
        // The stored sign-in is present before any answer has come back.
        QVERIFY(UserInfoModel::findByPK(1));
        // The request answered, and the page has acted on it.
        QTRY_VERIFY(requestsTo(*m_account, "/index/FindHomeItem") >= 1);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        // After the answer the row exists exactly when the row says it is kept.
        QCOMPARE(UserInfoModel::findByPK(1) != nullptr, kept);
        // The user in memory keeps the sign-in either way; no sync ran.
        QCOMPARE(UserInfoModel::sharedInstance()->token, QStringLiteral("T-4"));
        // No row ends in a successful profile fetch, so no history sync starts.
        QCOMPARE(requestsTo(*m_detect, "/detect/getDetect"), 0);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // The memory bound applies only where the resident size can be measured.
        if (Responsiveness::memoryMeasured())
            QVERIFY(Responsiveness::residentMegabytes() < kMemoryBoundMb);
    }

    // The StandinServer refuses this token, so the stored sign-in is dropped. With nothing
    // listening at the account address, it stays.
    void standinSignInKeptWhenItIsDownDroppedWhenItRefusesTheToken()
    {
        StandinServer server;
        // The test stops with the server's error text when it did not start.
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        ServerConfig::setDetectServer(server.detectBase());
        // The stand-in is the account server, but this token is none of its sessions.
        ServerConfig::setAccountServer(server.accountBase());
        signIn(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), 1);
        showHome();
        // QTRY waits for the refusal to remove the stored row.
        QTRY_VERIFY(!UserInfoModel::findByPK(1));
        // The first page goes before the second round starts.
        m_window.reset();

        // Down: the stored sign-in stays.
        signIn(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), 1);
        // nobody lives to the end of the test, so the account address refuses connections for all
        // of the second round.
        const NobodyListens nobody;
        ServerConfig::setAccountServer(nobody.baseUrl());
        showHome();
        // 300 ms gives the failed connection time to be handled before the row is checked.
        QTest::qWait(300);
        QVERIFY(UserInfoModel::findByPK(1));
    }

    // A signed-in account served by the StandinServer: the profile arrives, four server detections
    // are copied with the newest shown, and then come five news rows, three banners and ten stored
    // articles.
    void demoAccountFromTheStandin()
    {
        DetectionFixtures::SignedInStandin standin;
        // A null errorString means the account was set up; otherwise its text is the failure
        // message.
        QVERIFY2(standin.errorString().isNull(), qPrintable(standin.errorString()));
        // Saves the shared user so the page starts signed in.
        UserInfoModel::sharedInstance()->saveOrUpdate();
        MainPageTableViewController *home = showHome();
        // The profile, then the four server detections copied, the newest shown.
        QTRY_VERIFY(home->lastResult());
        // The four detections are stored under the signed-in user's ID.
        QCOMPARE(DetectionFixtures::storedQRCodes(UserInfoModel::sharedInstance()->ID).size(), 4);
        QVERIFY(!UserInfoModel::sharedInstance()->realname.isEmpty());
        auto *advice = qobject_cast<PredictionTableViewCell *>(cell(home, 0, 1));
        QCOMPARE(advice->predictionTextLabel()->text(), QStringLiteral("恭喜您身体状况良好"));
        QTRY_COMPARE(home->newsDataArray().size(), 5);
        QTRY_COMPARE(home->bannerImageArray().size(), 3);
        QCOMPARE(KXDBManager::getInformationListWithTypeID(0).size(), 10);
    }
};

// Runs every private slot of TestMainPage as a test, with init before and cleanup after each.
QTEST_MAIN(TestMainPage)
#include "tst_mainpage.moc"
