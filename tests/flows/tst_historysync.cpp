// The history synchronisation against the stand-in server (whose demo account holds
// four detections, newest first) and against a scripted peer for replies that fail
// or lack their list; every case is checked in the local database.
#include "flows/HistorySync.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "platform/SqliteDatabase.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace DetectionFixtures;

namespace {
// Resident memory of the test process (the application's libraries, its caches and
// the test's own copy of the reply) while it takes a long reply, in the plain build.
constexpr qint64 kMemoryBoundMb = 300;
} // namespace

class TestHistorySync : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStandin> m_standin;
    std::unique_ptr<TestHome> m_home;
    qint64 m_userID = 0;
    QStringList m_reply; // the QR texts of the server's list, in its order (newest first)

    static std::optional<HistorySync::Outcome> sync()
    {
        auto outcome = std::make_shared<std::optional<HistorySync::Outcome>>();
        HistorySync::fetchHistoryItemsFromServer([outcome](const HistorySync::Outcome &o) { *outcome = o; });
        ScriptedHttpPeer::waitUntil([&] { return outcome->has_value(); }, 30000);
        return *outcome;
    }

    // Stores local detections of the user: an index into the server's list, or -1
    // for a card the server does not know; the last one is the newest.
    void storeLocal(const QList<int> &which)
    {
        int n = 0;
        for (int i : which) {
            const QString qr = i < 0 ? QStringLiteral("A-LOCAL-ONLY-%1-000").arg(++n) : m_reply.at(i);
            QVERIFY(store(record(m_userID, qr, QStringLiteral("2026-07-01 10:00:00"), normalStandards())));
        }
        DetectionHistory::sharedInstance()->restore();
    }

    QStringList codes(const QList<int> &which) const
    {
        QStringList list;
        int n = 0;
        for (int i : which)
            list << (i < 0 ? QStringLiteral("A-LOCAL-ONLY-%1-000").arg(++n) : m_reply.at(i));
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_standin = std::make_unique<SignedInStandin>();
        QVERIFY2(m_standin->errorString().isNull(), qPrintable(m_standin->errorString()));
        m_userID = UserInfoModel::sharedInstance()->ID;

        auto done = std::make_shared<bool>(false);
        QWNetworkManager::fetchLatestResultsWithToken(
            UserInfoModel::sharedInstance()->token, QString::number(m_userID),
            [this, done](const std::optional<QList<ScannedResult>> &list) {
                for (const ScannedResult &r : list.value_or(QList<ScannedResult>()))
                    m_reply << r.qrcode;
                *done = true;
            },
            [done](const QString &) { *done = true; });
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return *done; }, 30000));
        QCOMPARE(m_reply.size(), 4);
    }

    void init()
    {
        m_home = m_standin->freshHome();
        DetectionHistory::sharedInstance()->restore();
    }

    void cleanup() { m_home.reset(); }
    void cleanupTestCase() { m_standin.reset(); }

    // The walk of the reply. Lists are indices into the server's list (-1: a card
    // only this phone has); stored detections in local id order, oldest first. Every
    // record of the reply that the phone does not hold is handed over, the last first.
    void walkOfTheReply_data()
    {
        QTest::addColumn<QList<int>>("local");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("nothing stored: all, the last of the reply first") << QList<int> {} << QList<int> {3, 2, 1, 0};
        QTest::newRow("the newest held (a card uploaded before the first synchronisation): the older ones all the same")
            << QList<int> {0} << QList<int> {0, 3, 2, 1};
        QTest::newRow("all held: nothing") << QList<int> {3, 2, 1, 0} << QList<int> {3, 2, 1, 0};
        QTest::newRow("the oldest held: the three newer ones") << QList<int> {3} << QList<int> {3, 2, 1, 0};
        QTest::newRow("one held and a card only here: the three others")
            << QList<int> {2, -1} << QList<int> {2, -1, 3, 1, 0};
    }

    void walkOfTheReply()
    {
        QFETCH(QList<int>, local);
        QFETCH(QList<int>, after);
        storeLocal(local);
        QSignalSpy changed(storeEvents(), &StoreEvents::detectionsChanged);
        const auto outcome = sync();
        QVERIFY(outcome);
        QVERIFY(outcome->answered && outcome->hadList);
        QCOMPARE(outcome->taken, after.size() - local.size());
        QCOMPARE(storedQRCodes(m_userID), codes(after));
        // The store announced the new records once.
        const bool stored = after.size() > local.size();
        QCOMPARE(changed.size(), stored ? 1 : 0);
        if (stored)
            QCOMPARE(changed.first().first().toLongLong(), m_userID);
        // The list was restored: newest date first, whatever the order of storing.
        const auto &items = DetectionHistory::sharedInstance()->items;
        QCOMPARE(items.size(), after.size());
        for (qsizetype i = 1; i < items.size(); ++i)
            QVERIFY2(items.at(i - 1)->dateString > items.at(i)->dateString
                         || (items.at(i - 1)->dateString == items.at(i)->dateString
                             && items.at(i - 1)->ID > items.at(i)->ID),
                     qPrintable(items.at(i)->dateString));
        // Every stored record reads back with its twelve items.
        for (const DetectResultModelPtr &item : items)
            QCOMPARE(item->detailResults.size(), 12);
    }

    // A detection of the server that the user deleted here stays deleted on this
    // phone: the next synchronisations, a cache clearing and a restart do not store it
    // again, while the others come back. Reading the same card here again makes it the
    // user's again.
    void deletedStaysDeleted()
    {
        QVERIFY(sync());
        QCOMPARE(storedQRCodes(m_userID), codes({3, 2, 1, 0}));
        const DetectResultModelPtr newest = DetectionHistory::sharedInstance()->items.first();
        QCOMPARE(newest->qrString, m_reply.at(0));
        const DetectResultModelPtr older = DetectionHistory::sharedInstance()->items.at(2);
        QCOMPARE(older->qrString, m_reply.at(2));
        QVERIFY(KXDBManager::deleteItemFromDB(newest->ID, m_userID));
        QVERIFY(KXDBManager::deleteItemFromDB(older->ID, m_userID));
        QCOMPARE(storedQRCodes(m_userID), codes({3, 1}));

        auto outcome = sync();
        QVERIFY(outcome && outcome->answered);
        QCOMPARE(outcome->taken, 0);
        QCOMPARE(storedQRCodes(m_userID), codes({3, 1}));
        QCOMPARE(DetectionHistory::sharedInstance()->items.first()->qrString, m_reply.at(1));

        KXDBManager::clearCache();
        QVERIFY(storedQRCodes(m_userID).isEmpty());
        QVERIFY(KXDBManager::upgradeSchema()); // the next launch's step
        outcome = sync();
        QVERIFY(outcome && outcome->answered);
        QCOMPARE(outcome->taken, 2);
        QCOMPARE(storedQRCodes(m_userID), codes({3, 1}));
        QVERIFY(KXDBManager::isDeletedHere(m_reply.at(0), m_userID));
        // Another account on this phone is not bound by this user's deletions.
        QVERIFY(!KXDBManager::isDeletedHere(m_reply.at(0), m_userID + 1));

        // The card read again on this phone is the user's again.
        QVERIFY(storeScanned(record(m_userID, m_reply.at(0), QStringLiteral("2026-07-01 10:00:00"),
                                    normalStandards()))
                > 0);
        QVERIFY(!KXDBManager::isDeletedHere(m_reply.at(0), m_userID));
        QCOMPARE(storedQRCodes(m_userID), codes({3, 1, 0}));
    }

    // A server that lists more records than one synchronisation takes fills a new
    // phone over successive synchronisations, the newest first, each taking up to the
    // bound of records the phone does not hold yet; the rest of the reply is not read.
    void aLongListFillsANewPhoneOverSuccessiveSyncs()
    {
        constexpr int kListed = 1000;
        ScriptedHttpPeer peer;
        peer.setDefaultReply(
            ScriptedHttpPeer::Reply::json(historyReply(m_userID, kListed, QStringLiteral("A-MANY-"))));
        ServerConfig::setDetectServer(peer.baseUrl());
        const int syncs = kListed / HistorySync::kMaxRecordsPerReply;
        QCOMPARE(syncs, 5);
        for (int n = 1; n <= syncs; ++n) {
            const auto outcome = sync();
            QVERIFY(outcome && outcome->answered);
            QCOMPARE(outcome->taken, HistorySync::kMaxRecordsPerReply);
            const QStringList stored = storedQRCodes(m_userID);
            QCOMPARE(stored.size(), n * HistorySync::kMaxRecordsPerReply);
            // Each synchronisation took the next older ones.
            QCOMPARE(stored.last(), QStringLiteral("A-MANY-%1").arg((n - 1) * HistorySync::kMaxRecordsPerReply));
            QCOMPARE(QSet<QString>(stored.begin(), stored.end()).size(), stored.size());
        }
        // Full: the next one takes nothing.
        const auto outcome = sync();
        QVERIFY(outcome && outcome->answered);
        QCOMPARE(outcome->taken, 0);
        QCOMPARE(storedQRCodes(m_userID).size(), kListed);
    }

    // A reply that fails or lacks its list stores nothing, and the list is still
    // restored (here it was emptied before, as paging and deleting change it).
    void failedOrListlessReplyStoresNothing_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::addColumn<bool>("answered");
        QTest::newRow("no list") << ScriptedHttpPeer::Reply::json(R"({"code":"10000","result":{}})") << true;
        QTest::newRow("result not an object")
            << ScriptedHttpPeer::Reply::json(R"({"code":"10000","result":[1]})") << true;
        QTest::newRow("other code") << ScriptedHttpPeer::Reply::json(R"({"code":"10002","message":"x"})") << false;
        QTest::newRow("status 500") << ScriptedHttpPeer::Reply::json("{}", 500) << false;
        QTest::newRow("not JSON") << ScriptedHttpPeer::Reply::make(200, "application/json", "<html>") << false;
        QTest::newRow("never answered") << ScriptedHttpPeer::Reply::neverAnswer() << false;
    }

    void failedOrListlessReplyStoresNothing()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        QFETCH(bool, answered);
        storeLocal({-1});
        ScriptedHttpPeer peer;
        peer.enqueue(reply);
        ServerConfig::setDetectServer(peer.baseUrl());
        // Only the reply that never comes waits for the time-out, made short.
        if (reply.action == ScriptedHttpPeer::Reply::NeverAnswer)
            HttpClient::setDefaultTimeout(1500);
        DetectionHistory::sharedInstance()->items.clear();
        QSignalSpy changed(storeEvents(), &StoreEvents::detectionsChanged);

        const auto outcome = sync();
        QVERIFY(outcome);
        QCOMPARE(outcome->answered, answered);
        QVERIFY(!outcome->hadList);
        QCOMPARE(outcome->taken, 0);
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().first().path, QStringLiteral("/detect/getDetect"));
        QCOMPARE(peer.requests().first().queryItems().value("user_id").toString(), QString::number(m_userID));
        QCOMPARE(storedQRCodes(m_userID), codes({-1}));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 1);
    }

    // A reply far longer than any server page stores only its newest records, at most
    // HistorySync::kMaxRecordsPerReply, the oldest of them first. The reply, megabytes
    // of JSON, is decoded on a worker thread, not the main thread, and the memory stays
    // bounded. A reply over the client's size limit for JSON fails as a transport
    // failure: nothing stored.
    void aLongReplyStoresItsNewestRecordsOnly_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("1,000 records") << 1000;
        QTest::newRow("5,000 records") << 5000;
        QTest::newRow("10,000 records") << 10000;
    }
    void aLongReplyStoresItsNewestRecordsOnly()
    {
        QFETCH(int, records);
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(historyReply(m_userID, records, QStringLiteral("A-LONG-"))));
        ServerConfig::setDetectServer(peer.baseUrl());
        QSignalSpy changed(storeEvents(), &StoreEvents::detectionsChanged);

        const auto outcome = sync();
        QVERIFY(outcome);
        if (Responsiveness::memoryMeasured())
            QVERIFY2(Responsiveness::residentMegabytes() < kMemoryBoundMb,
                     qPrintable(QString::number(Responsiveness::residentMegabytes())));
        const QStringList stored = storedQRCodes(m_userID);
        if (!outcome->answered) {
            QVERIFY(!outcome->failure.isEmpty());
            QVERIFY(stored.isEmpty());
            return;
        }
        QVERIFY(!QWNetworkManager::lastHistoryReplyDecodedOnMainThread());
        QCOMPARE(outcome->taken, HistorySync::kMaxRecordsPerReply);
        QCOMPARE(stored.size(), HistorySync::kMaxRecordsPerReply);
        QCOMPARE(stored.first(), QStringLiteral("A-LONG-%1").arg(HistorySync::kMaxRecordsPerReply - 1));
        QCOMPARE(stored.last(), QStringLiteral("A-LONG-0"));
        QCOMPARE(DetectionHistory::sharedInstance()->items.first()->qrString, QStringLiteral("A-LONG-0"));
        // Stored in one step, announced once.
        QCOMPARE(changed.size(), 1);
    }

    // The server names an account in each record; only the signed-in one's are its
    // to give. A record whose user_id is missing, null or not a number belongs to no
    // account, and one naming another account is not this user's: neither is stored
    // (not under user 0, where nobody would see it, nor under the other account, who
    // would see it on this phone later); the records of the signed-in user are.
    void recordsOfNoOrAnotherAccountAreNotStored_data()
    {
        QTest::addColumn<QList<QJsonValue>>("userIDs"); // per record, newest first; Undefined: no key
        QTest::addColumn<QStringList>("stored");        // the user's stored QR codes, oldest first
        const QJsonValue mine = QJsonValue(qint64(-1)); // stands for the signed-in user's id
        QTest::newRow("no account")
            << QList<QJsonValue> {QJsonValue(QJsonValue::Null), QJsonValue("abc"), QJsonValue(QJsonValue::Undefined),
                                  QJsonValue(QJsonObject()), QJsonValue(""), mine}
            << QStringList {"A-OWNER-5"};
        QTest::newRow("another account, as a number and as text")
            << QList<QJsonValue> {QJsonValue(2), mine, QJsonValue("2"), mine, QJsonValue(999)}
            << QStringList {"A-OWNER-3", "A-OWNER-1"};
        QTest::newRow("another account only") << QList<QJsonValue>(50, QJsonValue(2)) << QStringList {};
    }
    void recordsOfNoOrAnotherAccountAreNotStored()
    {
        QFETCH(QList<QJsonValue>, userIDs);
        QFETCH(QStringList, stored);
        QVERIFY(m_userID != 2 && m_userID != 999);
        QJsonDocument reply =
            QJsonDocument::fromJson(historyReply(m_userID, int(userIDs.size()), QStringLiteral("A-OWNER-")));
        QJsonObject root = reply.object();
        QJsonObject result = root.value("result").toObject();
        QJsonArray list = result.value("detectValueList").toArray();
        for (int i = 0; i < userIDs.size(); ++i) {
            QJsonObject record = list.at(i).toObject();
            QJsonObject detect = record.value("detect").toObject();
            const QJsonValue id = userIDs.at(i);
            if (id.isUndefined())
                detect.remove("user_id");
            else if (id != QJsonValue(qint64(-1)))
                detect.insert("user_id", id);
            record.insert("detect", detect);
            list.replace(i, record);
        }
        result.insert("detectValueList", list);
        root.insert("result", result);
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(QJsonDocument(root).toJson(QJsonDocument::Compact)));
        ServerConfig::setDetectServer(peer.baseUrl());

        const auto outcome = sync();
        QVERIFY(outcome && outcome->answered);
        QCOMPARE(storedQRCodes(m_userID), stored);
        QVERIFY(storedQRCodes(0).isEmpty());
        QVERIFY(storedQRCodes(2).isEmpty());
        QVERIFY(storedQRCodes(999).isEmpty());
        {
            SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadOnly);
            SqliteStatement all = db.prepare(QStringLiteral("SELECT count(*) FROM Detect"));
            QVERIFY(all.step() == SqliteStatement::Row);
            QCOMPARE(all.columnInt64(0), qint64(stored.size()));
        }
    }

    void withoutTokenNothingIsRequested()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        const QString token = UserInfoModel::sharedInstance()->token;
        UserInfoModel::sharedInstance()->token = QString();
        bool ran = false;
        HistorySync::fetchHistoryItemsFromServer([&](const HistorySync::Outcome &o) { ran = !o.answered; });
        UserInfoModel::sharedInstance()->token = token;
        QVERIFY(ran);
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    // The walk itself: what it takes and the order it hands over.
    void recordsToStore_data()
    {
        QTest::addColumn<QStringList>("reply"); // "-" for a record without qrcode, "~x" for x of another account
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("empty reply") << QStringList {} << QStringList {};
        QTest::newRow("all, the last first") << QStringList {"c", "b", "a"} << QStringList {"a", "b", "c"};
        QTest::newRow("record without qrcode") << QStringList {"c", "-", "b"} << QStringList {"b", "-", "c"};
        QTest::newRow("another account's records are passed over")
            << QStringList {"c", "~x", "~b", "b"} << QStringList {"b", "c"};
        QTest::newRow("another account's records take no place under the bound")
            << (QStringList(HistorySync::kMaxRecordsPerReply, "~x") << "a") << QStringList {"a"};
        QStringList many;
        for (int i = 0; i <= HistorySync::kMaxRecordsPerReply; ++i)
            many << QStringLiteral("r%1").arg(i);
        QStringList firstOnes = many.mid(0, HistorySync::kMaxRecordsPerReply);
        std::reverse(firstOnes.begin(), firstOnes.end());
        QTest::newRow("no more than the bound, the reply's first ones") << many << firstOnes;
        QTest::newRow("a card named twice is taken once") << QStringList {"b", "a", "b"} << QStringList {"a", "b"};
        // "held" is the card the phone holds or the user deleted here.
        QStringList afterHeld = QStringList(HistorySync::kMaxRecordsPerReply, "held");
        afterHeld << "new1" << "new2";
        QTest::newRow("held cards take no place under the bound") << afterHeld << QStringList {"new2", "new1"};
    }

    void recordsToStore()
    {
        QFETCH(QStringList, reply);
        QFETCH(QStringList, stored);
        QList<ScannedResult> records;
        for (const QString &qr : reply) {
            ScannedResult r;
            r.qrcode = qr == "-" ? QString() : qr;
            r.user_id = 7;
            if (qr.startsWith('~')) {
                r.qrcode = qr.mid(1);
                r.user_id = 8;
            }
            records << r;
        }
        QStringList got;
        for (const ScannedResult &r : HistorySync::recordsToStore(records, 7, {QStringLiteral("held")}))
            got << (r.qrcode.isNull() ? QStringLiteral("-") : r.qrcode);
        QCOMPARE(got, stored);
    }
};

QTEST_GUILESS_MAIN(TestHistorySync)
#include "tst_historysync.moc"
