// The information screen and the knowledge lists against the stand-in server and
// scripted replies: cached rows at once, head loads on every return to a page and on
// pull-down, end loads by "id"/"d" paging, the News cache in the database, and the
// article page opened from a row.
#include "app/AppScenes.h"
#include "home/InformationDetailViewController.h"
#include "home/InformationViewController.h"
#include "home/MedicalKnowledgeTableViewController.h"
#include "home/SummaryTableViewCell.h"
#include "platform/HttpClient.h"
#include "platform/ImageLoader.h"
#include "platform/Reachability.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PagerViewController.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "store/KXDBManager.h"
#include "support/NobodyListens.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/Scrolling.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>
#include <memory>

namespace {
// Reduces articles to their ID fields in list order, so a whole list and its order can be checked
// with one QCOMPARE.
QList<qint64> idsOf(const QList<BriefInformationModel> &list)
{
    QList<qint64> ids;
    for (const BriefInformationModel &m : list)
        ids.append(m.ID);
    return ids;
}

// Seeds the database list for this type before a screen is shown, one article per id in the given
// order, each titled from its id so rows can be told apart. Tests use it to get rows that appear
// at once, before any reply arrives.
void cache(qint64 type, const QList<qint64> &ids)
{
    BriefInformationList list;
    for (qint64 id : ids) {
        BriefInformationModel m;
        m.ID = id;
        m.title = QStringLiteral("缓存文章%1").arg(id);
        m.content = QStringLiteral("摘要");
        list.newsList.append(m);
    }
    // Later checks read this list back with getInformationListWithTypeID to see what a load wrote
    // to it.
    KXDBManager::updateInformationListWithList(list, type);
}

// A "/news/getNews" reply with these article ids.
ScriptedHttpPeer::Reply newsReply(const QList<qint64> &ids)
{
    // Each article has an id, title, summary, date and an image URL on port 1 of the loopback
    // address; the head-and-end test expects such a cell to show its placeholder.
    QJsonArray list;
    for (qint64 id : ids)
        list.append(QJsonObject {{"id", id},
                                 {"title", QStringLiteral("文章%1").arg(id)},
                                 {"content", QStringLiteral("摘要%1").arg(id)},
                                 {"publish_date", "2026-07-01"},
                                 {"img_url", "http://127.0.0.1:1/none.png"}});
    // Articles go under "news.list" inside "result", with "code" as the string "200". An empty ids
    // list gives an empty array, which tests use to mean nothing newer and nothing older.
    const QJsonObject body {{"code", "200"}, {"message", "ok"}, {"result", QJsonObject {{"news.list", list}}}};
    return ScriptedHttpPeer::Reply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A "/news/getNews" reply of articles whose ids are these JSON values (text that is
// not a number reads as 0).
ScriptedHttpPeer::Reply newsReplyWithIDs(const QJsonArray &ids)
{
    // Titles are numbered by position rather than by id, because an id here may be a string as
    // well as a number; each id value is passed on exactly as given.
    QJsonArray list;
    for (int i = 0; i < ids.size(); ++i)
        list.append(QJsonObject {{"id", ids.at(i)},
                                 {"title", QStringLiteral("文章%1").arg(i)},
                                 {"content", QStringLiteral("摘要")},
                                 {"publish_date", "2026-07-01"},
                                 {"img_url", "http://127.0.0.1:1/none.png"}});
    const QJsonObject body {{"code", "200"}, {"message", "ok"}, {"result", QJsonObject {{"news.list", list}}}};
    return ScriptedHttpPeer::Reply::json(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A "/news/getNews" reply of one article with this summary.
QByteArray newsWithSummary(qint64 id, const QString &summary)
{
    // Returns bytes rather than a Reply, so the caller can check the encoded size against the
    // client's reply limit before enqueueing it.
    const QJsonObject article {{"id", id},
                               {"title", QStringLiteral("文章%1").arg(id)},
                               {"content", summary},
                               {"publish_date", "2026-07-01"},
                               {"img_url", "http://127.0.0.1:1/none.png"}};
    const QJsonObject body {{"code", "200"},
                            {"message", "ok"},
                            {"result", QJsonObject {{"news.list", QJsonArray {article}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Reads one query parameter of a recorded request as text, so the paging parameters "id" and "d"
// and the class ids are compared as strings.
QString query(const ScriptedHttpPeer::Request &r, const char *key)
{
    return r.queryItems().value(QString::fromLatin1(key)).toString();
}

// Gives the label of the progress overlay on this view, or an empty string when there is none.
// Tests use it to check the wording while the overlay is up.
QString hudText(QWidget *view)
{
    ProgressHUD *hud = ProgressHUD::HUDForView(view);
    return hud ? hud->labelText() : QString();
}

// The texts of the overlays and notices shown while it exists, each read as it
// goes (so a short notice is not missed).
class OverlaysSeen : public QObject
{
public:
    // Installed on the whole application, so it also sees overlays created after it. Qt drops the
    // filter when this object is destroyed, so recording ends with its scope.
    OverlaysSeen() { qApp->installEventFilter(this); }
    // Labels in the order their overlays were hidden; repeats are kept.
    QStringList texts;

protected:
    // Records the label when an overlay is hidden, while its text is still set, so a notice shown
    // only for a moment is still recorded. Returning false lets every event reach its target
    // unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            if (auto *hud = qobject_cast<ProgressHUD *>(watched))
                texts << hud->labelText();
        return false;
    }
};
} // namespace

// In each test, init gives a fresh home and seed database, showInformation builds a new window
// around the screen, and cleanup removes both. The navigation controller pointer is kept so later
// steps can see which list or article page was pushed.
class TestInformation : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Replaced by each call to showInformation and reset first in cleanup, so the screen is gone
    // before the home and its database are.
    std::unique_ptr<Window> m_window;
    // Tests read the size of this controller's stack to see when a category list (2) or an article
    // (2 or 3) has been pushed.
    NavigationController *m_nav = nullptr;

    // Sets the start page before showing, builds a 375 by 667 window with the screen as the root
    // of a navigation controller, and waits until the screen is on screen. The screen returned
    // lives as long as m_window.
    InformationViewController *showInformation(int firstPage = 0)
    {
        auto *screen = new InformationViewController;
        // Set before the window is shown. endLoadOfAnEmptyListAsksForTheNewestPage relies on this:
        // its first recorded request is the one for page 2 (classid 103).
        screen->setCurrentIndex(firstPage);
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_nav = new NavigationController(screen);
        m_window->setRootViewController(m_nav);
        m_window->show();
        ScriptedHttpPeer::waitUntil([screen] { return screen->isOnScreen(); });
        return screen;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // With animations off, page turns and pushes complete without extra waits in the tests.
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }
    void init()
    {
        // Each test starts from the seed database. The image loader's memory is cleared so that an
        // image fetched by an earlier test cannot change a placeholder check.
        m_home = std::make_unique<TestHome>();
        m_home->installSeedDatabase();
        ImageLoader::sharedLoader()->clearMemory();
    }
    void cleanup()
    {
        m_window.reset();
        // Destroys the objects the closed window scheduled for deletion now, while the home they
        // may still use exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_home.reset();
        // Puts back the default timeout and an empty detect address, so one test's server never
        // serves the next test.
        HttpClient::setDefaultTimeout(0);
        ServerConfig::setDetectServer(QString());
    }

    // No cache, and a detect address where nothing listens. Each list page shows its loading
    // overlay, drops it when the request fails, and stays empty. The categories page sends nothing
    // and always lists three rows.
    void firstStartWithoutCacheOrNetwork()
    {
        const NobodyListens nobody;
        ServerConfig::setDetectServer(nobody.baseUrl());
        InformationViewController *screen = showInformation();
        QCOMPARE(screen->titleBar()->titles(),
                 (QStringList {QStringLiteral("热门资讯"), QStringLiteral("医学科普"), QStringLiteral("健康养生")}));
        // Checked right after showing, while the head load is still in flight.
        QCOMPARE(hudText(screen), QStringLiteral("正在获取资讯"));
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        QCOMPARE(screen->popularNewsTableView()->numberOfRowsInSection(0), 0);
        // Moving to page 2 starts that page's own head load, with the same overlay text.
        screen->moveToPage(2, false);
        QCOMPARE(hudText(screen), QStringLiteral("正在获取资讯"));
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        QCOMPARE(screen->healthKnowledgeTableView()->numberOfRowsInSection(0), 0);
        // The categories page loads nothing and lists its three rows.
        screen->moveToPage(1, false);
        QVERIFY(!ProgressHUD::HUDForView(screen));
        QCOMPARE(screen->medicalKnowledgeTableView()->numberOfRowsInSection(0), 3);
    }

    // Follows the paging rule. A head load sends the first row's id with d=0, and its rows go in
    // front and are cached. An end load sends the last row's id with d=1, and its rows are
    // appended but not cached. Example: a cache of 50,49,48 plus a head reply of 53,52,51 gives 53
    // to 48. An end reply of 47,46 then gives eight rows, while the database keeps six.
    void headAndEndLoadsPageThroughTheList()
    {
        cache(0, {50, 49, 48});
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.enqueue(newsReply({53, 52, 51}));
        InformationViewController *screen = showInformation();
        // The cached rows at once, then the head load from 50.
        QCOMPARE(idsOf(screen->popularData()).mid(0, 3), (QList<qint64> {50, 49, 48}));
        // Showing returns before the head load is sent, so the request count is polled.
        QTRY_COMPARE(peer.requests().size(), 1);
        const ScriptedHttpPeer::Request head = peer.requests().at(0);
        QCOMPARE(head.path, QStringLiteral("/news/getNews"));
        QCOMPARE(query(head, "classid"), QStringLiteral("101"));
        QCOMPARE(query(head, "classid1"), QStringLiteral("0"));
        QCOMPARE(query(head, "id"), QStringLiteral("50"));
        QCOMPARE(query(head, "d"), QStringLiteral("0"));
        // The reply's newer rows now sit before the cached ones, and the database holds all six in
        // the same order.
        QTRY_COMPARE(idsOf(screen->popularData()), (QList<qint64> {53, 52, 51, 50, 49, 48}));
        QCOMPARE(idsOf(KXDBManager::getInformationListWithTypeID(0)), (QList<qint64> {53, 52, 51, 50, 49, 48}));
        TableView *table = screen->popularNewsTableView();
        QCOMPARE(table->numberOfRowsInSection(0), 6);
        auto *first = qobject_cast<SummaryTableViewCell *>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(first);
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("文章53"));
        QCOMPARE(first->bodyLabel()->text(), QStringLiteral("摘要53"));
        // Checked as soon as the rows arrive; its image address is the port-1 URL from newsReply.
        QVERIFY(first->cellImageView()->isShowingPlaceholder());

        // Scrolling past the last row: older than 48, appended, not cached.
        peer.enqueue(newsReply({47, 46}));
        // Starting the footer directly does what scrolling past the last row would: it asks from
        // 48, the last id, with d=1.
        table->loadMoreFooter()->beginRefreshing();
        QTRY_COMPARE(peer.requests().size(), 2);
        QCOMPARE(query(peer.requests().at(1), "id"), QStringLiteral("48"));
        QCOMPARE(query(peer.requests().at(1), "d"), QStringLiteral("1"));
        QTRY_COMPARE(idsOf(screen->popularData()), (QList<qint64> {53, 52, 51, 50, 49, 48, 47, 46}));
        // The footer stops once the reply has been merged.
        QVERIFY(!table->loadMoreFooter()->isRefreshing());
        QCOMPARE(idsOf(KXDBManager::getInformationListWithTypeID(0)), (QList<qint64> {53, 52, 51, 50, 49, 48}));

        // Pulling down asks for newer ones than 53; a failure changes nothing.
        peer.enqueue(ScriptedHttpPeer::Reply::make(500, "text/html", "oops"));
        table->refreshHeader()->beginRefreshing();
        QTRY_COMPARE(peer.requests().size(), 3);
        QCOMPARE(query(peer.requests().at(2), "id"), QStringLiteral("53"));
        QTRY_VERIFY(!table->refreshHeader()->isRefreshing());
        QCOMPARE(screen->popularData().size(), 8);
    }

    // A summary of 14 MB (just within the largest JSON reply) shows as its first
    // lines, the last cut with an ellipsis: its label is handed only the characters
    // its lines can hold. A reply past the limit fails as a transport failure does.
    void hugeSummaryShowsItsFirstLines()
    {
        QString summary;
        // Repeats a mixed Chinese and ASCII phrase up to at least 11,200,000 characters. Once
        // encoded in the JSON reply, this must come to more than 14,000,000 bytes and still stay
        // under HttpClient::kMaxJsonReplyBytes, as checked below.
        while (summary.size() < 11'200'000)
            summary += QStringLiteral("很长的摘要 averyveryverylongword 1234567890 ");
        const QByteArray reply = newsWithSummary(7, summary);
        QVERIFY(reply.size() > 14'000'000 && reply.size() < HttpClient::kMaxJsonReplyBytes);
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.enqueue(ScriptedHttpPeer::Reply::json(reply));

        // Sampled before the screen exists, so the growth checked later covers parsing, the cell
        // and the repeated painting.
        const qint64 startMb = Responsiveness::residentMegabytes();
        InformationViewController *screen = showInformation();
        // A longer wait than QTRY's default, for parsing a reply of this size.
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(screen->popularData()), QList<qint64> {7}, 20000);
        TableView *table = screen->popularNewsTableView();
        auto *cell = qobject_cast<SummaryTableViewCell *>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(cell);
        // The model keeps the whole summary; only the label's text is cut.
        QCOMPARE(cell->cellModel().content.size(), summary.size());
        // Each of its lines, a pixel or more high, holds no more characters than it
        // has pixels across, and one more marks that text is left over.
        QLabel *body = cell->bodyLabel();
        QVERIFY(body->height() > 0);
        const QString handed = body->text();
        // The bound is width times height characters plus one. For example, a label 300 by 40
        // pixels may be handed at most 12,001 characters. The message prints the actual count.
        QVERIFY2(handed.size() <= qsizetype(body->width()) * body->height() + 1, qPrintable(QString::number(handed.size())));
        // A plain prefix of the summary: the ellipsis is not part of the label's text.
        QVERIFY(summary.startsWith(handed));
        QVERIFY(handed.size() > 10);
        // Painted again and again, as scrolling does.
        for (int i = 0; i < 10; ++i) {
            // Moves the scroll bar between 0 and 1 and grabs the cell each time, so it paints ten
            // times. Its label text must come out unchanged.
            table->verticalScrollBar()->setValue(i % 2);
            cell->grab();
        }
        const QImage shot = cell->grab().toImage();
        QVERIFY(!shot.isNull());
        QCOMPARE(cell->bodyLabel()->text(), handed);
        // The growth limit applies only where resident memory can be measured; elsewhere it is
        // skipped.
        if (Responsiveness::memoryMeasured()) {
            const qint64 grownMb = Responsiveness::residentMegabytes() - startMb;
            QVERIFY2(grownMb < 400, qPrintable(QString::number(grownMb)));
        }

        // Past the limit: the list stays as it was, and a notice says so.
        peer.enqueue(ScriptedHttpPeer::Reply::endless("application/json",
                                                      "{\"code\":\"200\",\"result\":{\"news.list\":[{\"id\":8,\"content\":\"",
                                                      "很长的摘要"));
        table->refreshHeader()->beginRefreshing();
        QTRY_VERIFY_WITH_TIMEOUT(!table->refreshHeader()->isRefreshing(), 20000);
        QCOMPARE(idsOf(screen->popularData()), QList<qint64> {7});
        // Waits until the peer has no endless reply still running, so no stream lasts past this
        // test.
        QTRY_COMPARE(peer.endlessRepliesRunning(), 0);
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
    }

    // A server whose article ids are not numbers: every load of the end asks from the
    // last article that has an id (the newest page when none has), and a page that
    // brings nothing new adds nothing, however often the user pulls.
    void articlesWithoutNumericIDsAreNotAddedTwice()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        // Every request gets the same three articles with text ids, which the helper notes read as
        // 0.
        peer.setDefaultReply(newsReplyWithIDs({"a1", "a2", "a3"}));
        InformationViewController *screen = showInformation(2);
        TableView *table = screen->healthKnowledgeTableView();
        QTRY_COMPARE(table->numberOfRowsInSection(0), 3);
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        for (int pull = 0; pull < 5; ++pull) {
            table->loadMoreFooter()->beginRefreshing();
            QTRY_VERIFY(!table->loadMoreFooter()->isRefreshing());
        }
        // Six requests: the head load made on showing, then five end loads. All ask with id 0 and
        // d 0, and the list stays at three rows.
        QCOMPARE(peer.requests().size(), 6);
        for (const ScriptedHttpPeer::Request &r : peer.requests()) {
            QCOMPARE(query(r, "id"), QStringLiteral("0"));
            QCOMPARE(query(r, "d"), QStringLiteral("0"));
        }
        QCOMPARE(table->numberOfRowsInSection(0), 3);
        QCOMPARE(screen->healthKnowledgeData().size(), 3);

        // Once an article with an id is shown, the end is asked for from it.
        peer.enqueue(newsReplyWithIDs({40, "b1"}));
        table->loadMoreFooter()->beginRefreshing();
        QTRY_COMPARE(table->numberOfRowsInSection(0), 4);
        QTRY_VERIFY(!table->loadMoreFooter()->isRefreshing());
        table->loadMoreFooter()->beginRefreshing();
        // The seventh request brought 40 and "b1". The eighth is the next end load, checked at
        // index 7.
        QTRY_COMPARE(peer.requests().size(), 8);
        QCOMPARE(query(peer.requests().at(7), "id"), QStringLiteral("40"));
        QCOMPARE(query(peer.requests().at(7), "d"), QStringLiteral("1"));
    }

    // An empty head reply leaves page 2 with no rows. The end load then has no last row to page
    // from, so it asks for the newest page with id 0 and d 0. Its rows are shown, but the database
    // list read back with type 1 stays empty.
    void endLoadOfAnEmptyListAsksForTheNewestPage()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.enqueue(newsReply({}));
        InformationViewController *screen = showInformation(2);
        QTRY_COMPARE(peer.requests().size(), 1);
        QCOMPARE(query(peer.requests().at(0), "classid"), QStringLiteral("103"));
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        peer.enqueue(newsReply({20, 19}));
        screen->healthKnowledgeTableView()->loadMoreFooter()->beginRefreshing();
        QTRY_COMPARE(peer.requests().size(), 2);
        QCOMPARE(query(peer.requests().at(1), "id"), QStringLiteral("0"));
        QCOMPARE(query(peer.requests().at(1), "d"), QStringLiteral("0"));
        QTRY_COMPARE(idsOf(screen->healthKnowledgeData()), (QList<qint64> {20, 19}));
        // An end load caches nothing.
        QVERIFY(KXDBManager::getInformationListWithTypeID(1).isEmpty());
    }

    // Taps titles like a user. Opening the categories page sends nothing, while each return to a
    // list page sends a new head load: classid 101 for page 0 and 103 for page 2.
    void everyReturnToAListPageRefreshesItsHead()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(newsReply({}));
        InformationViewController *screen = showInformation();
        QTRY_COMPARE(peer.requests().size(), 1);
        // Tapping the titles as a user does.
        screen->titleBar()->titleButton(1)->click();
        // A short fixed wait, because the check here is that no request follows.
        QTest::qWait(30);
        QCOMPARE(peer.requests().size(), 1);
        screen->titleBar()->titleButton(0)->click();
        QTRY_COMPARE(peer.requests().size(), 2);
        QCOMPARE(query(peer.requests().at(1), "classid"), QStringLiteral("101"));
        screen->titleBar()->titleButton(2)->click();
        QTRY_COMPARE(peer.requests().size(), 3);
        QCOMPARE(query(peer.requests().at(2), "classid"), QStringLiteral("103"));
    }

    // At the end of a list the server has nothing more for, the wheel goes on turning:
    // one request for the pull, not one per notch; a new pull after the wheel has
    // rested asks once more. The list stays at its end.
    void theEndOfANewsListAsksOncePerPull()
    {
        // Ten cached rows, at 79 pixels each as the StandinServer test measures, make the list
        // taller than the 667-pixel window, so the wheel can reach its end.
        cache(0, {60, 59, 58, 57, 56, 55, 54, 53, 52, 51});
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(newsReply({})); // nothing newer, nothing older
        InformationViewController *screen = showInformation();
        TableView *table = screen->popularNewsTableView();
        QTRY_COMPARE(peer.requests().size(), 1);
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        const QPoint middle(table->viewport()->width() / 2, table->viewport()->height() / 2);
        // One wheel step down at the viewport's centre at time t. It then waits until any end load
        // has its reply, so each step starts from a settled list.
        const auto notch = [&](ulong t) {
            Scrolling::turn(table->viewport(), middle, QPoint(0, -Scrolling::kNotch), t);
            QCoreApplication::processEvents();
            QTRY_VERIFY(!table->loadMoreFooter()->isRefreshing()); // the reply is in
        };
        // Twenty steps 40 ms apart make one pull. They bring one end load, from 51 (the last row)
        // with d=1, so the requests go from 1 to 2.
        ulong t = 1000;
        for (int i = 0; i < 20; ++i)
            notch(t += 40);
        QCOMPARE(peer.requests().size(), 2);
        QCOMPARE(query(peer.requests().at(1), "id"), QStringLiteral("51"));
        QCOMPARE(query(peer.requests().at(1), "d"), QStringLiteral("1"));
        // An empty report from Scrolling::beyondItsEnd means the list rests within its rows.
        QCOMPARE(Scrolling::beyondItsEnd(table), QString());

        // A step 800 ms after the last counts as a new pull and asks once more. The five quick
        // steps that follow ask nothing.
        notch(t += 800);
        QCOMPARE(peer.requests().size(), 3);
        for (int i = 0; i < 5; ++i)
            notch(t += 40);
        QCOMPARE(peer.requests().size(), 3);
        QCOMPARE(Scrolling::beyondItsEnd(table), QString());
    }

    // An upright wheel over any page scrolls that page's list, which rests within its
    // rows, and never turns the page; a sideways one still does.
    void uprightWheelKeepsThePage_data()
    {
        // One row per page, named by its title.
        QTest::addColumn<int>("page");
        QTest::newRow("热门资讯") << 0;
        QTest::newRow("医学科普") << 1;
        QTest::newRow("健康养生") << 2;
    }

    void uprightWheelKeepsThePage()
    {
        QFETCH(int, page);
        // Rows for the database lists of types 0 and 1, so the list pages have rows to scroll.
        cache(0, {60, 59, 58, 57, 56, 55, 54, 53, 52, 51});
        cache(1, {20, 19});
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(newsReply({}));
        InformationViewController *screen = showInformation(page);
        auto *table = qobject_cast<TableView *>(screen->pageViewAtIndex(page));
        QVERIFY(table);
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        // The start offset is the page index times the page width. For example, with a width of
        // 375, page 2 sits at 750.
        const int offset = screen->pagingView()->contentOffsetX();
        QCOMPARE(offset, page * screen->pagingView()->pageWidth());
        const QPoint middle(table->viewport()->width() / 2, table->viewport()->height() / 2);
        ulong t = 1000;
        // Negative counts turn the wheel up (positive y), positive counts turn it down. After each
        // run, the page, its offset, the selected title and the list's rest point must be
        // unchanged.
        for (int notches : {-3, 30, -2, 10}) { // up, down past the end, up, down again
            for (int i = 0; i < std::abs(notches); ++i) {
                Scrolling::turn(table->viewport(), middle,
                                QPoint(0, notches < 0 ? Scrolling::kNotch : -Scrolling::kNotch), t += 40);
                QCoreApplication::processEvents();
            }
            QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
            QCOMPARE(screen->currentPageIndex(), page);
            QCOMPARE(screen->pagingView()->contentOffsetX(), offset);
            QCOMPARE(screen->titleBar()->selectedIndex(), page);
            QCOMPARE(Scrolling::beyondItsEnd(table), QString());
        }
        // A sideways notch to the right turns to the next page.
        if (page < 2) {
            Scrolling::turn(table->viewport(), middle, QPoint(-Scrolling::kNotch, 0), t += 40);
            QTRY_COMPARE(screen->currentPageIndex(), page + 1);
        }
    }

    void failedPullSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("knowledge");
        QTest::addColumn<QString>("notice");
        // The expected online notice is the text HttpClient::describe gives for a bad status of
        // 500, so the test follows its wording. The offline row expects fixed text.
        const QString serverError = HttpClient::describe(HttpError::BadStatus, 500);
        QTest::newRow("news, server failing while online") << int(Reachability::ReachableViaWiFi) << false << serverError;
        QTest::newRow("news, offline") << int(Reachability::NotReachable) << false << QStringLiteral("无网络访问");
        QTest::newRow("knowledge list, server failing while online")
            << int(Reachability::ReachableViaWiFi) << true << serverError;
    }
    // A pull whose request fails says why, as the article page does; the list stays.
    void failedPullSaysSo()
    {
        QFETCH(int, status);
        QFETCH(bool, knowledge);
        QFETCH(QString, notice);
        // The shared Reachability object outlives the test, so its status is saved here and set
        // back at the end.
        const int statusBefore = Reachability::sharedInstance()->status();
        Reachability::sharedInstance()->setStatus(status);
        // One cached article for the news page and one for the knowledge list. The default empty
        // reply adds nothing, so each list has exactly one row before the pull.
        cache(0, {50});
        cache(2, {20});
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(newsReply({}));
        InformationViewController *screen = showInformation(knowledge ? 1 : 0);
        ViewController *shown = screen;
        TableView *table = screen->popularNewsTableView();
        if (knowledge) {
            // In the knowledge case the third category row is tapped. The pushed list's controller
            // and table then take the place of the screen's for every later check.
            QTest::mouseClick(screen->medicalKnowledgeTableView()->cellForRowAtIndexPath({0, 2}), Qt::LeftButton);
            QTRY_COMPARE(m_nav->viewControllers().size(), 2);
            auto *list = qobject_cast<MedicalKnowledgeTableViewController *>(m_nav->topViewController());
            QVERIFY(list);
            shown = list;
            table = list->tableView();
        }
        QTRY_COMPARE(peer.requests().size(), 1);
        QTRY_VERIFY(!ProgressHUD::HUDForView(shown));
        const int rows = table->numberOfRowsInSection(0);
        QCOMPARE(rows, 1);

        // Recording starts just before the failing pull, so only its notices are collected. On
        // failure, every text seen is printed.
        OverlaysSeen seen;
        peer.enqueue(ScriptedHttpPeer::Reply::make(500, "text/html", "oops"));
        table->refreshHeader()->beginRefreshing();
        QTRY_VERIFY(!table->refreshHeader()->isRefreshing());
        QTRY_VERIFY2(seen.texts.contains(notice), qPrintable(seen.texts.join('|')));
        QCOMPARE(table->numberOfRowsInSection(0), rows);
        Reachability::sharedInstance()->setStatus(statusBefore);
    }

    void failedCategoryListOffersReload_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("pulled down") << QStringLiteral("pull");
        QTest::newRow("F5") << QStringLiteral("F5");
        QTest::newRow("重新加载") << QStringLiteral("button");
    }
    // A category opened while its server is down says so in place of its rows, with
    // 重新加载; once the server answers, a pull, F5 or the button loads it.
    void failedCategoryListOffersReload()
    {
        // The StandinServer runs, but the detect address first points where nothing listens, so
        // the category's first load fails. The list shows a failure text and a retryButton instead
        // of rows. After the address is switched, each of three ways must load ten rows and remove
        // the button.
        QFETCH(QString, how);
        StandinServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        const NobodyListens nobody;
        ServerConfig::setDetectServer(nobody.baseUrl());
        InformationViewController *screen = showInformation(1);
        QTest::mouseClick(screen->medicalKnowledgeTableView()->cellForRowAtIndexPath({0, 0}), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        auto *list = qobject_cast<MedicalKnowledgeTableViewController *>(m_nav->topViewController());
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("疾病"));
        TableView *table = list->tableView();
        QAbstractButton *retry = nullptr;
        QTRY_VERIFY((retry = list->findChild<QAbstractButton *>(QStringLiteral("retryButton"))) && retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("重新加载"));
        auto *text = list->findChild<QLabel *>(QStringLiteral("pageFailureText"));
        QVERIFY(text && text->isVisible());
        QVERIFY(!text->text().isEmpty());
        QTRY_VERIFY(!ProgressHUD::HUDForView(list));
        QCOMPARE(table->numberOfRowsInSection(0), 0);

        // The server answers again.
        ServerConfig::setDetectServer(server.detectBase());
        if (how == QLatin1String("pull")) {
            const QPoint middle(table->viewport()->width() / 2, table->viewport()->height() / 2);
            // Two upward steps 40 ms apart at the top of the empty list act as a pull-down.
            Scrolling::turn(table->viewport(), middle, QPoint(0, Scrolling::kNotch), 1000);
            Scrolling::turn(table->viewport(), middle, QPoint(0, Scrolling::kNotch), 1040);
        } else if (how == QLatin1String("F5")) {
            QWidget *focus = QApplication::focusWidget();
            // F5 goes to the focused widget, or to the window when nothing has focus.
            QTest::keyClick(focus ? focus : static_cast<QWidget *>(m_window.get()), Qt::Key_F5);
        } else {
            QTest::mouseClick(retry, Qt::LeftButton);
        }
        QTRY_COMPARE(table->numberOfRowsInSection(0), 10);
        QTRY_VERIFY(!list->findChild<QAbstractButton *>(QStringLiteral("retryButton")));
        QVERIFY(!table->refreshHeader()->isRefreshing());
    }

    // Category row 1 opens the list titled 系统 with type 2. Its head load sends classid 102,
    // classid1 2 and the first cached id, 31. It reads and writes database list 4, and list 3
    // keeps its 99. Rows here are 120 pixels high.
    void knowledgeCategoryOpensItsList()
    {
        cache(4, {31, 30});
        cache(3, {99});
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(newsReply({}));
        InformationViewController *screen = showInformation(1);
        TableView *categories = screen->medicalKnowledgeTableView();
        QCOMPARE(categories->cellForRowAtIndexPath({0, 1})->textLabel()->text(), QStringLiteral("系统"));
        QTest::mouseClick(categories->cellForRowAtIndexPath({0, 1}), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        auto *list = qobject_cast<MedicalKnowledgeTableViewController *>(m_nav->topViewController());
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("系统"));
        QCOMPARE(list->type(), qint64(2));
        QVERIFY(list->hidesBottomBarWhenPushed());
        // Its cache at once, then the head load from its first row.
        QCOMPARE(idsOf(list->medicalKnowledgeData()), (QList<qint64> {31, 30}));
        QTRY_COMPARE(peer.requests().size(), 1);
        QCOMPARE(query(peer.requests().at(0), "classid"), QStringLiteral("102"));
        QCOMPARE(query(peer.requests().at(0), "classid1"), QStringLiteral("2"));
        QCOMPARE(query(peer.requests().at(0), "id"), QStringLiteral("31"));
        peer.enqueue(newsReply({33, 32}));
        list->tableView()->refreshHeader()->beginRefreshing();
        // The reply's 33 and 32 go in front of the cached 31 and 30, so row 2 below is article 31.
        QTRY_COMPARE(idsOf(list->medicalKnowledgeData()), (QList<qint64> {33, 32, 31, 30}));
        QCOMPARE(idsOf(KXDBManager::getInformationListWithTypeID(4)), (QList<qint64> {33, 32, 31, 30}));
        QCOMPARE(idsOf(KXDBManager::getInformationListWithTypeID(3)), (QList<qint64> {99}));
        QCOMPARE(list->tableView()->rectForRowAtIndexPath({0, 0}).height(), 120);

        // A row opens its article.
        QTest::mouseClick(list->tableView()->cellForRowAtIndexPath({0, 2}), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 3);
        auto *article = qobject_cast<InformationDetailViewController *>(m_nav->topViewController());
        QVERIFY(article);
        QCOMPARE(article->articleID(), qint64(31));
    }

    // Keyboard only: past the three page titles, Tab reaches the rows of the page
    // shown, not those of the pages beside it nor the pages' frame; Down moves and
    // Return opens the row as a tap does.
    void keysReachTheRowsOfThePageShown()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(newsReply({}));
        InformationViewController *screen = showInformation(1);
        // Going to page 0 and back makes the neighbouring page too, so the Tab check proves that
        // page is skipped.
        screen->moveToPage(0, false); // the page beside is made too
        screen->moveToPage(1, false);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), TestWaits::kMinimumTryMs));
        // Focus is cleared so the first key shows where keyboard travel begins.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        const auto press = [this](int key) { QTest::keyClick(m_window->windowHandle(), Qt::Key(key)); };
        press(Qt::Key_Down); // nothing focused: where Tab begins
        QCOMPARE(QApplication::focusWidget(), screen->titleBar()->titleButton(0));
        // From title 0, two Tabs pass titles 1 and 2, and the third reaches the categories list,
        // with its first row focused.
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        TableView *categories = screen->medicalKnowledgeTableView();
        QCOMPARE(QApplication::focusWidget(), categories);
        QCOMPARE(categories->focusedRow(), IndexPath(0, 0));
        QVERIFY(categories->isFocusRingShown());
        // Down moves to row 1, and Return opens 系统 just as tapping that row does in
        // knowledgeCategoryOpensItsList.
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        auto *list = qobject_cast<MedicalKnowledgeTableViewController *>(m_nav->topViewController());
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("系统"));
    }

    // Against the StandinServer, the first page brings ten rows and caches them all. Images
    // replace the placeholders, and an end load adds five more, for 15. News rows are 79 pixels
    // high.
    void realListsFromTheStandin()
    {
        StandinServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        ServerConfig::setDetectServer(server.detectBase());
        InformationViewController *screen = showInformation();
        TableView *table = screen->popularNewsTableView();
        QTRY_COMPARE(table->numberOfRowsInSection(0), 10);
        QCOMPARE(KXDBManager::getInformationListWithTypeID(0).size(), 10);
        auto *cell = qobject_cast<SummaryTableViewCell *>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(cell);
        QCOMPARE(cell->titleLabel()->text(), screen->popularData().first().title);
        QTRY_VERIFY(!cell->cellImageView()->isShowingPlaceholder());
        table->loadMoreFooter()->beginRefreshing();
        QTRY_COMPARE(table->numberOfRowsInSection(0), 15);
        QCOMPARE(table->rectForRowAtIndexPath({0, 0}).height(), 79);

        // An article row opens the article page with its id.
        const qint64 id = screen->popularData().at(3).ID;
        QTest::mouseClick(table->cellForRowAtIndexPath({0, 3}), Qt::LeftButton);
        QTRY_COMPARE(m_nav->viewControllers().size(), 2);
        auto *article = qobject_cast<InformationDetailViewController *>(m_nav->topViewController());
        QVERIFY(article);
        QCOMPARE(article->articleID(), id);
        // Leaving the screen hides its overlay.
        QVERIFY(!ProgressHUD::HUDForView(screen));
    }
};

QTEST_MAIN(TestInformation)
#include "tst_information.moc"
