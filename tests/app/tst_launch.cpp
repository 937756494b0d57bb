// Launch of the application, offscreen, in an application home of its own.
#include "KelvuraConfig.h"
#include "app/AppDelegate.h"
#include "app/AppScenes.h"
#include "app/IntroViewController.h"
#include "app/MainTabbarController.h"
#include "home/MainPageTableViewController.h"
#include "flows/HistorySync.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ShareService.h"
#include "platform/SmsService.h"
#include "platform/SqliteDatabase.h"
#include "platform/UIAnimations.h"
#include "platform/UserDefaults.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/HistoryTableViewController.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/Guards.h"
#include "support/QuietServers.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <csignal>
#include <memory>
#include <optional>
#include <sys/resource.h>

namespace {
void activate(Window *w, bool active)
{
    QEvent e(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QApplication::sendEvent(w, &e);
}
// Limits the size of files this process writes, as a full disk does, while it lives
// (SIGXFSZ ignored: a write past the limit then fails with EFBIG instead).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &m_before) != 0)
            return;
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    bool m_set = false;
    void (*m_signal)(int) = SIG_DFL;
};
} // namespace

class TestLaunch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    void firstLaunchShowsTheIntroAndCopiesTheSeed()
    {
        TestHome home;
        const QString copy = QWUtils::KXWritableDatabasePath();
        QVERIFY(!QFileInfo::exists(copy));
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        Window *window = delegate.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(Window::keyWindow(), window);
        QVERIFY(qobject_cast<IntroViewController *>(window->rootViewController()));
        QVERIFY(QFileInfo(copy).isWritable());
        QCOMPARE(TestHome::fileDigest(copy), TestHome::fileDigest(QWUtils::KXSeedDatabasePath()));
        QCOMPARE(window->size(), QSize(375, 667));
        QVERIFY(window->maximumWidth() > 375); // resizable
        QVERIFY(Reachability::sharedInstance()->isMonitoring());
    }

    void anyStoredIntroFlagOpensTheTabBar_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("YES") << "YES";
        QTest::newRow("NO") << "NO";
        QTest::newRow("empty") << "";
    }

    void anyStoredIntroFlagOpensTheTabBar()
    {
        QFETCH(QString, value);
        TestHome home;
        UserDefaults::setValue(QStringLiteral("hideInforView"), value);
        QVERIFY(UserDefaults::synchronize());
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        auto *tabs = qobject_cast<MainTabbarController *>(delegate.window()->rootViewController());
        QVERIFY(tabs);
        QCOMPARE(tabs->selectedIndex(), 0);
        QVERIFY(tabs->isOnScreen());
    }

    void theTabsAreHomeInformationScanAndPersonalCentre()
    {
        TestHome home;
        UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        auto *tabs = qobject_cast<MainTabbarController *>(delegate.window()->rootViewController());
        QVERIFY(tabs);
        const QStringList titles = {"首页", "资讯", "扫描", "我的"};
        QCOMPARE(tabs->viewControllers().size(), 4);
        for (int i = 0; i < 4; ++i) {
            auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().at(i));
            QVERIFY(nav);
            QCOMPARE(tabs->tabBar()->buttonAt(i)->text(), titles.at(i));
            QTest::mouseClick(tabs->tabBar()->buttonAt(i), Qt::LeftButton);
            QCOMPARE(tabs->selectedIndex(), i);
            QVERIFY(nav->isVisible());
            QCOMPARE(nav->navigationBar()->titleText(), titles.at(i));
        }
    }

    void anExistingCopyIsNeverReplaced()
    {
        TestHome home;
        const QString copy = QWUtils::KXWritableDatabasePath();
        // An older database: the seed's tables, and a row the seed does not have.
        QVERIFY(QFile::copy(QWUtils::KXSeedDatabasePath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO SysProvince (id, province) VALUES (99, 'older')")));
        }
        const QByteArray before = TestHome::fileDigest(copy);
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        QCOMPARE(TestHome::fileDigest(copy), before);
        QVERIFY(QDir(home.documents()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
    }

    // A working copy that can never work (not a database, or without the seed's
    // tables) is kept under another name and the seed copied anew: scans find their
    // products again and the server's history is stored again (no "no such table").
    void aBrokenCopyIsKeptAsideAndTheSeedCopiedAnew_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated to 0 bytes") << "truncated";
        QTest::newRow("damaged header") << "header";
        QTest::newRow("not a database") << "text";
        QTest::newRow("a database without the seed's tables") << "tables";
        QTest::newRow("a database without a reference table of the seed") << "reference";
    }
    void aBrokenCopyIsKeptAsideAndTheSeedCopiedAnew()
    {
        QFETCH(QString, damage);
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        // The application has used it (the idle connection of the store is open on it).
        QVERIFY(KXDBManager::getProductIDWithType(QStringLiteral("A")) > 0);
        if (damage == QLatin1String("tables")) {
            QVERIFY(QFile::remove(copy));
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite | SqliteDatabase::Create);
            QVERIFY(db.exec(QStringLiteral("CREATE TABLE Other (id INTEGER)")));
        } else if (damage == QLatin1String("reference")) {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("DROP TABLE SysProductDetect")));
            QVERIFY(db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        } else {
            QFile f(copy);
            QVERIFY(f.open(QIODevice::ReadWrite));
            if (damage == QLatin1String("truncated"))
                QVERIFY(f.resize(0));
            else if (damage == QLatin1String("header"))
                f.write(QByteArray(16, 'x'));
            else
                QVERIFY(f.resize(0) && f.write("an older database") > 0);
        }
        const QByteArray broken = TestHome::fileDigest(copy);

        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        QStringList aside = QDir(home.documents()).entryList({QStringLiteral("Kelvura_core.db.damaged-*")});
        aside.removeIf([](const QString &name) {
            return name.endsWith("-wal") || name.endsWith("-shm") || name.endsWith(".carried");
        });
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestHome::fileDigest(QDir(home.documents()).filePath(aside.first())), broken);
        QCOMPARE(TestHome::fileDigest(copy), TestHome::fileDigest(QWUtils::KXSeedDatabasePath()));
        QVERIFY(KXDBManager::getProductIDWithType(QStringLiteral("A")) > 0);

        // The server's history is stored again.
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(DetectionFixtures::historyReply(7, 3, QStringLiteral("A-AFTER-"))));
        ServerConfig::setDetectServer(peer.baseUrl());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("T-5");
        user->ID = 7;
        DetectionHistory::sharedInstance()->restore();
        auto outcome = std::make_shared<std::optional<HistorySync::Outcome>>();
        HistorySync::fetchHistoryItemsFromServer([outcome](const HistorySync::Outcome &o) { *outcome = o; });
        QTRY_VERIFY(outcome->has_value());
        ServerConfig::setDetectServer(QString());
        UserInfoModel::resetSharedInstanceForTesting();
        QCOMPARE(DetectionFixtures::storedQRCodes(7),
                 (QStringList {QStringLiteral("A-AFTER-2"), QStringLiteral("A-AFTER-1"), QStringLiteral("A-AFTER-0")}));
        if (Responsiveness::memoryMeasured())
            QVERIFY(Responsiveness::residentMegabytes() < 300);
    }

    // A working copy that lacks only tables the application fills itself (the article
    // cache, the detections) gets them, empty, and keeps everything else: nothing is
    // set aside, its detections stay where they are.
    void aCopyLackingOnlyFilledTablesGetsThem_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("the article cache") << QStringList {"News"};
        QTest::newRow("the article cache and the detection values") << QStringList {"News", "DetectItemValue"};
        QTest::newRow("every filled table") << QStringList {"News", "Detect", "DetectItemValue"};
    }
    void aCopyLackingOnlyFilledTablesGetsThem()
    {
        QFETCH(QStringList, dropped);
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        QVERIFY(DetectionFixtures::store(DetectionFixtures::record(
            7, QStringLiteral("A-KEPT-1"), QStringLiteral("2026-07-01 10:00:00"), DetectionFixtures::normalStandards())));
        {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("INSERT INTO SysProvince (id, province) VALUES (99, 'older')")));
            for (const QString &table : dropped)
                QVERIFY(db.exec(QStringLiteral("DROP TABLE %1").arg(table)));
        }

        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        QVERIFY(QDir(home.documents()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
        QCOMPARE(KXDBManager::addressStringWithProvinceID(99, 0), QStringLiteral("older"));
        QCOMPARE(DetectionFixtures::storedQRCodes(7),
                 dropped.contains("Detect") ? QStringList {} : QStringList {QStringLiteral("A-KEPT-1")});
        // Each table is there again and takes rows.
        BriefInformationList news;
        BriefInformationModel article;
        article.ID = 5;
        article.title = QStringLiteral("标题");
        news.newsList << article;
        KXDBManager::updateInformationListWithList(news, 101);
        QCOMPARE(KXDBManager::getInformationListWithTypeID(101).size(), 1);
        QVERIFY(DetectionFixtures::store(DetectionFixtures::record(
            7, QStringLiteral("A-NEW-1"), QStringLiteral("2026-07-02 10:00:00"), DetectionFixtures::normalStandards())));
        const DetectResultModelPtr newest = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(newest);
        QCOMPARE(newest->qrString, QStringLiteral("A-NEW-1"));
        QCOMPARE(newest->detailResults.size(), 12);
        QVERIFY(!newest->detailResults.first().detectionItem.isEmpty());
    }

    // A copy that has to be set aside still holds the detections that exist only on
    // this phone (the server has not acknowledged them): they are carried into the new
    // copy, with their values; those the server has come back with the next sync.
    void aSetAsideCopysLocalOnlyDetectionsAreCarriedOver()
    {
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        using DetectionFixtures::record;
        QVERIFY(DetectionFixtures::store(record(7, QStringLiteral("A-ACKED"), QStringLiteral("2026-07-01 10:00:00"),
                                                DetectionFixtures::normalStandards())));
        QVERIFY(DetectionFixtures::store(record(7, QStringLiteral("A-LOCAL-NULL"),
                                                QStringLiteral("2026-07-02 10:00:00"),
                                                DetectionFixtures::mixedStandards(), 41)));
        QVERIFY(DetectionFixtures::store(record(8, QStringLiteral("A-LOCAL-0"), QStringLiteral("2026-07-03 10:00:00"),
                                                DetectionFixtures::normalStandards(), 97)));
        const DetectResultModelPtr before = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(before);
        {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("UPDATE Detect SET upload_flag = 1 WHERE qrcode = 'A-ACKED'")));
            QVERIFY(db.exec(QStringLiteral("UPDATE Detect SET upload_flag = NULL WHERE qrcode = 'A-LOCAL-NULL'")));
            QVERIFY(db.exec(QStringLiteral("UPDATE Detect SET upload_flag = 0 WHERE qrcode = 'A-LOCAL-0'")));
            QVERIFY(db.exec(QStringLiteral("DROP TABLE SysProductDetect")));
            QVERIFY(db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")));
        }
        const QByteArray broken = TestHome::fileDigest(copy);

        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        QStringList aside = QDir(home.documents()).entryList({QStringLiteral("Kelvura_core.db.damaged-*")});
        aside.removeIf([](const QString &name) {
            return name.endsWith("-wal") || name.endsWith("-shm") || name.endsWith(".carried");
        });
        QCOMPARE(aside.size(), 1);
        QCOMPARE(TestHome::fileDigest(QDir(home.documents()).filePath(aside.first())), broken);
        QVERIFY(KXDBManager::getItemIDForProduct(1, 0) > 0); // the seed's tables are back

        QCOMPARE(DetectionFixtures::storedQRCodes(7), QStringList {QStringLiteral("A-LOCAL-NULL")});
        QCOMPARE(DetectionFixtures::storedQRCodes(8), QStringList {QStringLiteral("A-LOCAL-0")});
        const DetectResultModelPtr after = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(after);
        QCOMPARE(after->score, 41);
        QCOMPARE(after->dateString, before->dateString);
        QCOMPARE(after->detailResults.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(after->detailResults.at(i).detectionItem, before->detailResults.at(i).detectionItem);
            QCOMPARE(after->detailResults.at(i).valueDegree, before->detailResults.at(i).valueDegree);
        }
        // Still not acknowledged in the new copy.
        SqliteDatabase db(copy, SqliteDatabase::ReadOnly);
        SqliteStatement flags = db.prepare(QStringLiteral("SELECT count(*) FROM Detect WHERE upload_flag IS NOT 1"));
        QVERIFY(flags.step() == SqliteStatement::Row);
        QCOMPARE(flags.columnInt64(0), qint64(2));
    }

    // The launch that sets a damaged copy aside may end before its detections are
    // carried over: killed after the move or during the carry, or on a disk too full to
    // copy the seed. The next launch carries them, once, with their upload state; the
    // set-aside copy is marked carried only after its rows are in, and a launch after
    // that adds nothing.
    void anInterruptedCarryIsDoneAtTheNextLaunch_data()
    {
        QTest::addColumn<QString>("interruption");
        QTest::newRow("killed after the move, before the seed copy") << "moved";
        QTest::newRow("a full disk at the seed copy") << "full disk";
        QTest::newRow("killed before the carry committed") << "seed copied";
        QTest::newRow("killed after the carry committed, before the mark") << "carried";
    }
    void anInterruptedCarryIsDoneAtTheNextLaunch()
    {
        QFETCH(QString, interruption);
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        using DetectionFixtures::record;
        QVERIFY(DetectionFixtures::store(record(7, QStringLiteral("A-ACKED"), QStringLiteral("2026-07-01 10:00:00"),
                                                DetectionFixtures::normalStandards())));
        const qint64 pendingID = DetectionFixtures::storeScanned(record(
            7, QStringLiteral("A-PENDING"), QStringLiteral("2026-07-02 10:00:00"), DetectionFixtures::mixedStandards(), 41));
        const qint64 refusedID = DetectionFixtures::storeScanned(record(
            7, QStringLiteral("A-REFUSED"), QStringLiteral("2026-07-03 10:00:00"), DetectionFixtures::normalStandards(), 97));
        QVERIFY(pendingID > 0 && refusedID > 0);
        QVERIFY(KXDBManager::setUploadRefused(refusedID, QStringLiteral("A-REFUSED"), QStringLiteral("服务器拒收：参数错误")));
        const DetectResultModelPtr before = KXDBManager::getDetectResultWithID(pendingID);
        QVERIFY(before);
        // Damaged for good; kept in a rollback journal, so that a full disk can still read it.
        QString aside = KXDBManager::moveWorkingCopyAside();
        QVERIFY(!aside.isNull());
        QVERIFY(QFile::rename(aside, copy));
        for (const char *suffix : {"-wal", "-shm"})
            QFile::rename(aside + QLatin1String(suffix), copy + QLatin1String(suffix));
        {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
            QVERIFY(db.exec(QStringLiteral("DROP TABLE SysProductDetect")));
        }
        const auto seedCopy = [&copy] {
            return QFile::copy(QWUtils::KXSeedDatabasePath(), copy)
                   && QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        };
        if (interruption == QLatin1String("full disk")) {
            FileSizeLimit full(1024);
            QVERIFY(full.isSet());
            AppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions());
        } else {
            aside = KXDBManager::moveWorkingCopyAside();
            QVERIFY(!aside.isNull());
            if (interruption != QLatin1String("moved"))
                QVERIFY(seedCopy());
            if (interruption == QLatin1String("carried"))
                QCOMPARE(KXDBManager::carryLocalDetections(aside), 2);
        }
        const auto setAside = [&home] {
            QStringList names = QDir(home.documents()).entryList({QStringLiteral("Kelvura_core.db.damaged-*")});
            names.removeIf([](const QString &name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
            return names;
        };
        QCOMPARE(setAside().size(), 1); // not yet carried
        QCOMPARE(QFileInfo::exists(copy), interruption != QLatin1String("moved")
                                              && interruption != QLatin1String("full disk"));

        const QStringList expected {QStringLiteral("A-PENDING"), QStringLiteral("A-REFUSED")};
        for (int launch = 0; launch < 2; ++launch) {
            AppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions());
            QCOMPARE(DetectionFixtures::storedQRCodes(7), expected);
            QVERIFY(KXDBManager::getItemIDForProduct(1, 0) > 0);
            const QStringList names = setAside();
            QCOMPARE(names.size(), 2);
            QVERIFY(names.contains(names.first() + QStringLiteral(".carried")));
        }
        const QHash<qint64, QString> states = KXDBManager::getUnacknowledgedUploads(7);
        QCOMPARE(states.size(), 2);
        const QStringList reasons = states.values();
        QVERIFY(reasons.contains(QString()));
        QVERIFY(reasons.contains(QStringLiteral("服务器拒收：参数错误")));
        const DetectResultModelPtr after = KXDBManager::getLatestDetectResults(2, 7).last();
        QCOMPARE(after->qrString, QStringLiteral("A-PENDING"));
        QCOMPARE(after->score, 41);
        QVERIFY(after->uploadPending && after->uploadRefusal.isNull() && !after->valuesMissing);
        for (int i = 0; i < 12; ++i)
            QCOMPARE(after->detailResults.at(i).standard_id, before->detailResults.at(i).standard_id);
    }

    // A launch killed at any step of setting a damaged copy aside loses nothing. The
    // process that wrote last ended with its writes still in the log (-wal), not in the
    // file, so the file alone lacks them: the log must go with its file, and never be
    // read into the new copy made from the seed. Each kill step is built as the files
    // it leaves, then the application is launched twice.
    void aLaunchKilledWhileSettingACopyAsideLosesNothing_data()
    {
        QTest::addColumn<int>("moved"); // of the file, its -wal and its -shm, how many went aside
        QTest::newRow("killed before the move") << 0;
        QTest::newRow("killed after moving the file") << 1;
        QTest::newRow("killed after moving its -wal") << 2;
        QTest::newRow("killed after moving its -shm") << 3;
    }
    void aLaunchKilledWhileSettingACopyAsideLosesNothing()
    {
        QFETCH(int, moved);
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        const QStringList files {copy, copy + QStringLiteral("-wal"), copy + QStringLiteral("-shm")};
        QTemporaryDir killed;
        QStringList codes;
        {
            // A reader keeps every later write in the log: no checkpoint can pass it.
            SqliteDatabase reader(copy, SqliteDatabase::ReadWrite);
            QVERIFY(reader.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            QVERIFY(reader.exec(QStringLiteral("BEGIN")));
            SqliteStatement snapshot = reader.prepare(QStringLiteral("SELECT count(*) FROM Detect"));
            QVERIFY(snapshot.step() == SqliteStatement::Row);
            for (int i = 0; i < 40; ++i) {
                const QString qr = QStringLiteral("A-PENDING-%1").arg(i, 2, 10, QLatin1Char('0'));
                QVERIFY(DetectionFixtures::storeScanned(DetectionFixtures::record(
                            7, qr, QStringLiteral("2026-07-01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')),
                            i % 2 ? DetectionFixtures::mixedStandards() : DetectionFixtures::normalStandards(),
                            50 + i))
                        > 0);
                codes << qr;
            }
            {
                // Damaged for good: a reference table gone.
                SqliteDatabase writer(copy, SqliteDatabase::ReadWrite);
                QVERIFY(writer.exec(QStringLiteral("DROP TABLE SysProductDetect")));
            }
            // The files as the ended process left them.
            for (int f = 0; f < files.size(); ++f)
                QVERIFY(QFile::copy(files.at(f), killed.filePath(QString::number(f))));
            snapshot = SqliteStatement();
            reader.exec(QStringLiteral("COMMIT"));
        }
        {
            SqliteDatabase file(killed.filePath(QStringLiteral("0")), SqliteDatabase::ReadOnly);
            SqliteStatement rows = file.prepare(QStringLiteral("SELECT count(*) FROM Detect"));
            QVERIFY(rows.step() == SqliteStatement::Row);
        }
        for (int f = 0; f < files.size(); ++f) {
            QFile::remove(files.at(f));
            QVERIFY(QFile::copy(killed.filePath(QString::number(f)), files.at(f)));
            QFile::setPermissions(files.at(f), QFile::ReadOwner | QFile::WriteOwner);
        }
        const QString aside = copy + QStringLiteral(".damaged-20260701-120000");
        const QStringList suffixes {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
        for (int f = 0; f < moved; ++f)
            QVERIFY(QFile::rename(copy + suffixes.at(f), aside + suffixes.at(f)));

        for (int launch = 0; launch < 2; ++launch) {
            AppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions());
            QVERIFY(KXDBManager::getItemIDForProduct(1, 0) > 0); // the seed's tables
            QCOMPARE(DetectionFixtures::storedQRCodes(7), codes);
            const QList<DetectResultModelPtr> stored = KXDBManager::getLatestDetectResults(50, 7);
            QCOMPARE(stored.size(), 40);
            for (const DetectResultModelPtr &d : stored) {
                QVERIFY2(!d->valuesMissing && d->uploadPending && d->uploadRefusal.isNull(), qPrintable(d->qrString));
                QCOMPARE(d->detailResults.size(), 12);
                QVERIFY(!d->detailResults.first().detectionItem.isEmpty());
            }
            QCOMPARE(KXDBManager::getPendingUploadIDs(7).size(), 40);
        }
        // The set-aside copy has its log files again, and no log is left over.
        QVERIFY(QFileInfo::exists(aside + QStringLiteral("-wal")) || moved == 0);
        QVERIFY(QDir(home.documents()).entryList({QStringLiteral("*.stray-*")}).isEmpty());
    }

    // A copy of an earlier version lacks the refusal column and the table of deleted
    // cards: the launch adds them, once, however often it runs (two copies launching
    // at once take turns); nothing adds them on the way of a write.
    void theLaunchBringsAnEarlierCopyUpToDate()
    {
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        const auto columns = [&copy] {
            SqliteDatabase db(copy, SqliteDatabase::ReadOnly);
            SqliteStatement s = db.prepare(QStringLiteral(
                "SELECT (SELECT count(*) FROM pragma_table_info('Detect') WHERE name = 'upload_refusal'), "
                "(SELECT count(*) FROM sqlite_master WHERE name = 'DeletedDetection')"));
            return s.step() == SqliteStatement::Row ? QPair<qint64, qint64>(s.columnInt64(0), s.columnInt64(1))
                                                    : QPair<qint64, qint64>(-1, -1);
        };
        QCOMPARE(columns(), (QPair<qint64, qint64>(1, 1)));
        {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY2(db.exec(QStringLiteral("ALTER TABLE Detect DROP COLUMN upload_refusal")), qPrintable(db.errorMessage()));
            QVERIFY(db.exec(QStringLiteral("DROP TABLE DeletedDetection")));
        }
        QCOMPARE(columns(), (QPair<qint64, qint64>(0, 0)));
        // A refusal before any launch brought the copy up to date is not recorded; the
        // detection stays pending and nothing changes the schema on the way.
        const qint64 id = DetectionFixtures::storeScanned(DetectionFixtures::record(
            7, QStringLiteral("A-OLD"), QStringLiteral("2026-07-01 10:00:00"), DetectionFixtures::normalStandards()));
        QVERIFY(id > 0);
        QVERIFY(!KXDBManager::setUploadRefused(id, QStringLiteral("A-OLD"), QStringLiteral("参数错误")));
        QCOMPARE(columns(), (QPair<qint64, qint64>(0, 0)));
        QVERIFY(KXDBManager::isUploadPending(id, QStringLiteral("A-OLD")));

        for (int launch = 0; launch < 2; ++launch) {
            AppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions());
            QCOMPARE(columns(), (QPair<qint64, qint64>(1, 1)));
        }
        QVERIFY(KXDBManager::setUploadRefused(id, QStringLiteral("A-OLD"), QStringLiteral("参数错误")));
        QCOMPARE(KXDBManager::getUnacknowledgedUploads(7).value(id), QStringLiteral("参数错误"));
    }

    // After a normal close (no log files), a launch on a full disk cannot open the
    // database: the home page and the history say that the records cannot be read,
    // not that there are none, and the file is left as it was; with space again, the
    // next launch shows them. The full disk is a file-size limit on this process
    // (which holds for root too): the database's shared-memory file cannot grow.
    void aDatabaseThatCannotBeOpenedIsSaidSoAndKept()
    {
        TestHome home;
        home.installSeedDatabase();
        const QString copy = QWUtils::KXWritableDatabasePath();
        {
            SqliteDatabase db(copy, SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
            QVERIFY(db.exec(QStringLiteral(
                "INSERT INTO Detect (user_id, qrcode, detect_date, score, upload_flag) VALUES (7, 'A-KEPT', "
                "'2026-07-01 10:00:00', 88, 1)")));
        }
        QVERIFY(!QFileInfo::exists(copy + "-wal") && !QFileInfo::exists(copy + "-shm"));
        const QByteArray digest = TestHome::fileDigest(copy);
        UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        QVERIFY(UserDefaults::synchronize());
        QuietServers servers;
        UserInfoModel::sharedInstance()->ID = 7;
        UserInfoModel::sharedInstance()->token = QStringLiteral("T-7");

        auto homePage = [](AppDelegate &delegate) -> MainPageTableViewController * {
            auto *tabs = qobject_cast<MainTabbarController *>(delegate.window()->rootViewController());
            auto *nav = tabs ? qobject_cast<NavigationController *>(tabs->viewControllers().at(0)) : nullptr;
            return nav ? qobject_cast<MainPageTableViewController *>(nav->viewControllers().first()) : nullptr;
        };
        {
            FileSizeLimit full(1024);
            QVERIFY(full.isSet());
            AppDelegate delegate;
            QVERIFY(delegate.didFinishLaunchingWithOptions());
            MainPageTableViewController *page = homePage(delegate);
            QVERIFY(page);
            QTRY_VERIFY(page->tableView() && page->tableView()->cellForRowAtIndexPath(IndexPath {0, 2}));
            QVERIFY(!page->lastResult());
            QVERIFY(page->recordsUnreadable());
            auto *status = qobject_cast<HealthStatusTableViewCell *>(
                page->tableView()->cellForRowAtIndexPath(IndexPath {0, 2}));
            QVERIFY(status);
            QCOMPARE(status->hintLabel()->text(), QStringLiteral("无法读取检测记录"));
            QVERIFY(status->hintLabel()->isVisibleTo(status));

            DetectionHistory::sharedInstance()->restore();
            QVERIFY(!DetectionHistory::sharedInstance()->readable());
            auto *history = new HistoryTableViewController;
            page->navigationController()->pushViewController(history, false);
            QTRY_VERIFY(history->tableView());
            auto *label = qobject_cast<QLabel *>(history->tableView()->tableFooterView());
            QVERIFY(label);
            QCOMPARE(label->text(), QStringLiteral("无法读取检测记录"));
        }
        QCOMPARE(TestHome::fileDigest(copy), digest);
        QVERIFY(QDir(home.documents()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());

        // Space again: the next launch reads the records.
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        MainPageTableViewController *page = homePage(delegate);
        QVERIFY(page);
        QTRY_VERIFY(page->lastResult());
        QCOMPARE(page->lastResult()->qrString, QStringLiteral("A-KEPT"));
        QVERIFY(!page->recordsUnreadable());
        DetectionHistory::sharedInstance()->restore();
        QVERIFY(DetectionHistory::sharedInstance()->readable());
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 1);
        UserInfoModel::resetSharedInstanceForTesting();
    }

    void aMissingSeedDoesNotStopTheLaunch()
    {
        TestHome home;
        QTemporaryDir emptyBundle;
        std::optional<BundlePathGuard> bundle(std::in_place, emptyBundle.path());
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        bundle.reset();
        QVERIFY(delegate.window()->rootViewController());
        QVERIFY(!QFileInfo::exists(QWUtils::KXWritableDatabasePath()));
    }

    void enterForegroundOnEveryReturnButNotAtLaunch()
    {
        TestHome home;
        int posted = 0;
        QObject *object = nullptr;
        QObject listener;
        NotificationCenter::defaultCenter()->addObserver(&listener, QStringLiteral("EnterForeground"),
                                                         [&](const Notification &n) {
                                                             ++posted;
                                                             object = n.object;
                                                         });
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        Window *window = delegate.window();
        QTest::qWait(20);
        activate(window, true); // the launch's own activation, if the platform sent none
        QCOMPARE(posted, 0);

        activate(window, false);
        QCOMPARE(posted, 0);
        activate(window, true);
        QCOMPARE(posted, 1);
        activate(window, false);
        activate(window, true);
        QCOMPARE(posted, 2);
        QCOMPARE(object, &delegate);
    }

    void servicesAndLookAreSetUp()
    {
        TestHome home;
        SmsService::reset();
        ShareService::reset();
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();

        QVERIFY(SmsService::isRegistered());
        QCOMPARE(SmsService::appKey(), QString::fromUtf8(KELVURA_SMS_APP_KEY));
        QVERIFY(SmsService::appSecret() == QString::fromUtf8(KELVURA_SMS_APP_SECRET)); // secrets stay out of the output
        QCOMPARE(ShareService::appKey(), QString::fromUtf8(KELVURA_SHARE_APP_KEY));
        QCOMPARE(ShareService::activePlatforms(), QList<int>({1, 18, 997, 998}));
        QCOMPARE(ShareService::configuration(998).authType, QStringLiteral("both"));
        QCOMPARE(ShareService::configuration(998).appId, QString::fromUtf8(KELVURA_QQ_APP_ID));
        QCOMPARE(ShareService::configuration(1).authType, QStringLiteral("both"));
        QVERIFY(ShareService::configuration(997).appSecret == QString::fromUtf8(KELVURA_WECHAT_APP_SECRET));
        QVERIFY(!ShareService::configuration(18).configured);
        QCOMPARE(ShareService::connectedSdks(998).size(), 2);
        QCOMPARE(ShareService::connectedSdks(997).size(), 1);
        QCOMPARE(ShareService::connectedSdks(1).size(), 1);
        QVERIFY(ShareService::connectedSdks(18).isEmpty());

        const NavigationBar::Appearance &nav = NavigationBar::appearance();
        QCOMPARE(nav.barTintColor.value_or(QColor()), QColor(0x21, 0x94, 0xd3));
        QCOMPARE(nav.titleColor, QColor(Qt::white));
        QCOMPARE(nav.titleFont.pixelSize(), 19);
        QVERIFY(!nav.backIndicatorImage.isNull());
        QVERIFY(!nav.backButtonTitleVisible);
        QVERIFY(nav.shadowImage.has_value() && nav.shadowImage->isNull());
        QCOMPARE(TabBar::appearance().selectedTitleColor, QColor(0x3a, 0x76, 0xa5));
        QCOMPARE(nav.backIndicatorImage, BundleImage::image(QStringLiteral("nav_arr"), QSize(), 2.0));

        // Tab bar: grey titles, no default background, a light-grey line 0.3 points high
        // and as wide as the screen above the bar.
        const TabBar::Appearance &tab = TabBar::appearance();
        QCOMPARE(tab.titleColor, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        QVERIFY(tab.backgroundImage.has_value() && tab.backgroundImage->isNull());
        QVERIFY(tab.shadowImage.has_value() && !tab.shadowImage->isNull());
        const QImage &line = *tab.shadowImage;
        QCOMPARE(line.width() / line.devicePixelRatio(), 375.0);
        QVERIFY(qAbs(line.height() / line.devicePixelRatio() - 0.3) < 1e-9);
        QCOMPARE(line.pixelColor(0, 0).rgba(), QColor::fromRgbF(0.667f, 0.667f, 0.667f).rgba());

        // Keyboard: on, resign on a touch outside, tint from the text field, no toolbar.
        KeyboardManager *keyboard = KeyboardManager::sharedInstance();
        QVERIFY(keyboard->isEnabled());
        QVERIFY(keyboard->shouldResignOnTouchOutside());
        QVERIFY(keyboard->shouldToolbarUsesTextFieldTintColor());
        QVERIFY(!keyboard->enableAutoToolbar());
    }

    void pushedScreensShowOnlyTheBackArrow()
    {
        TestHome home;
        UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        auto *tabs = qobject_cast<MainTabbarController *>(delegate.window()->rootViewController());
        auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().at(0));
        auto *pushed = new ViewController;
        pushed->setTitle(QStringLiteral("历史数据"));
        nav->pushViewController(pushed, true);
        QToolButton *back = nav->navigationBar()->backButton();
        QVERIFY(back->isVisible());
        QVERIFY(back->text().isEmpty());
        QVERIFY(!back->icon().isNull());
        // The bar wears the application's blue.
        const QImage shot = delegate.window()->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() - 3, 10).rgb(), QColor(0x21, 0x94, 0xd3).rgb());
    }
};

QTEST_MAIN(TestLaunch)
#include "tst_launch.moc"
