#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "platform/ObjectStore.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>
#include <thread>

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

KXDetectTableModel newDetection(qint64 userID, const QString &qrcode)
{
    KXDetectTableModel row;
    row.user_id = userID;
    row.home_id = 5;
    row.detect_date = QStringLiteral("2024-07-21 23:30:00");
    row.qrcode = qrcode;
    row.product_id = 1;
    row.detail = QStringLiteral("PellundDetail");
    row.score = 61;
    row.upload_flag = 1; // the server has it: clearing the cache may take it
    return row;
}

ScannedResult serverRecord(qint64 userID, const QString &qrcode, int values = 12)
{
    ScannedResult r;
    r.user_id = userID;
    r.home_id = 3;
    r.score = 40;
    r.product_id = 1;
    r.detect_date = QStringLiteral("2024-06-01 08:00:00");
    r.qrcode = qrcode;
    r.detail = QStringLiteral("PellundDetail");
    for (int i = 0; i < values; ++i) {
        DetailValue v;
        v.ID = 100 + i;
        v.standard_id = 1;
        r.detailValues.append(v);
    }
    return r;
}

QList<qint64> userIDs(const QSignalSpy &spy)
{
    QList<qint64> ids;
    for (const QList<QVariant> &arguments : spy)
        ids << arguments.at(0).toLongLong();
    return ids;
}

} // namespace

class TestStoreEvents : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QString m_path;

    // Detections of users 7 (two) and 8 (one) stored before each road; the id of
    // user 7's first.
    qint64 m_firstOf7 = 0;

    qint64 storeFixture()
    {
        KXDBManager::addDetectValueWithModel(newDetection(7, QStringLiteral("A")));
        const qint64 first = KXDBManager::getLatestDetectResultForUser(7)->ID;
        KXDBManager::addDetectValueWithModel(newDetection(7, QStringLiteral("B")));
        KXDBManager::addDetectValueWithModel(newDetection(8, QStringLiteral("C")));
        return first;
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_path = m_home->installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
    }

    void cleanup()
    {
        UserInfoModel::resetSharedInstanceForTesting();
        m_home.reset();
    }

    // Runs first: the notifier is created here, from another thread.
    void notifierLivesOnTheMainThread()
    {
        StoreEvents *fromWorker = nullptr;
        std::thread worker([&fromWorker] { fromWorker = storeEvents(); });
        worker.join();
        QVERIFY(fromWorker);
        QCOMPARE(storeEvents(), fromWorker);
        QCOMPARE(fromWorker->thread(), QCoreApplication::instance()->thread());
    }

    void detectionsChangedOncePerChange_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QList<qint64>>("announced");

        QTest::newRow("new detection") << "new" << QList<qint64> {9};
        QTest::newRow("new detection, no database") << "new without database" << QList<qint64> {};
        QTest::newRow("deletion: the row's owner, whatever user is passed") << "delete" << QList<qint64> {7};
        QTest::newRow("deletion of a missing detection") << "delete missing" << QList<qint64> {};
        QTest::newRow("server history: once per user stored") << "history" << QList<qint64> {9, 7};
        QTest::newRow("server history already stored or unusable") << "history nothing stored" << QList<qint64> {};
        QTest::newRow("one server record on the caller's connection") << "one record" << QList<qint64> {9};
        QTest::newRow("cache cleared: every user who had detections") << "clear" << QList<qint64> {7, 8};
        QTest::newRow("cache cleared twice: the second changes nothing") << "clear twice" << QList<qint64> {7, 8};
        QTest::newRow("news cache and reads are no detection change") << "reads" << QList<qint64> {};
    }

    void detectionsChangedOncePerChange()
    {
        QFETCH(QString, road);
        QFETCH(QList<qint64>, announced);
        m_firstOf7 = storeFixture();

        QSignalSpy spy(storeEvents(), &StoreEvents::detectionsChanged);
        if (road == "new") {
            QVERIFY(KXDBManager::addDetectValueWithModel(newDetection(9, QStringLiteral("N"))) > 0);
        } else if (road == "new without database") {
            QVERIFY(QFile::remove(m_path));
            QCOMPARE(KXDBManager::addDetectValueWithModel(newDetection(9, QStringLiteral("N"))), -1);
        } else if (road == "delete") {
            KXDBManager::deleteItemFromDB(m_firstOf7, 12345);
            QCOMPARE(KXDBManager::getLatestDetectResults(10, 7).size(), 1);
        } else if (road == "delete missing") {
            KXDBManager::deleteItemFromDB(99999, 7);
        } else if (road == "history") {
            // Newest user first: two records of 9, one of 7, one user 7 already has.
            KXDBManager::addDetectItemValuesWithItems(
                {serverRecord(9, "S1"), serverRecord(7, "S2"), serverRecord(9, "S3"), serverRecord(7, "A")});
            QCOMPARE(KXDBManager::getLatestDetectResults(10, 9).size(), 2);
        } else if (road == "history nothing stored") {
            KXDBManager::addDetectItemValuesWithItems({serverRecord(7, "A"), serverRecord(7, "short", 11)});
            KXDBManager::addDetectItemValuesWithItems({});
        } else if (road == "one record") {
            SqliteDatabase db = KXDBManager::kelvuraLocalDB();
            QVERIFY(db.open(SqliteDatabase::ReadWrite));
            QVERIFY(KXDBManager::setScannedResultWithModel(serverRecord(9, "S1"), &db));
            QVERIFY(!KXDBManager::setScannedResultWithModel(serverRecord(9, "S1"), &db));
        } else if (road == "clear") {
            KXDBManager::clearCache();
            QVERIFY(KXDBManager::getLatestDetectResults(10, 7).isEmpty());
        } else if (road == "clear twice") {
            KXDBManager::clearCache();
            KXDBManager::clearCache();
        } else if (road == "reads") {
            BriefInformationList news;
            BriefInformationModel article;
            article.ID = 1;
            article.title = QStringLiteral("t");
            news.newsList.append(article);
            KXDBManager::updateInformationListWithList(news, 0);
            KXDBManager::getLatestDetectResults(10, 7);
            KXDBManager::checkIfQRExists(QStringLiteral("A"));
            QVERIFY(KXDBManager::addItemValueWithStandardID(1, 1, 2, 3) > 0);
        } else {
            QFAIL("unknown road");
        }
        QCOMPARE(userIDs(spy), announced);
    }

    // A listener that reads the store from inside the signal sees the change made.
    void listenersReadTheFinishedChange()
    {
        QList<int> seen;
        QObject receiver;
        connect(storeEvents(), &StoreEvents::detectionsChanged, &receiver,
                [&seen](qint64 userID) { seen << KXDBManager::getLatestDetectResults(10, userID).size(); });
        KXDBManager::addDetectValueWithModel(newDetection(7, QStringLiteral("A")));
        KXDBManager::addDetectItemValuesWithItems({serverRecord(7, "S1"), serverRecord(7, "S2")});
        KXDBManager::deleteItemFromDB(KXDBManager::getLatestDetectResultForUser(7)->ID, 7);
        KXDBManager::clearCache();
        QCOMPARE(seen, (QList<int> {1, 3, 2, 0}));
    }

    // currentUserChanged at every change of the user; accountChanged only when another
    // account (or nobody) is signed in afterwards.
    void currentUserChangedOncePerChange()
    {
        QSignalSpy spy(storeEvents(), &StoreEvents::currentUserChanged);
        QSignalSpy accounts(storeEvents(), &StoreEvents::accountChanged);

        UserInfoModel::reset(); // no user yet: nothing to change
        QCOMPARE(spy.count(), 0);

        // Sign-in: the table is cleared (no change of the user in memory), then the
        // user is saved twice, after the sign-in reply and after the profile.
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QCOMPARE(spy.count(), 0);
        UserInfoModel::clearTable();
        user->token = QStringLiteral("t0ken");
        user->ID = 42;
        user->saveOrUpdate();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(accounts.count(), 1);
        user->realname = QStringLiteral("王");
        user->birthday = QStringLiteral("1990-01-15");
        user->saveOrUpdate();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(accounts.count(), 1); // the same account's fields

        // Another instance written to the store is not the user in memory.
        UserInfoModel other;
        other.saveOrUpdate();
        QCOMPARE(spy.count(), 2);

        // Sign-out: reset, then the table cleared.
        UserInfoModel::reset();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(accounts.count(), 2);
        UserInfoModel::clearTable();
        QCOMPARE(spy.count(), 3);
        QVERIFY(UserInfoModel::sharedInstance()->token.isNull());
        UserInfoModel::reset(); // nobody signed in before either
        QCOMPARE(accounts.count(), 2);

        // Another account, then a third one straight after it.
        user->token = QStringLiteral("t1ken");
        user->ID = 43;
        user->saveOrUpdate();
        QCOMPARE(accounts.count(), 3);
        user->token = QStringLiteral("t2ken");
        user->ID = 44;
        user->saveOrUpdate();
        QCOMPARE(accounts.count(), 4);

        // A run that starts with a stored sign-in starts with that account.
        UserInfoModel::resetSharedInstanceForTesting();
        UserInfoModel::sharedInstance()->realname = QStringLiteral("李");
        UserInfoModel::sharedInstance()->saveOrUpdate();
        QCOMPARE(accounts.count(), 4);
    }

    void aSaveThatFailsStillAnnouncesTheUserInMemory()
    {
        QFile file(ObjectStore::databasePath()); // a store that is no database
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, '\x7f'));
        file.close();
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QSignalSpy spy(storeEvents(), &StoreEvents::currentUserChanged);
        user->token = QStringLiteral("t0ken");
        QVERIFY(!user->saveOrUpdate());
        QCOMPARE(spy.count(), 1);
    }

    // The history list keeps its own restore moments: a deletion keeps the pages the
    // history screen appended, and so does a change of the same user; only another
    // account (a sign-in, a sign-out) restores it, so nobody sees another's results.
    void historyIsNotRestoredByTheSignals()
    {
        for (int i = 0; i < 14; ++i)
            KXDBManager::addDetectValueWithModel(newDetection(7, QStringLiteral("Q%1").arg(i)));
        UserInfoModel::sharedInstance()->ID = 7;
        DetectionHistory *history = DetectionHistory::sharedInstance();
        history->restore();
        history->items += KXDBManager::getLatestDetectResults(10, history->items.last(), 7);
        QCOMPARE(history->items.size(), 14);

        const qint64 deleted = history->items.takeAt(3)->ID;
        KXDBManager::deleteItemFromDB(deleted, 7);
        QCOMPARE(history->items.size(), 13);

        UserInfoModel::sharedInstance()->realname = QStringLiteral("张三");
        UserInfoModel::sharedInstance()->saveOrUpdate();
        QCOMPARE(history->items.size(), 13);
        QCOMPARE(history->items.first()->user_id, QStringLiteral("7"));

        UserInfoModel::sharedInstance()->ID = 8;
        UserInfoModel::sharedInstance()->saveOrUpdate();
        QVERIFY(history->items.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStoreEvents)
#include "tst_storeevents.moc"
