#include "model/UserInfoModel.h"
#include "platform/SqliteDatabase.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTest>

#include <algorithm>

#include <memory>

class TestDetectionHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QString m_path;

    // Stores `count` detections of the user; returns their ids, oldest first.
    QList<qint64> store(qint64 userID, int count)
    {
        QList<qint64> ids;
        SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
        SqliteTransaction transaction(db);
        SqliteStatement insert = db.prepare("INSERT INTO Detect (user_id, qrcode, detect_date, score) "
                                            "VALUES (?, ?, '2024-07-21 08:00:00', 90)");
        for (int i = 0; i < count; ++i) {
            insert.reset();
            insert.bind(1, userID);
            insert.bind(2, QStringLiteral("U%1-%2").arg(userID).arg(i));
            if (!insert.exec())
                qWarning("insert failed: %s", qPrintable(db.errorMessage()));
            ids << db.lastInsertRowId();
        }
        transaction.commit();
        return ids;
    }

    static QList<qint64> ids(const QList<DetectResultModelPtr> &items)
    {
        QList<qint64> list;
        for (const DetectResultModelPtr &m : items)
            list << m->ID;
        return list;
    }

    static QList<qint64> newestFirst(QList<qint64> ids, int count)
    {
        std::reverse(ids.begin(), ids.end());
        return ids.mid(0, count);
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

    // Runs first: the single instance is created here.
    void sharedInstanceIsRestoredWhenCreated()
    {
        QCOMPARE(UserInfoModel::sharedInstance()->ID, 0); // nobody signed in
        const QList<qint64> anonymous = store(0, 3);
        store(5, 2);
        DetectionHistory *history = DetectionHistory::sharedInstance();
        QVERIFY(history);
        QCOMPARE(DetectionHistory::sharedInstance(), history);
        QCOMPARE(ids(history->items), newestFirst(anonymous, 10));
    }

    void restoreKeepsTheTenNewestOfTheUser()
    {
        const QList<qint64> mine = store(42, 7);
        store(43, 3);
        const QList<qint64> more = store(42, 7);
        UserInfoModel::sharedInstance()->ID = 42;
        DetectionHistory *history = DetectionHistory::sharedInstance();
        history->restore();
        QCOMPARE(history->items.size(), 10);
        QCOMPARE(ids(history->items), newestFirst(mine + more, 10));
        for (const DetectResultModelPtr &m : history->items)
            QCOMPARE(m->user_id, QStringLiteral("42"));
    }

    void restoreWithoutDetectionsGivesAnEmptyList()
    {
        store(1, 4);
        UserInfoModel::sharedInstance()->ID = 2;
        DetectionHistory *history = DetectionHistory::sharedInstance();
        history->restore();
        QVERIFY(history->items.isEmpty());
        QVERIFY(history->items.value(0).isNull());
    }

    void restoreAfterLoadingMoreGoesBackToTen()
    {
        const QList<qint64> mine = store(42, 14);
        UserInfoModel::sharedInstance()->ID = 42;
        DetectionHistory *history = DetectionHistory::sharedInstance();
        history->restore();
        // The history screen pages older detections into the same list.
        history->items += KXDBManager::getLatestDetectResults(10, history->items.last(), 42);
        QCOMPARE(history->items.size(), 14);
        QCOMPARE(ids(history->items), newestFirst(mine, 14));
        const QList<DetectResultModelPtr> before = history->items;

        // A new detection is stored: the list is read again, ten newest.
        const QList<qint64> newer = store(42, 1);
        history->restore();
        QCOMPARE(history->items.size(), 10);
        QCOMPARE(history->items.first()->ID, newer.first());
        QCOMPARE(ids(history->items), newestFirst(mine + newer, 10));
        // Models held elsewhere (a screen) stay valid after the list is replaced.
        QCOMPARE(before.last()->ID, mine.first());
    }

    // Nobody sees the detections of the person before them: signing in, signing out
    // and switching accounts restore the list at once; a change of the same user
    // keeps it, with the pages the history screen appended.
    void followsTheCurrentAccount()
    {
        const QList<qint64> first = store(42, 14);
        const QList<qint64> second = store(43, 2);
        UserInfoModel *user = UserInfoModel::sharedInstance();
        DetectionHistory *history = DetectionHistory::sharedInstance();
        history->restore();
        QVERIFY(history->items.isEmpty()); // nobody signed in

        const auto signIn = [user](qint64 id) {
            user->token = QStringLiteral("token-%1").arg(id);
            user->ID = id;
            user->telephone = QStringLiteral("1380000%1").arg(id);
            QVERIFY(user->saveOrUpdate());
        };
        signIn(42);
        QCOMPARE(ids(history->items), newestFirst(first, 10));
        QCOMPARE(history->userID(), 42);

        history->items += KXDBManager::getLatestDetectResults(10, history->items.last(), 42);
        user->realname = QStringLiteral("张三");
        QVERIFY(user->saveOrUpdate()); // a profile field: the same account
        QCOMPARE(history->items.size(), 14);

        UserInfoModel::reset(); // sign-out
        QVERIFY(history->items.isEmpty());
        QCOMPARE(history->userID(), 0);

        signIn(43);
        QCOMPARE(ids(history->items), newestFirst(second, 10));
        signIn(42);
        QCOMPARE(ids(history->items), newestFirst(first, 10));
    }

    void missingDatabaseGivesAnEmptyList()
    {
        store(42, 3);
        UserInfoModel::sharedInstance()->ID = 42;
        DetectionHistory *history = DetectionHistory::sharedInstance();
        history->restore();
        QCOMPARE(history->items.size(), 3);
        QFile::remove(m_path);
        history->restore();
        QVERIFY(history->items.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDetectionHistory)
#include "tst_detectionhistory.moc"
