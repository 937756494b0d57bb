// What a scan leaves behind, with the stand-in answering or not: the detection that
// this scan stored is sent as it is stored, whatever becomes of its detail screen,
// and one the server did not take is marked and sent at the next start; the detail
// screen shows it, also when it loads long after the scan; a card the user already
// has is not read, stored or uploaded again; a card waiting when the account changes
// is dropped; the camera reads nothing until the profile has gender and birthday; a
// card that cannot be stored is told once.
#include "app/AppScenes.h"
#include "app/MainTabbarController.h"
#include "detect/ScanRoad.h"
#include "detect/ui/ScanViewController.h"
#include "flows/DetectionUpload.h"
#include "flows/HistorySync.h"
#include "net/QWNetworkManager.h"
#include "model/UserInfoModel.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDataOutput.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "results/ResultDetailsViewController.h"
#include "home/MainPageTableViewController.h"
#include "home/PersonalCentreViewController.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/HistoryTableViewCell.h"
#include "results/HistoryTableViewController.h"
#include "results/QWLineChart.h"
#include "results/SingleIndexViewController.h"
#include "results/SuggestionTableViewCell.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/Guards.h"
#include "support/NobodyListens.h"
#include "support/RequestsInFlight.h"
#include "support/ScriptedCamera.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QDateTime>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace DetectionFixtures;

namespace {

// A card as a phone held over it shows it on a 375-point screen, in the camera's
// sensor orientation.
QImage cardFrame(const QString &text)
{
    TestCardOptions o;
    o.text = text;
    o.modulePixels = 11;
    const TestCardRender card = TestCardRenderer::render(o);
    return card.ok ? TestCardRenderer::toSensorOrientation(card.frame) : QImage();
}

// Counts the notices shown over a screen.
class NoticeCounter : public QObject
{
public:
    explicit NoticeCounter(QWidget *screen) { screen->installEventFilter(this); }
    int shown = 0;
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            if (auto *hud = qobject_cast<ProgressHUD *>(static_cast<QChildEvent *>(event)->child())) {
                ++shown;
                // Its text is set right after it shows.
                QMetaObject::invokeMethod(
                    this, [this, hud = QPointer<ProgressHUD>(hud)] { texts << (hud ? hud->labelText() : QString()); },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};

} // namespace

class TestScanResult : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStandin> m_standin;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ScriptedCamera> m_camera;
    std::unique_ptr<Window> m_window;
    QPointer<MainTabbarController> m_tabs;
    int m_cards = 0;
    // A detection server address where nothing answers, for the whole test case.
    NobodyListens m_nobody;

    NavigationController *scanStack() const
    {
        return qobject_cast<NavigationController *>(m_tabs->viewControllers().at(MainTabbarController::ScanTab));
    }
    ScanViewController *openScanTab()
    {
        m_tabs->setSelectedIndex(MainTabbarController::ScanTab);
        QCoreApplication::processEvents();
        return qobject_cast<ScanViewController *>(scanStack()->rootViewController());
    }
    ResultDetailsViewController *detailOnTop() const
    {
        return qobject_cast<ResultDetailsViewController *>(scanStack()->topViewController());
    }
    QString newCardText() { return QStringLiteral("A20261215%1").arg(++m_cards + 500, 8, 10, QLatin1Char('0')); }
    qint64 userID() const { return UserInfoModel::sharedInstance()->ID; }
    // The user's stored detections with that code.
    int storedWith(const QString &qrcode) const
    {
        int n = 0;
        for (const DetectResultModelPtr &d : KXDBManager::getLatestDetectResults(1000, userID()))
            n += d->qrString == qrcode ? 1 : 0;
        return n;
    }
    // The camera reads the card once: the code is decoded and, after the wait, handled.
    bool readOnce(ScanViewController *scan, const QImage &frame)
    {
        if (!scan->capture()->running())
            return false;
        m_camera->push(frame);
        return ScriptedHttpPeer::waitUntil([scan] { return scan->isWaitingForResult(); }, 5000)
               && ScriptedHttpPeer::waitUntil([scan] { return !scan->isWaitingForResult(); }, 5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        m_standin = std::make_unique<SignedInStandin>();
        QVERIFY2(m_standin->errorString().isNull(), qPrintable(m_standin->errorString()));
    }

private:
    // The application's window with its tabs, as a launch makes it.
    void openWindow()
    {
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_tabs = new MainTabbarController;
        m_window->setRootViewController(m_tabs);
        m_window->makeKeyAndVisible();
    }

    // The application ends: its window and every screen go, unloaded screens too.
    void quit()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool pendingUpload(const QString &card) const
    {
        for (const DetectResultModelPtr &d : KXDBManager::getLatestDetectResults(1000, userID()))
            if (d->qrString == card)
                return d->uploadPending;
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_home = m_standin->freshHome();
        m_camera = std::make_unique<ScriptedCamera>();
        openWindow();
        // The home page fetches the profile and synchronises the history first.
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->gender = 2;
        user->birthday = QStringLiteral("1988-05-12");
    }

    void cleanup()
    {
        RequestsInFlight::waitUntilAnswered();
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_camera.reset();
        m_home.reset();
    }

    void cleanupTestCase() { m_standin.reset(); }

    // The scan tab is left during the wait: the card is stored, but its detail screen
    // loads only when the tab comes back. A newer record stored meanwhile (one the
    // history brings from another phone) is neither shown nor uploaded there.
    void detailShowsAndUploadsTheScannedCard()
    {
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const QString card = newCardText();
        m_camera->push(cardFrame(card));
        QTRY_VERIFY(scan->isWaitingForResult());
        m_tabs->setSelectedIndex(MainTabbarController::HomeTab);
        QTRY_COMPARE(storedWith(card), 1);
        QVERIFY(detailOnTop());

        const QString otherPhone = QStringLiteral("A2026121599OTHER1");
        KXDBManager::addDetectItemValuesWithItems(
            {record(userID(), otherPhone,
                    QDateTime::currentDateTime().addDays(2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    mixedStandards(), 40)});
        QCOMPARE(KXDBManager::getLatestDetectResultForUser(userID())->qrString, otherPhone);

        openScanTab();
        ResultDetailsViewController *detail = detailOnTop();
        QVERIFY(detail);
        QTRY_VERIFY(detail->isVisible() && detail->resultInfo());
        QCOMPARE(detail->resultInfo()->qrString, card);
        QVERIFY(detail->navigationItem()->rightBarButtonItem()); // "确定"
        QVERIFY(detail->descriptionLabel()->text().contains(
            QStringLiteral("您的检测结果为%1分").arg(detail->resultInfo()->score)));
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return standinReceived(m_standin->server(), card).records == 1; },
                                            15000));
        QCOMPARE(standinReceived(m_standin->server(), card).uploads.size(), 1);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(standinReceived(m_standin->server(), otherPhone).uploads.size(), 0);
        QCOMPARE(standinReceived(m_standin->server(), otherPhone).records, 0);
    }

    // The scan tab is left during the wait, then the application quits before the
    // detail screen ever loads: the detection reaches the server all the same, once;
    // the next start sends nothing more.
    void leftDuringTheWaitThenQuit()
    {
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const QString card = newCardText();
        m_camera->push(cardFrame(card));
        QTRY_VERIFY(scan->isWaitingForResult());
        m_tabs->setSelectedIndex(MainTabbarController::HomeTab);
        QTRY_COMPARE(storedWith(card), 1);
        quit();
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return standinReceived(m_standin->server(), card).records == 1; },
                                            20000));
        QTRY_VERIFY_WITH_TIMEOUT(!pendingUpload(card), 20000);

        openWindow();
        DetectionUpload::watchPendingUploads(); // as the launch does
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        const StandinReceived received = standinReceived(m_standin->server(), card);
        QCOMPARE(received.uploads.size(), 1);
        QCOMPARE(received.records, 1);
    }

    // Read while the detection server is down: stored, marked as not uploaded on its
    // detail and in the history; the server back and the application started again,
    // it is sent, once, and the mark goes.
    void readWhileTheServerIsDown()
    {
        const ServerAddressGuard servers;
        ServerConfig::setDetectServer(m_nobody.baseUrl());
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const QString card = newCardText();
        m_camera->push(cardFrame(card));
        QTRY_VERIFY(detailOnTop() && detailOnTop()->isVisible() && detailOnTop()->resultInfo());
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QVERIFY(pendingUpload(card));
        QVERIFY(detailOnTop()->uploadPendingLabel()->isVisible());
        QVERIFY(DetectionHistory::sharedInstance()->items.first()->uploadPending);
        QCOMPARE(DetectionHistory::sharedInstance()->items.first()->qrString, card);
        quit();

        ServerConfig::setDetectServer(m_standin->server().detectBase());
        openWindow();
        DetectionUpload::watchPendingUploads(); // as the launch does
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return standinReceived(m_standin->server(), card).records == 1; },
                                            20000));
        QTRY_VERIFY_WITH_TIMEOUT(!pendingUpload(card), 20000);
        QVERIFY(!DetectionHistory::sharedInstance()->items.first()->uploadPending);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(standinReceived(m_standin->server(), card).uploads.size(), 1);
    }

    // A new phone reads a card, which reaches the server before the phone's first
    // history synchronisation: the synchronisation still brings every other result of
    // the account, not only those newer than the card.
    void firstSynchronisationAfterAnUploadedScanBringsEverything()
    {
        // A new phone whose first synchronisation, the home page's, fails.
        quit();
        m_camera.reset();
        m_home.reset();
        m_home = m_standin->freshHome();
        m_camera = std::make_unique<ScriptedCamera>();
        const ServerAddressGuard servers;
        ServerConfig::setDetectServer(m_nobody.baseUrl());
        openWindow();
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->gender = 2;
        user->birthday = QStringLiteral("1988-05-12");
        // Nothing of the account on the phone yet, whatever that synchronisation did.
        KXDBManager::clearCache();
        DetectionHistory::sharedInstance()->restore();
        QVERIFY(storedQRCodes(userID()).isEmpty());
        ServerConfig::setDetectServer(m_standin->server().detectBase());

        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const QString card = newCardText();
        m_camera->push(cardFrame(card));
        QTRY_VERIFY(detailOnTop() && detailOnTop()->resultInfo());
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return standinReceived(m_standin->server(), card).records == 1; },
                                            15000));
        QTRY_VERIFY(!pendingUpload(card));
        QCOMPARE(storedQRCodes(userID()), QStringList {card});

        // What the server lists for the account: the card among the others.
        QStringList onServer;
        bool answered = false;
        QWNetworkManager::fetchLatestResultsWithToken(
            UserInfoModel::sharedInstance()->token, QString::number(userID()),
            [&](const std::optional<QList<ScannedResult>> &list) {
                for (const ScannedResult &r : list.value_or(QList<ScannedResult>()))
                    onServer << r.qrcode;
                answered = true;
            },
            [&](const QString &) { answered = true; });
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return answered; }, 30000));
        QVERIFY(onServer.contains(card));
        QVERIFY(onServer.size() > 1);

        for (int round = 0; round < 2; ++round) {
            bool done = false;
            HistorySync::fetchHistoryItemsFromServer([&](const HistorySync::Outcome &) { done = true; });
            QVERIFY(ScriptedHttpPeer::waitUntil([&] { return done; }, 30000));
            QStringList stored = storedQRCodes(userID());
            stored.sort();
            QStringList expected = onServer;
            expected.sort();
            QCOMPARE(stored, expected);
        }
    }

    // A card read while the server does not answer, then 清理缓存 and the server
    // back: the history synchronisation brings the account's older results after the
    // card, with higher local ids. What the user reads still goes by date: the card
    // is the history's first row and the home page's latest result (0 days since the
    // last check), and the trend's points run from the oldest date to the newest.
    void newestResultFirstAfterClearingTheCache()
    {
        const ServerAddressGuard servers;
        ServerConfig::setDetectServer(m_nobody.baseUrl());
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const QString card = newCardText();
        m_camera->push(cardFrame(card));
        QTRY_VERIFY(detailOnTop() && detailOnTop()->isVisible() && detailOnTop()->resultInfo());
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QVERIFY(pendingUpload(card));
        const DetectResultModelPtr read = detailOnTop()->resultInfo();

        // 我的 → 清理缓存 → 确认: the card, not yet on the server, stays.
        m_tabs->setSelectedIndex(MainTabbarController::PersonalCentreTab);
        auto *centreStack =
            qobject_cast<NavigationController *>(m_tabs->viewControllers().at(MainTabbarController::PersonalCentreTab));
        auto *centre = qobject_cast<PersonalCentreViewController *>(centreStack->rootViewController());
        QVERIFY(centre);
        QTRY_VERIFY(centre->isOnScreen());
        const auto tapRow = [centre](const QString &title) {
            TableView *table = centre->tableView();
            for (int section = 0; section < table->numberOfSections(); ++section)
                for (int row = 0; row < table->numberOfRowsInSection(section); ++row)
                    if (TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath(section, row));
                        cell && cell->textLabel()->text() == title) {
                        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(60, cell->height() / 2));
                        return true;
                    }
            return false;
        };
        QVERIFY(tapRow(QStringLiteral("清理缓存")));
        QTRY_VERIFY(ActionSheet::topSheet());
        ActionSheet::topSheet()->clickButtonAtIndex(0); // "确认"
        QCOMPARE(storedQRCodes(userID()), QStringList {card});

        // The server back; 历史数据 synchronises and lists the account's results.
        ServerConfig::setDetectServer(m_standin->server().detectBase());
        QVERIFY(tapRow(QStringLiteral("历史数据")));
        HistoryTableViewController *history = nullptr;
        QTRY_VERIFY((history = qobject_cast<HistoryTableViewController *>(centreStack->topViewController())));
        QTRY_VERIFY_WITH_TIMEOUT(storedQRCodes(userID()).size() > 4, 30000);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QTRY_VERIFY(history->tableView()->numberOfRowsInSection(0) > 4);
        QCOMPARE(storedQRCodes(userID()).first(), card); // stored first, lowest id
        auto *first = qobject_cast<HistoryTableViewCell *>(history->tableView()->cellForRowAtIndexPath(IndexPath(0, 0)));
        QVERIFY(first);
        QCOMPARE(first->dateLabel()->text(), read->dateString);
        QStringList rowDates;
        for (int row = 0; row < history->tableView()->numberOfRowsInSection(0); ++row)
            if (auto *cell =
                    qobject_cast<HistoryTableViewCell *>(history->tableView()->cellForRowAtIndexPath(IndexPath(0, row))))
                rowDates << cell->dateLabel()->text();
        QStringList newestFirst = rowDates;
        std::sort(newestFirst.begin(), newestFirst.end(), std::greater<QString>());
        QCOMPARE(rowDates, newestFirst);

        // The home page: the card's degree, 0 days since the last check.
        m_tabs->setSelectedIndex(MainTabbarController::HomeTab);
        auto *homeStack = qobject_cast<NavigationController *>(m_tabs->viewControllers().at(MainTabbarController::HomeTab));
        auto *home = qobject_cast<MainPageTableViewController *>(homeStack->rootViewController());
        QVERIFY(home);
        QTRY_VERIFY(home->lastResult() && home->lastResult()->qrString == card);
        auto *status = qobject_cast<HealthStatusTableViewCell *>(home->tableView()->cellForRowAtIndexPath(IndexPath(0, 2)));
        auto *suggestion = qobject_cast<SuggestionTableViewCell *>(home->tableView()->cellForRowAtIndexPath(IndexPath(0, 3)));
        QVERIFY(status && suggestion);
        QCOMPARE(status->healthStatusLabel()->text(), read->detailResults.first().valueDegree);
        QCOMPARE(suggestion->daysLabel()->text(), QStringLiteral("0天"));

        // The trend of the card's first item: its dates from the oldest to the newest,
        // the card's last.
        auto *trend = qobject_cast<SingleIndexViewController *>(
            QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("SingleIndexViewController")));
        QVERIFY(trend);
        trend->setDetectItemID(read->detailResults.first().item_id);
        homeStack->pushViewController(trend, false);
        QTRY_VERIFY(trend->isOnScreen());
        QStringList expected;
        const QList<DetectResultModelPtr> newest = KXDBManager::getLatestDetectResults(8, userID());
        for (auto it = newest.crbegin(); it != newest.crend(); ++it)
            expected << SingleIndexViewController::shortDate((*it)->dateString);
        QCOMPARE(trend->lineChart()->xAxisInformationArray(), expected);
        QCOMPARE(expected.last(), SingleIndexViewController::shortDate(read->dateString));
        QStringList dates;
        for (auto it = newest.crbegin(); it != newest.crend(); ++it)
            dates << (*it)->dateString;
        QStringList ascending = dates;
        std::sort(ascending.begin(), ascending.end());
        QCOMPARE(dates, ascending);
        homeStack->popToRootViewController(false);
    }

    // The account signs out during the wait: the card is dropped, nothing stored under
    // anyone, no detail screen on the scan tab.
    void signOutDuringTheWait()
    {
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const UserInfoModel signedIn = *UserInfoModel::sharedInstance();
        const QString card = newCardText();
        m_camera->push(cardFrame(card));
        QTRY_VERIFY(scan->isWaitingForResult());
        UserInfoModel::reset();
        QTRY_VERIFY(!scan->isWaitingForResult());
        QCoreApplication::processEvents();
        const bool storedAnywhere = KXDBManager::checkIfQRExists(card);
        const bool detailShown = detailOnTop() != nullptr;
        *UserInfoModel::sharedInstance() = signedIn;
        UserInfoModel::sharedInstance()->saveOrUpdate();
        QVERIFY(!storedAnywhere);
        QVERIFY(!detailShown);
        QVERIFY(KXDBManager::getLatestDetectResults(10, 0).isEmpty());
    }

    // Without a birthday the camera reads nothing: no card stored, none uploaded. With
    // the profile completed the scan works, the result carrying the age.
    void profileGateComesBeforeTheCamera()
    {
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->birthday = QString();
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(AlertView::topAlert());
        QCOMPARE(AlertView::topAlert()->message(), QStringLiteral("您当前的用户资料尚不完整，请补充后使用扫描功能"));
        const QString card = newCardText();
        const QImage frame = cardFrame(card);
        m_camera->push(frame);
        QCoreApplication::processEvents();
        QVERIFY(!scan->capture()->running());
        QVERIFY(!scan->isWaitingForResult());
        QVERIFY(!KXDBManager::checkIfQRExists(card));

        AlertView::topAlert()->clickButtonAtIndex(1); // "现在就去"
        QTRY_VERIFY(scanStack()->topViewController() != scan);
        user->birthday = QStringLiteral("1988-05-12");
        scanStack()->popToRootViewController(false);
        QTRY_VERIFY(scan->capture()->running());
        m_camera->push(frame);
        QTRY_VERIFY(detailOnTop() && detailOnTop()->resultInfo());
        QCOMPARE(storedWith(card), 1);
        QVERIFY(detailOnTop()->resultInfo()->detect_age_month.toLongLong() > 12 * 30);
    }

    // A card that cannot be stored: one alert, the camera waits until it is dismissed
    // and then passes over that card.
    void cardThatCannotBeStoredIsToldOnce()
    {
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QTRY_VERIFY(scan->capture()->running());
        const QString path = KXDBManager::kelvuraLocalDB().path();
        for (const QString &file : {path, path + "-wal", path + "-shm"})
            QFile::remove(file);
        QVERIFY(QDir().mkdir(path)); // the database cannot be opened
        const QImage frame = cardFrame(newCardText());
        QVERIFY(readOnce(scan, frame));
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(AlertView::topAlert()->message(), QStringLiteral("存储空间不足或无法写入，检测结果未能保存"));
        QVERIFY(!scan->capture()->running());
        m_camera->push(frame);
        QCoreApplication::processEvents();
        QVERIFY(!scan->isWaitingForResult());

        AlertView::topAlert()->clickButtonAtIndex(0);
        QTRY_VERIFY(scan->capture()->running());
        for (int i = 0; i < 3; ++i) {
            const quint64 handled = scan->capture()->output()->framesHandled();
            m_camera->push(frame);
            QVERIFY(ScanRoad::waitUntilHandled(scan->capture(), handled + 1));
            QCoreApplication::processEvents();
            QVERIFY(!scan->isWaitingForResult());
        }
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(scan->capture()->running());
        QVERIFY(QDir().rmdir(path));
    }

    // A card the user already has, still before the camera: not stored or uploaded
    // again, one notice for the visit, scanning goes on, and another card is read.
    void cardAlreadyStoredIsNotReadAgain_data()
    {
        QTest::addColumn<bool>("readHere");
        QTest::newRow("read here, its detail closed") << true;
        QTest::newRow("brought by the history") << false;
    }
    void cardAlreadyStoredIsNotReadAgain()
    {
        QFETCH(bool, readHere);
        const QString card = newCardText();
        const QImage frame = cardFrame(card);
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        if (readHere) {
            QTRY_VERIFY(scan->capture()->running());
            m_camera->push(frame);
            QTRY_VERIFY(detailOnTop() && detailOnTop()->isVisible());
            QVERIFY(ScriptedHttpPeer::waitUntil([&] { return standinReceived(m_standin->server(), card).records == 1; },
                                                15000));
            QTest::mouseClick(qobject_cast<QAbstractButton *>(detailOnTop()->navigationItem()->rightBarButtonItem()),
                              Qt::LeftButton);
            QTRY_COMPARE(scanStack()->topViewController(), scan);
        } else {
            KXDBManager::addDetectItemValuesWithItems(
                {record(userID(), card, QStringLiteral("2026-12-14 08:00:00"), normalStandards())});
        }
        const int uploads = readHere ? 1 : 0;
        NoticeCounter notices(scan);

        // Held before the camera: read, found stored, and from then on passed over
        // while the camera runs on.
        QVERIFY(readOnce(scan, frame));
        QTRY_COMPARE(notices.shown, 1);
        for (int i = 0; i < 3; ++i) {
            const quint64 handled = scan->capture()->output()->framesHandled();
            m_camera->push(frame);
            QVERIFY(ScanRoad::waitUntilHandled(scan->capture(), handled + 1));
            QCoreApplication::processEvents();
            QVERIFY(scan->capture()->running());
            QVERIFY(!scan->isWaitingForResult());
        }
        QTest::qWait(100);
        QCOMPARE(notices.shown, 1);
        QCOMPARE(notices.texts, QStringList {ScanViewController::storedCardText()});
        QCOMPARE(storedWith(card), 1);
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(standinReceived(m_standin->server(), card).uploads.size(), uploads);
        QCOMPARE(scanStack()->viewControllers().size(), 1);
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        // Another card is read as usual.
        const QString second = newCardText();
        m_camera->push(cardFrame(second));
        QTRY_VERIFY(detailOnTop() && detailOnTop()->isVisible() && detailOnTop()->resultInfo());
        QCOMPARE(detailOnTop()->resultInfo()->qrString, second);
        QCOMPARE(storedWith(second), 1);
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return standinReceived(m_standin->server(), second).records == 1; },
                                            15000));

        // The next visit tells once more.
        scanStack()->popToRootViewController(false);
        QTRY_VERIFY(scan->capture()->running());
        QVERIFY(readOnce(scan, frame));
        QTRY_COMPARE(notices.shown, 2);
        QCOMPARE(storedWith(card), 1);
    }
};

QTEST_MAIN(TestScanResult)
#include "tst_scanresult.moc"
