// One load of a news or knowledge list against the stand-in (15 articles a list,
// 10 a page) and against scripted replies: the request's anchor, where the reply
// goes in the list, and the News cache with its trimming, read from the database.
#include "flows/InformationLoad.h"
#include "platform/HttpClient.h"
#include "store/KXDBManager.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QTest>
#include <memory>

namespace {
// Builds an article with only an id and a title derived from it, so every check in this file
// compares lists by id alone.
BriefInformationModel article(qint64 id)
{
    BriefInformationModel m;
    m.ID = id;
    m.title = QStringLiteral("文章%1").arg(id);
    return m;
}

// Keeps the order of the ids given, because the tests treat the front of a list as its newest
// article and the end as its oldest.
QList<BriefInformationModel> articles(const QList<qint64> &ids)
{
    QList<BriefInformationModel> list;
    for (qint64 id : ids)
        list.append(article(id));
    return list;
}

// Reduces a list to its ids in order, so one QCOMPARE checks both which articles are present and
// where they sit.
QList<qint64> idsOf(const QList<BriefInformationModel> &list)
{
    QList<qint64> ids;
    for (const BriefInformationModel &m : list)
        ids.append(m.ID);
    return ids;
}

// The ids of the cached rows of a type, read straight from the database.
QList<qint64> cachedIDs(qint64 type)
{
    // Reads through KXDBManager rather than through a load's reply, so a check shows what was
    // written to the cache and not only what came back.
    return idsOf(KXDBManager::getInformationListWithTypeID(type));
}

// Holds the single callback of a load; done becomes true only when the callback runs, so a test
// can tell a failed or empty reply from no callback at all.
struct Result
{
    bool done = false;
    std::optional<BriefInformationList> reply;
    QString failure;
};

Result runLoad(const InformationLoad::List &list, const QList<BriefInformationModel> &current, bool head)
{
    // Shared so that the callback's copy keeps the Result alive even if it arrives after this
    // function has returned.
    auto result = std::make_shared<Result>();
    InformationLoad::load(list, current, head,
                          [result](const std::optional<BriefInformationList> &reply, const QString &failure) {
                              result->done = true;
                              result->reply = reply;
                              result->failure = failure;
                          });
    // The result of the wait is ignored: after 15 seconds without a callback the Result comes back
    // with done false and no reply, and the test's own checks fail.
    ScriptedHttpPeer::waitUntil([&] { return result->done; }, 15000);
    return *result;
}
} // namespace

// One StandinServer serves the whole run, while each test gets a fresh TestHome with the seed
// database; the failure tests point the detect server at a scripted peer instead.
class TestInformationLoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>();
        // If the server cannot start, this aborts every test, since they all depend on it.
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_home->installSeedDatabase();
        // Set again before each test because failuresCacheNothing and
        // newsListNotAListGivesAnEmptyReply point the detect server elsewhere.
        ServerConfig::setDetectServer(m_server->detectBase());
    }
    void cleanup()
    {
        m_home.reset();
        // Undoes the 300 ms timeout that failuresCacheNothing sets, so that short timeout does not
        // carry over into later tests.
        HttpClient::setDefaultTimeout(0);
    }

    // A head load anchors on the first nonzero id with d 0; an end load anchors on the last
    // nonzero id with d 1; with no nonzero id, both id and d are 0. For example, the end of 5, 0,
    // 0 passes over the two zeros and gives id 5 with d 1.
    void requestAnchors_data()
    {
        QTest::addColumn<bool>("head");
        QTest::addColumn<QList<qint64>>("list");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("d");
        QTest::newRow("head of 50 49 48") << true << QList<qint64> {50, 49, 48} << qint64(50) << qint64(0);
        QTest::newRow("end of 50 49 48") << false << QList<qint64> {50, 49, 48} << qint64(48) << qint64(1);
        QTest::newRow("head of nothing") << true << QList<qint64> {} << qint64(0) << qint64(0);
        QTest::newRow("end of nothing") << false << QList<qint64> {} << qint64(0) << qint64(0);
        // Ids that did not read as numbers (0) are passed over.
        QTest::newRow("end after id 0") << false << QList<qint64> {5, 0, 0} << qint64(5) << qint64(1);
        QTest::newRow("head before id 0") << true << QList<qint64> {0, 7, 5} << qint64(7) << qint64(0);
        QTest::newRow("end of only id 0") << false << QList<qint64> {0, 0} << qint64(0) << qint64(0);
    }
    void requestAnchors()
    {
        QFETCH(bool, head);
        QFETCH(QList<qint64>, list);
        QFETCH(qint64, id);
        QFETCH(qint64, d);
        // knowledge(2) is used for every row; listsAndCacheTypes pins its class ids to 102 and 2.
        const QWInformationParamModel p = InformationLoad::request(InformationLoad::knowledge(2), articles(list), head);
        QCOMPARE(p.classid, qint64(102));
        QCOMPARE(p.classid1, qint64(2));
        QCOMPARE(p.ID, id);
        QCOMPARE(p.d, d);
    }

    // Pins each list's two class ids and the cache type its head loads write to;
    // headLoadsFillTheCacheEndLoadsDoNot relies on hotNews caching under 0 and knowledge(2) under
    // 4.
    void listsAndCacheTypes()
    {
        const QList<InformationLoad::List> lists = {InformationLoad::hotNews(),    InformationLoad::healthCare(),
                                                    InformationLoad::knowledge(1), InformationLoad::knowledge(2),
                                                    InformationLoad::knowledge(3), InformationLoad::knowledge(7)};
        // Each entry is classid, classid1 and cacheType, in the same order as the lists above.
        const QList<QList<qint64>> expected = {{101, 0, 0}, {103, 0, 1}, {102, 1, 3},
                                               {102, 2, 4}, {102, 3, 2}, {102, 7, 2}};
        for (int i = 0; i < lists.size(); ++i)
            QCOMPARE((QList<qint64> {lists[i].classid, lists[i].classid1, lists[i].cacheType}), expected[i]);
    }

    // apply puts a head reply in front and an end reply at the back, each in the reply's own
    // order, and returns how many articles it added.
    void replyGoesToTheFrontOrTheEnd()
    {
        QList<BriefInformationModel> list = articles({50, 49, 48});
        BriefInformationList reply;
        reply.newsList = articles({53, 52, 51});
        InformationLoad::apply(list, reply, true);
        QCOMPARE(idsOf(list), (QList<qint64> {53, 52, 51, 50, 49, 48}));
        reply.newsList = articles({47, 46});
        InformationLoad::apply(list, reply, false);
        QCOMPARE(idsOf(list), (QList<qint64> {53, 52, 51, 50, 49, 48, 47, 46}));
        // An article the list already shows is not added again; a page of nothing
        // new adds nothing.
        reply.newsList = articles({54, 53});
        // 54 and 53 arrive, 53 is already shown, so only 54 goes to the front and the count is 1.
        QCOMPARE(InformationLoad::apply(list, reply, true), 1);
        QCOMPARE(idsOf(list), (QList<qint64> {54, 53, 52, 51, 50, 49, 48, 47, 46}));
        reply.newsList = articles({47, 46});
        QCOMPARE(InformationLoad::apply(list, reply, false), 0);
        QCOMPARE(list.size(), 9);
    }

    // With 15 articles served 10 to a page, a head load from an empty list returns 10, and the end
    // load after it returns the remaining 5.
    void headLoadsFillTheCacheEndLoadsDoNot()
    {
        // An empty list: the newest page, all cached.
        Result head = runLoad(InformationLoad::hotNews(), {}, true);
        QVERIFY2(head.reply, qPrintable(head.failure));
        QCOMPARE(head.reply->newsList.size(), 10);
        const QList<qint64> firstPage = idsOf(head.reply->newsList);
        QCOMPARE(cachedIDs(0), firstPage);
        QVERIFY(cachedIDs(1).isEmpty());

        // The end load asks for older ones and leaves the cache as it was.
        QList<BriefInformationModel> list = head.reply->newsList;
        Result end = runLoad(InformationLoad::hotNews(), list, false);
        QVERIFY(end.reply);
        QCOMPARE(end.reply->newsList.size(), 5);
        // The end load's first article is older than the last one shown, so it continues the list
        // rather than repeating it.
        QVERIFY(end.reply->newsList.first().ID < list.last().ID);
        QCOMPARE(cachedIDs(0), firstPage);

        // The cache keeps the 10 highest ids: a head load from the oldest five
        // brings ten newer ones.
        const QList<BriefInformationModel> oldest = end.reply->newsList;
        // Writing the five oldest into cache 0 leaves it unchanged, because the cache keeps only
        // the 10 highest ids and those five are lower than all of them.
        KXDBManager::updateInformationListWithList(BriefInformationList {oldest}, 0);
        QCOMPARE(cachedIDs(0), firstPage);
        Result again = runLoad(InformationLoad::hotNews(), oldest, true);
        QVERIFY(again.reply);
        // The ten articles newer than the oldest five are the first page itself, so the cache
        // still equals firstPage.
        QCOMPARE(cachedIDs(0), firstPage);
        // Another list's cache is its own.
        Result knowledge = runLoad(InformationLoad::knowledge(2), {}, true);
        QVERIFY(knowledge.reply);
        // knowledge(2) writes under cache type 4, and cache type 0 is left untouched.
        QCOMPARE(cachedIDs(4).size(), 10);
        QCOMPARE(cachedIDs(0), firstPage);
    }

    void failuresCacheNothing_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        // The five rows cover a non-JSON 200 reply, JSON with an unexpected code, an HTTP error, a
        // closed connection and a peer that never answers; the last one ends only through the 300
        // ms timeout.
        QTest::newRow("garbage") << ScriptedHttpPeer::Reply::make(200, "text/html", "<html>down for maintenance");
        QTest::newRow("wrong code") << ScriptedHttpPeer::Reply::json(R"({"code":"10000","message":"no"})");
        QTest::newRow("status 502") << ScriptedHttpPeer::Reply::make(502, "text/html", "bad gateway");
        QTest::newRow("closed") << ScriptedHttpPeer::Reply::close();
        QTest::newRow("silent") << ScriptedHttpPeer::Reply::neverAnswer();
    }
    void failuresCacheNothing()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(reply);
        ServerConfig::setDetectServer(peer.baseUrl());
        HttpClient::setDefaultTimeout(300);
        // A successful head load would fill cache 0, so an empty cache shows that the failure path
        // wrote nothing; done shows the callback ran even for the silent peer.
        const Result result = runLoad(InformationLoad::hotNews(), articles({50}), true);
        QVERIFY(result.done);
        QVERIFY(!result.reply);
        QVERIFY(cachedIDs(0).isEmpty());
    }

    void newsListNotAListGivesAnEmptyReply()
    {
        ScriptedHttpPeer peer;
        // news.list is a string instead of an array, and the load reports an empty reply rather
        // than a failure, with nothing cached.
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"code":"200","result":{"news.list":"oops"}})"));
        ServerConfig::setDetectServer(peer.baseUrl());
        const Result result = runLoad(InformationLoad::hotNews(), {}, true);
        QVERIFY(result.reply);
        QVERIFY(result.reply->newsList.isEmpty());
        QVERIFY(cachedIDs(0).isEmpty());
    }
};

QTEST_MAIN(TestInformationLoad)
#include "tst_informationload.moc"
