// Nobody sees the results of the person before them: the demo account signs in from
// the personal centre, a rendered card is scanned on the scan tab, and after a
// sign-out, and with a second account, the history list, the home page, the result
// summary and the history screen show nothing of it; back on the demo account it is
// there again.
#include "account/LoginViewController.h"
#include "app/AppScenes.h"
#include "app/MainTabbarController.h"
#include "detect/ScanRoad.h"
#include "detect/ui/ScanViewController.h"
#include "home/MainPageTableViewController.h"
#include "home/PersonalCentreViewController.h"
#include "model/UserInfoModel.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDevices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "results/DetectResultViewController.h"
#include "results/HistoryTableViewController.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/ScriptedCamera.h"
#include "support/StandinServer.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
const QString kCard = QStringLiteral("A2026121200000042");

// The QR texts of the detections that the history list holds.
QStringList historyCodes()
{
    QStringList codes;
    for (const DetectResultModelPtr &item : DetectionHistory::sharedInstance()->items)
        codes.append(item->qrString);
    return codes;
}
} // namespace

class TestPrivacy : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedCamera> m_camera;
    std::unique_ptr<Window> m_window;
    QPointer<MainTabbarController> m_tabs;
    // The result summary and the history list, kept open on the home and information
    // tabs while the accounts change in the personal centre.
    QPointer<DetectResultViewController> m_summary;
    QPointer<HistoryTableViewController> m_history;

    template<class T>
    T *root(int tab) const
    {
        auto *nav = qobject_cast<NavigationController *>(m_tabs->viewControllers().value(tab));
        return nav ? qobject_cast<T *>(nav->rootViewController()) : nullptr;
    }
    NavigationController *stack(int tab) const
    {
        return qobject_cast<NavigationController *>(m_tabs->viewControllers().value(tab));
    }

    // Signs in through the sign-in screen of the personal centre.
    bool signIn(const QString &phone, const QString &password)
    {
        m_tabs->setSelectedIndex(MainTabbarController::PersonalCentreTab);
        QCoreApplication::processEvents();
        auto *centre = root<PersonalCentreViewController>(MainTabbarController::PersonalCentreTab);
        if (!centre || centre->loginButton()->isHidden())
            return false;
        QTest::mouseClick(centre->loginButton(), Qt::LeftButton);
        auto *presented = qobject_cast<NavigationController *>(m_tabs->presentedViewController());
        auto *login = presented ? qobject_cast<LoginViewController *>(presented->rootViewController()) : nullptr;
        if (!login)
            return false;
        login->userNameTextField()->setText(phone);
        login->passwordTextField()->setText(password);
        QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
        // Signed in, the profile fetched and the sign-in stack closed.
        return TestWaits::waitFor(
            [this, centre] {
                return !m_tabs->presentedViewController() && !UserInfoModel::sharedInstance()->token.isNull()
                       && centre->tableView()->numberOfRowsInSection(2) == 1;
            },
            10000);
    }

    // Signs out from the personal centre and closes the sign-in screen it opens.
    bool signOut()
    {
        m_tabs->setSelectedIndex(MainTabbarController::PersonalCentreTab);
        QCoreApplication::processEvents();
        auto *centre = root<PersonalCentreViewController>(MainTabbarController::PersonalCentreTab);
        TableViewCell *exit = centre ? centre->tableView()->cellForRowAtIndexPath(IndexPath(2, 0)) : nullptr;
        if (!exit)
            return false;
        QTest::mouseClick(exit, Qt::LeftButton, {}, exit->rect().center());
        if (!UserInfoModel::sharedInstance()->token.isNull() || !m_tabs->presentedViewController())
            return false;
        m_tabs->dismissViewController(false);
        // The server's answer to the sign-out (nothing is shown when it succeeds).
        QTest::qWait(100);
        return AlertView::visibleAlerts().isEmpty();
    }

    // What the screens that show stored detections show of the card: the history list
    // and the home page's result rows (present only while signed in).
    void verifyCardShown(bool shown)
    {
        QCOMPARE(historyCodes().contains(kCard), shown);
        const DetectResultModelPtr newest =
            KXDBManager::getLatestDetectResultForUser(UserInfoModel::sharedInstance()->ID);
        QCOMPARE(newest && newest->qrString == kCard, shown);
        auto *home = root<MainPageTableViewController>(MainTabbarController::HomeTab);
        QVERIFY(home);
        const auto homeShowsCard = [home] { return home->lastResult() && home->lastResult()->qrString == kCard; };
        QTRY_COMPARE(homeShowsCard(), shown);
        const bool signedIn = !UserInfoModel::sharedInstance()->token.isNull();
        QTRY_COMPARE(home->tableView()->numberOfRowsInSection(0), signedIn ? 4 : 1);
        if (m_summary) {
            const auto summaryShowsCard = [this] {
                return m_summary->latestResult() && m_summary->latestResult()->qrString == kCard;
            };
            QTRY_COMPARE(summaryShowsCard(), shown);
        }
        if (m_history) {
            // The table shows the list as it is now, not as it was for the last account.
            QTRY_COMPARE(m_history->tableView()->numberOfRowsInSection(0), int(historyCodes().size()));
            QCOMPARE(m_history->historyItems().size(), historyCodes().size());
        }
    }

    // Pushes a scene on a tab's stack and shows it once, so that it is loaded.
    template<class T>
    T *open(int tab, const QString &storyboard, const QString &scene)
    {
        auto *screen = qobject_cast<T *>(QWUtils::getControllerInstanceInStoryboard(storyboard, scene));
        if (!screen)
            return nullptr;
        m_tabs->setSelectedIndex(tab);
        stack(tab)->pushViewController(screen, false);
        QCoreApplication::processEvents();
        return screen;
    }

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        // The detail screen that the scan opens is built elsewhere; a plain screen stands in.
        if (!StoryboardRegistry::contains(QStringLiteral("Others"), QStringLiteral("ResultDetailsViewController")))
            StoryboardRegistry::registerScene(QStringLiteral("Others"), QStringLiteral("ResultDetailsViewController"),
                                              [] { return new ViewController; });
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        ServerConfig::setAccountServer(m_server->accountBase());
        ServerConfig::setDetectServer(m_server->detectBase());
        m_home = std::make_unique<TestHome>();
        m_home->installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        m_camera = std::make_unique<ScriptedCamera>();
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_tabs = new MainTabbarController;
        m_window->setRootViewController(m_tabs);
        m_window->makeKeyAndVisible();
    }

    void cleanupTestCase()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_camera.reset();
        UserInfoModel::resetSharedInstanceForTesting();
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
        m_home.reset();
        m_server.reset();
    }

    void resultsStayWithTheirAccount()
    {
        // The demo account scans a card.
        QVERIFY(signIn(StandinServer::demoPhone(), StandinServer::demoPassword()));
        UserInfoModel *user = UserInfoModel::sharedInstance();
        const qint64 demoID = user->ID;
        QVERIFY(demoID != 0);
        QVERIFY2(user->gender != 0 && !user->birthday.isEmpty(), "the demo account has a complete profile");
        m_tabs->setSelectedIndex(MainTabbarController::ScanTab);
        QCoreApplication::processEvents();
        auto *scan = root<ScanViewController>(MainTabbarController::ScanTab);
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        TestCardOptions options;
        options.text = kCard;
        options.modulePixels = 11;
        const TestCardRender card = TestCardRenderer::render(options);
        QVERIFY2(card.ok, qPrintable(card.error));
        m_camera->push(TestCardRenderer::toSensorOrientation(card.frame));
        QTRY_VERIFY_WITH_TIMEOUT(historyCodes().contains(kCard), 10000);
        QCOMPARE(KXDBManager::getLatestDetectResultForUser(demoID)->qrString, kCard);
        QCOMPARE(historyCodes().first(), kCard);
        stack(MainTabbarController::ScanTab)->popToRootViewController(false);
        m_summary = open<DetectResultViewController>(MainTabbarController::HomeTab, QStringLiteral("Main"),
                                                     DetectResultViewController::storyboardID());
        m_history = open<HistoryTableViewController>(MainTabbarController::InformationTab, QStringLiteral("Others"),
                                                     HistoryTableViewController::storyboardID());
        QVERIFY(m_summary && m_history);
        QTRY_VERIFY(m_history->tableView());
        verifyCardShown(true);

        // Signed out: nothing of it.
        QVERIFY(signOut());
        QCOMPARE(user->ID, 0);
        verifyCardShown(false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(historyCodes().isEmpty());

        // A second account: nothing of the first account's.
        const QString phone = m_server->freshPhone();
        const QString password = QStringLiteral("second123");
        QVERIFY(!m_server->registerAccount(phone, password).isEmpty());
        QVERIFY(signIn(phone, password));
        QVERIFY(user->ID != demoID);
        verifyCardShown(false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(historyCodes().isEmpty());
        QVERIFY(signOut());

        // Back on the demo account: there it is.
        QVERIFY(signIn(StandinServer::demoPhone(), StandinServer::demoPassword()));
        QCOMPARE(user->ID, demoID);
        verifyCardShown(true);
        QCOMPARE(historyCodes().first(), kCard);
    }
};

QTEST_MAIN(TestPrivacy)
#include "tst_privacy.moc"
