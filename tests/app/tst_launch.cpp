// Launch of the application, offscreen, in an application home of its own.
#include "KelvuraConfig.h"
#include "app/AppDelegate.h"
#include "app/AppScenes.h"
#include "app/IntroViewController.h"
#include "app/MainTabbarController.h"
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
#include "platform/ui/Window.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <optional>

namespace {
void activate(Window *w, bool active)
{
    QEvent e(active ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    QApplication::sendEvent(w, &e);
}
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
        EventLoopWatch watch;

        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        QStringList aside = QDir(home.documents()).entryList({QStringLiteral("Kelvura_core.db.damaged-*")});
        aside.removeIf([](const QString &name) { return name.endsWith("-wal") || name.endsWith("-shm"); });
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
        QVERIFY2(watch.longestGapMs() < 1000, qPrintable(QString::number(watch.longestGapMs())));
        if (Responsiveness::memoryMeasured())
            QVERIFY(Responsiveness::residentMegabytes() < 300);
    }

    void aMissingSeedDoesNotStopTheLaunch()
    {
        TestHome home;
        QTemporaryDir emptyBundle;
        AppEnvironment::setBundlePath(emptyBundle.path());
        AppDelegate delegate;
        QVERIFY(delegate.didFinishLaunchingWithOptions());
        AppEnvironment::setBundlePath(QString());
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
