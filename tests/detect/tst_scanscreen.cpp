// The scan tab as a user meets it: a card shown to the camera of a signed-in user
// with a complete profile is stored, the detail screen opens and the new result is
// announced once; the gates for sign-in and profile; the overlay's picture.
#include "app/AppScenes.h"
#include "app/CommandLine.h"
#include "app/MainTabbarController.h"
#include "detect/ScanRoad.h"
#include "detect/ui/ScanView.h"
#include "detect/ui/ScanViewController.h"
#include "model/AppKeys.h"
#include "platform/CaptureSession.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemSound.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDataOutput.h"
#include "platform/VideoDevices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/CapturePreviewView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/Window.h"
#include "support/DetectionFixtures.h"
#include "support/QuietServers.h"
#include "support/RequestsInFlight.h"
#include "support/ScriptedCamera.h"
#include "support/TestCardRenderer.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QFile>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

const QString kDetails = QStringLiteral("ResultDetailsViewController");
const QString kSettings = QStringLiteral("PersonalSettingTableViewController");

// Stands in for a scene that is not built yet; says which scene it is.
class SceneStandIn : public ViewController
{
public:
    explicit SceneStandIn(const QString &scene)
    {
        setObjectName(scene);
        setTitle(scene);
    }
};

QString sceneOf(ViewController *screen)
{
    if (!screen)
        return QString();
    return dynamic_cast<SceneStandIn *>(screen) ? screen->objectName()
                                                : QString::fromLatin1(screen->metaObject()->className());
}

TestCardRender renderCard(const QString &text = QStringLiteral("A2024121200000001"))
{
    TestCardOptions o;
    o.text = text;
    // Patches inside the scan square of a 375-point wide view.
    o.modulePixels = 11;
    return TestCardRenderer::render(o);
}

QImage sensorFrame(const TestCardRender &card)
{
    return TestCardRenderer::toSensorOrientation(card.frame);
}

// A card printed with the standard colours of the given standards, patch by patch.
TestCardRender renderCardOf(const QList<qint64> &standards, const QString &text)
{
    TestCardOptions o;
    o.text = text;
    o.modulePixels = 11;
    for (int patch = 0; patch < 12; ++patch)
        for (const KXDetectItemStandardModel &s :
             KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(1, patch)))
            if (s.ID == standards.at(patch))
                o.patchColors << QColor(int(s.standardR), int(s.standardG), int(s.standardB));
    return TestCardRenderer::render(o);
}

class Recorder : public QObject, public ZXCaptureDelegate
{
public:
    QList<ZXResultPtr> results;
    void captureResult(ZXCapture *, const ZXResultPtr &result) override { results.append(result); }
};

} // namespace

class TestScanScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanRoad::Home> m_home;
    std::unique_ptr<ScriptedCamera> m_camera;
    // The home page of the tab bar loads its content from these.
    std::unique_ptr<QuietServers> m_servers;
    std::unique_ptr<Window> m_window;
    QPointer<MainTabbarController> m_tabs;
    int m_announced = 0;
    QObject m_observer;

    ScanViewController *scanScreen() const
    {
        auto *nav = qobject_cast<NavigationController *>(m_tabs->viewControllers().at(MainTabbarController::ScanTab));
        return nav ? qobject_cast<ScanViewController *>(nav->rootViewController()) : nullptr;
    }
    NavigationController *scanStack() const
    {
        return qobject_cast<NavigationController *>(m_tabs->viewControllers().at(MainTabbarController::ScanTab));
    }
    ScanViewController *openScanTab()
    {
        m_tabs->setSelectedIndex(MainTabbarController::ScanTab);
        QCoreApplication::processEvents();
        return scanScreen();
    }
    void signIn(qint64 gender, const QString &birthday)
    {
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("signed-in");
        user->gender = gender;
        user->birthday = birthday;
    }
    static AlertView *alertTitled(const QString &title)
    {
        for (AlertView *a : AlertView::visibleAlerts())
            if (a->title() == title)
                return a;
        return nullptr;
    }

    // Hands the camera a frame and lets the screen hear what was found in it.
    void showFrame(ScanViewController *scan, const QImage &frame)
    {
        const quint64 handled = scan->capture()->output()->framesHandled();
        m_camera->push(frame);
        if (scan->capture()->running())
            QVERIFY(ScanRoad::waitUntilHandled(scan->capture(), handled + 1));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        // Scenes of screens that are built elsewhere stand in until they are here.
        for (const QString &scene : {kDetails, kSettings})
            if (!StoryboardRegistry::contains(QStringLiteral("Others"), scene))
                StoryboardRegistry::registerScene(QStringLiteral("Others"), scene,
                                                  [scene] { return new SceneStandIn(scene); });
        NotificationCenter::defaultCenter()->addObserver(&m_observer, AppKeys::kNewDetectResultNotification,
                                                         [this](const Notification &) { ++m_announced; });
    }

    void init()
    {
        m_home = std::make_unique<ScanRoad::Home>(4711, 815, QStringLiteral("1990-03-01"));
        m_camera = std::make_unique<ScriptedCamera>();
        m_servers = std::make_unique<QuietServers>();
        m_announced = 0;
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_tabs = new MainTabbarController;
        m_window->setRootViewController(m_tabs);
        m_window->makeKeyAndVisible();
    }

    void cleanup()
    {
        // The home page of the tab bar asks for its banners and news when it opens; a
        // test that ends first lets them be answered while the quiet servers are still
        // here. Cut off, they would fail and their error alert would show over a later
        // test's screen.
        RequestsInFlight::waitUntilAnswered();
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_camera.reset();
        m_servers.reset();
        m_home.reset();
        VideoDevices::setPicturesPath(QString());
    }

    // The whole road: a card before the camera becomes a stored detection, the
    // detail screen opens on the scan tab and the new result is announced once.
    void cardIsStoredAndItsDetailsOpen()
    {
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(scan->capture()->running());
        QCOMPARE(scan->capture()->sessionPreset(), CaptureSession::Preset1920x1080);
        QCOMPARE(scan->capture()->rotation(), 90.0);
        QCOMPARE(scan->capture()->scanRect(), scan->captureSizeTransform().mapRect(scan->QRScanArea()));
        // The squares sit around the middle of the view as it is on screen.
        QCOMPARE(scan->QRScanArea().center(), QRectF(scan->rect()).center());
        QCOMPARE(scan->scanGeometry().viewSize(), QSizeF(scan->size()));
        const int vibrations = SystemSound::playedCount();

        const TestCardRender card = renderCard();
        QVERIFY2(card.ok, qPrintable(card.error));
        m_camera->push(sensorFrame(card));
        QTRY_VERIFY(scan->isWaitingForResult());
        QVERIFY(!scan->capture()->running()); // stopped at the first code
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(ScanRoad::newestDetect().qrcode,
                 card.frame.isNull() ? QString() : QStringLiteral("A2024121200000001"));
        QCOMPARE(ScanRoad::newestDetect().user_id, qint64(4711));
        QTRY_COMPARE(sceneOf(scanStack()->topViewController()), kDetails);
        QCOMPARE(m_announced, 1);
        QVERIFY(scan->hasScannedResult());
        QCOMPARE(SystemSound::playedCount(), vibrations + 1);
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        // Nothing more is read while the result is shown.
        m_camera->push(sensorFrame(card));
        QTest::qWait(700);
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(m_announced, 1);
    }

    // Two codes within the wait: only the later one is analysed, 0.5 s after it came.
    void laterCodeReplacesTheWaitingOne()
    {
        signIn(1, QStringLiteral("1985-07-01"));
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        // Two decoded frames, taken from the screen's own capture.
        Recorder recorder;
        scan->capture()->setDelegate(&recorder);
        m_camera->push(sensorFrame(renderCard(QStringLiteral("A2024121200000001"))));
        QTRY_COMPARE(recorder.results.size(), 1);
        m_camera->push(sensorFrame(renderCard(QStringLiteral("A2024121200000002"))));
        QTRY_COMPARE(recorder.results.size(), 2);
        scan->capture()->setDelegate(scan);

        scan->captureResult(scan->capture(), recorder.results.at(0));
        QCoreApplication::processEvents();
        QElapsedTimer sinceLater;
        sinceLater.start();
        scan->captureResult(scan->capture(), recorder.results.at(1));
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QVERIFY(sinceLater.elapsed() >= ScanViewController::kResultDelayMs);
        QCOMPARE(ScanRoad::newestDetect().qrcode, QStringLiteral("A2024121200000002"));
        QTest::qWait(300);
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(m_announced, 1);
    }

    // Frames already on their way when the capture stops: both reach the screen, the
    // later one is the one analysed.
    void framesInFlightEndInOneAnalysis()
    {
        signIn(1, QStringLiteral("1985-07-01"));
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        m_camera->push(sensorFrame(renderCard(QStringLiteral("A2024121200000003"))));
        QVERIFY(ScanRoad::waitUntilHandled(scan->capture(), 1));
        m_camera->push(sensorFrame(renderCard(QStringLiteral("A2024121200000004"))));
        QVERIFY(ScanRoad::waitUntilHandled(scan->capture(), 2));
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(ScanRoad::newestDetect().qrcode, QStringLiteral("A2024121200000004"));
        QTest::qWait(300);
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
    }

    // Leaving the tab during the wait does not cancel it: the detection is stored,
    // the detail screen waits on the scan tab, and the result is announced.
    void leavingTheTabDuringTheWaitStillStores()
    {
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        m_camera->push(sensorFrame(renderCard()));
        QTRY_VERIFY(scan->isWaitingForResult());
        m_tabs->setSelectedIndex(MainTabbarController::HomeTab);
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(sceneOf(scanStack()->topViewController()), kDetails);
        QCOMPARE(m_announced, 1);
        QCOMPARE(m_tabs->selectedIndex(), int(MainTabbarController::HomeTab));
        QVERIFY(!scan->capture()->running());
    }

    // The window is resized during the wait: the frame is cut and its points mapped
    // with the squares it was decoded with, so every patch is read as printed.
    void resizeDuringTheWaitKeepsTheDecodedSquares()
    {
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        const TestCardRender card = renderCardOf(DetectionFixtures::mixedStandards(), QStringLiteral("A2024121200000021"));
        QVERIFY2(card.ok, qPrintable(card.error));
        QCOMPARE(card.frame.size(), QSize(1080, 1920));
        m_camera->push(sensorFrame(card));
        QTRY_VERIFY(scan->isWaitingForResult());
        const QSizeF before = scan->scanGeometry().viewSize();
        m_window->resize(320, 568);
        QTRY_VERIFY(scan->scanGeometry().viewSize() != before);
        QVERIFY(scan->isWaitingForResult());
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QCOMPARE(ScanRoad::newestDetect().standardIDs, DetectionFixtures::mixedStandards());
    }

    // A card the analysis refuses: its text in the error alert, once while the card
    // stays before the camera. The camera waits until the alert is dismissed, then
    // passes over the card and reads another at once; taken away and shown again,
    // the card is read again.
    void refusedCardIsToldOnceWhileItStays()
    {
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        QTRY_VERIFY(scan->capture()->running());
        TestCardOptions o = TestCardRenderer::unknownProduct();
        o.modulePixels = 11;
        const QImage refused = sensorFrame(TestCardRenderer::render(o));
        QImage empty(refused.size(), QImage::Format_RGB32);
        empty.fill(Qt::darkGray);

        // Held before the camera, which keeps delivering its frames: one alert.
        m_camera->push(refused);
        QTRY_VERIFY(alertTitled(QStringLiteral("错误")));
        for (int i = 0; i < 10; ++i)
            showFrame(scan, refused);
        QTRY_VERIFY(!scan->isWaitingForResult());
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        AlertView *alert = alertTitled(QStringLiteral("错误"));
        QCOMPARE(alert->message(), QStringLiteral("错误的产品型号"));
        QVERIFY(!scan->capture()->running());
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
        QCOMPARE(m_announced, 0);
        QCOMPARE(scanStack()->viewControllers().size(), 1);

        // Dismissed with the card still there, also through a frame or two in which
        // nothing is decoded: no new alert.
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
        QTRY_VERIFY(scan->capture()->running());
        for (int i = 0; i < 20; ++i) {
            showFrame(scan, i % 5 == 4 ? empty : refused);
            QVERIFY(!scan->isWaitingForResult());
        }
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        // Taken away and shown again: read again, one alert.
        for (int i = 0; i < ScanViewController::kFramesUntilCardIsGone; ++i)
            showFrame(scan, empty);
        m_camera->push(refused);
        QTRY_COMPARE(AlertView::visibleAlerts().size(), 1);
        QTest::mouseClick(alertTitled(QStringLiteral("错误"))->buttonAtIndex(0), Qt::LeftButton);
        QTRY_VERIFY(scan->capture()->running());

        // Another card, right after the refused one: read at once.
        showFrame(scan, refused);
        m_camera->push(sensorFrame(renderCard()));
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QTRY_COMPARE(sceneOf(scanStack()->topViewController()), kDetails);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
    }

    // A code without three position points: scanning goes on, nothing else.
    void codeWithoutPositionPointsResumesScanning()
    {
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        const int vibrations = SystemSound::playedCount();
        scan->captureResult(scan->capture(), ZXResult::resultWithText(QStringLiteral("0123456789012"), "0123456789012",
                                                                      QList<ZXResultPoint> {{1, 1}, {90, 1}}, 7));
        QVERIFY(!scan->capture()->running());
        QTRY_VERIFY(scan->capture()->running());
        QVERIFY(!scan->isWaitingForResult());
        QCOMPARE(SystemSound::playedCount(), vibrations);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
    }

    // Nobody signed in: the sign-in screen is presented; coming back without signing
    // in goes to the home tab once; the next visit presents it again.
    void signInGate()
    {
        UserInfoModel::sharedInstance()->token = QString();
        ScanViewController *scan = openScanTab();
        QVERIFY(scan);
        auto *presented = qobject_cast<NavigationController *>(m_tabs->presentedViewController());
        QVERIFY(presented);
        QCOMPARE(sceneOf(presented->rootViewController()), QStringLiteral("LoginViewController"));
        QVERIFY(scan->isPoped());
        QVERIFY(!scan->capture()->running()); // the scan screen is behind the sign-in screen

        presented->dismissViewController(false);
        QTRY_COMPARE(m_tabs->selectedIndex(), int(MainTabbarController::HomeTab));
        QVERIFY(!scan->isPoped());
        QVERIFY(!m_tabs->presentedViewController());

        openScanTab();
        presented = qobject_cast<NavigationController *>(m_tabs->presentedViewController());
        QVERIFY(presented);
        QCOMPARE(sceneOf(presented->rootViewController()), QStringLiteral("LoginViewController"));
        QVERIFY(scan->isPoped());
    }

    // A sign-in on the presented screen leaves the mark that it was presented: after
    // a later sign-out the first visit goes home instead, the next presents it again.
    // Signed in with an incomplete profile, the profile alert comes instead.
    void signInGateAfterSigningIn()
    {
        UserInfoModel::sharedInstance()->token = QString();
        ScanViewController *scan = openScanTab();
        auto *presented = qobject_cast<NavigationController *>(m_tabs->presentedViewController());
        QVERIFY(presented);
        signIn(0, QStringLiteral("1990-03-01"));
        presented->dismissViewController(false);
        QCoreApplication::processEvents();
        QCOMPARE(m_tabs->selectedIndex(), int(MainTabbarController::ScanTab));
        QVERIFY(alertTitled(QStringLiteral("注意")));
        QVERIFY(scan->isPoped());
        QVERIFY(!scan->capture()->running()); // the camera waits for the profile
        alertTitled(QStringLiteral("注意"))->clickButtonAtIndex(0);
        QCOMPARE(m_tabs->selectedIndex(), int(MainTabbarController::HomeTab));

        UserInfoModel::sharedInstance()->token = QString(); // signed out elsewhere
        openScanTab();
        QTRY_COMPARE(m_tabs->selectedIndex(), int(MainTabbarController::HomeTab));
        QVERIFY(!m_tabs->presentedViewController());
        QVERIFY(!scan->isPoped());
        openScanTab();
        QVERIFY(m_tabs->presentedViewController());
        QVERIFY(scan->isPoped());
    }

    // Signed in without gender or birthday: the alert on every visit; "稍后再说" goes
    // home, "现在就去" opens the profile settings on the scan tab.
    void profileGate_data()
    {
        QTest::addColumn<qint64>("gender");
        QTest::addColumn<QString>("birthday");
        QTest::newRow("gender unset") << qint64(0) << QStringLiteral("1990-03-01");
        QTest::newRow("no birthday") << qint64(2) << QString();
    }
    void profileGate()
    {
        QFETCH(qint64, gender);
        QFETCH(QString, birthday);
        signIn(gender, birthday);
        openScanTab();
        AlertView *alert = alertTitled(QStringLiteral("注意"));
        QVERIFY(alert);
        QCOMPARE(alert->message(), QStringLiteral("您当前的用户资料尚不完整，请补充后使用扫描功能"));
        QCOMPARE(alert->numberOfButtons(), 2);
        QCOMPARE(alert->buttonAtIndex(0)->text(), QStringLiteral("稍后再说"));
        QCOMPARE(alert->buttonAtIndex(1)->text(), QStringLiteral("现在就去"));
        QTest::mouseClick(alert->buttonAtIndex(0), Qt::LeftButton);
        QCOMPARE(m_tabs->selectedIndex(), int(MainTabbarController::HomeTab));

        openScanTab();
        alert = alertTitled(QStringLiteral("注意"));
        QVERIFY(alert);
        QTest::mouseClick(alert->buttonAtIndex(1), Qt::LeftButton);
        QTRY_COMPARE(sceneOf(scanStack()->topViewController()), kSettings);
        QCOMPARE(m_tabs->selectedIndex(), int(MainTabbarController::ScanTab));
    }

    // The camera waits behind the profile alert: a card held meanwhile is neither
    // read nor stored (its result would carry no age and gender).
    void cardBehindTheProfileAlertIsNotRead()
    {
        signIn(0, QString());
        ScanViewController *scan = openScanTab();
        QVERIFY(alertTitled(QStringLiteral("注意")));
        QVERIFY(!scan->capture()->running());
        m_camera->push(sensorFrame(renderCard()));
        QCoreApplication::processEvents();
        QVERIFY(!scan->isWaitingForResult());
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
        QCOMPARE(scanStack()->topViewController(), scan);
    }

    // No camera and no pictures: the preview says so, and nothing else happens.
    void withoutCameraThePreviewSaysSo()
    {
        m_camera->devices.clear();
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        QVERIFY(scan->previewView()->showsPlaceholder());
        QCOMPARE(scan->previewView()->placeholderText(), ScanViewController::noCameraText());
        QVERIFY(scan->previewView()->placeholderText().contains(QStringLiteral("--camera-frames")));
        QVERIFY(scan->capture()->input() == nullptr);
        QTest::qWait(100);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        // The text is on screen: a light pixel somewhere in the middle band.
        const QImage shot = scan->previewView()->grab().toImage();
        bool light = false;
        for (int x = 0; x < shot.width() && !light; ++x)
            for (int y = shot.height() / 3; y < 2 * shot.height() / 3 && !light; ++y)
                light = qGray(shot.pixel(x, y)) > 150;
        QVERIFY(light);
        // A camera shows its frames instead.
        cleanup();
        init();
        signIn(2, QStringLiteral("1990-03-01"));
        scan = openScanTab();
        QVERIFY(!scan->previewView()->showsPlaceholder());
    }

    // `kelvura --camera-frames FOLDER`: the folder's pictures play as the camera; a
    // file that is not a picture is named in a warning and the rest still plays.
    void picturesFolderFromTheCommandLine()
    {
        QTemporaryDir dir;
        QFile notes(dir.filePath(QStringLiteral("0-notes.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("the card of 12 December");
        notes.close();
        QVERIFY(renderCard(QStringLiteral("A2024121200000007")).frame.save(dir.filePath(QStringLiteral("1-card.png"))));
        const CommandLine::Result command =
            CommandLine::parse({QStringLiteral("kelvura"), QStringLiteral("--camera-frames"), dir.path()});
        QCOMPARE(command.exitCode, -1);
        VideoDevices::setPicturesPath(command.options.cameraFrames); // as main() does
        m_camera.reset();                                            // the application's own devices: the pictures

        signIn(2, QStringLiteral("1990-03-01"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("Camera frames: skipped .*0-notes\\.txt - not a picture"));
        ScanViewController *scan = openScanTab();
        QVERIFY(!scan->previewView()->showsPlaceholder());
        QTRY_COMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(ScanRoad::newestDetect().qrcode, QStringLiteral("A2024121200000007"));
        QTRY_COMPARE(sceneOf(scanStack()->topViewController()), kDetails);
    }

    // The torch button switches the light of the camera the capture holds.
    void torchButtonLightsTheCamera()
    {
        m_camera->torch = true;
        signIn(2, QStringLiteral("1990-03-01"));
        ScanViewController *scan = openScanTab();
        auto *input = qobject_cast<ScriptedVideoInput *>(scan->capture()->input());
        QVERIFY(input);
        QVERIFY(scan->flashLightButton()->isVisible());
        QTest::mouseClick(scan->flashLightButton(), Qt::LeftButton);
        QVERIFY(scan->isFlashLightSelected());
        QVERIFY(input->torchOn());
        QTest::mouseClick(scan->flashLightButton(), Qt::LeftButton);
        QVERIFY(!scan->isFlashLightSelected());
        QVERIFY(!input->torchOn());
    }

    // --- the geometry -----------------------------------------------------------------------

    void geometryOfTheSquares_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QRectF>("scanRect");
        QTest::newRow("1920x1080 on 320 x 568") << CaptureSession::Preset1920x1080 << QSizeF(320, 568)
                                                << QRectF(337.5, 224 * 1920.0 / 568, 405, 120 * 1920.0 / 568);
        QTest::newRow("640x480 maps as 720 x 1280")
            << CaptureSession::Preset640x480 << QSizeF(320, 568)
            << QRectF(100 * 720.0 / 320, 224 * 1280.0 / 568, 120 * 720.0 / 320, 120 * 1280.0 / 568);
    }
    void geometryOfTheSquares()
    {
        QFETCH(QString, preset);
        QFETCH(QSizeF, view);
        QFETCH(QRectF, scanRect);
        const ScanGeometry g(view, ScanGeometry::uprightFrameSizeForPreset(preset));
        QCOMPARE(g.QRScanArea(), QRectF(100, 224, 120, 120));
        QCOMPARE(g.scanArea(), QRectF(35, 159, 250, 250));
        QCOMPARE(g.qrScanRect(), scanRect);
        QVERIFY(qAbs(g.qrScanRect().y() - 757.183) < 0.001 || preset != CaptureSession::Preset1920x1080);
        // A decoded point moves by the 65-point margin, in pixels.
        const QTransform s = g.captureSizeTransform();
        const QPointF p = g.positionInFullImage(g.pointFromZXResultPoint({10.5f, 20.25f}));
        QVERIFY(qAbs(p.x() - (10.5 + 65 * s.m11())) < 1e-9);
        QVERIFY(qAbs(p.y() - (20.25 + 65 * s.m22())) < 1e-9);
    }

    void pointsOfAResult_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("alignment");
        QTest::newRow("three points") << 3 << false;
        QTest::newRow("four points") << 4 << true;
        QTest::newRow("five points: only the first three") << 5 << false;
    }
    void pointsOfAResult()
    {
        QFETCH(int, count);
        QFETCH(bool, alignment);
        const ScanGeometry g(QSizeF(320, 568), QSize(1080, 1920));
        QList<ZXResultPoint> points;
        for (int i = 0; i < count; ++i)
            points.append({float(10 * i + 1), float(20 * i + 2)});
        const KXQRPosition pos = g.getPointFromZXResult(points);
        const QPointF margin(65 * 1080.0 / 320, 65 * 1920.0 / 568);
        QCOMPARE(pos.bottomLeft().x, 1 + margin.x());
        QCOMPARE(pos.topLeft().y, 22 + margin.y());
        QCOMPARE(pos.topRight().x, 21 + margin.x());
        QCOMPARE(pos.hasBottomRight(), alignment);
        if (alignment)
            QCOMPARE(pos.bottomRight().x, 31 + margin.x());
    }

    // --- the overlay ---------------------------------------------------------------------------

    // Dim around the clear square, the square untouched, the corner marks in their
    // blue at their pixels.
    void overlayPicture()
    {
        const ScanGeometry g(QSizeF(375, 554), QSize(1080, 1920));
        ScanView view;
        view.resize(375, 554);
        view.setScanArea(g.scanArea());
        view.setQRScanArea(g.QRScanArea());
        QImage picture(375, 554, QImage::Format_RGB32);
        picture.fill(Qt::white);
        view.render(&picture);

        const auto near = [](QRgb c, int r, int gr, int b) {
            return qAbs(qRed(c) - r) <= 1 && qAbs(qGreen(c) - gr) <= 1 && qAbs(qBlue(c) - b) <= 1;
        };
        // 60 at alpha 0.7 over white: 0.7 * 60 + 0.3 * 255 = 118.5.
        for (const QPoint &p : {QPoint(5, 5), QPoint(370, 549), QPoint(187, 100), QPoint(30, 277)})
            QVERIFY2(near(picture.pixel(p), 118, 118, 118) || near(picture.pixel(p), 119, 119, 119),
                     qPrintable(QColor(picture.pixel(p)).name()));
        const QRectF scan = g.scanArea(); // (62.5, 152, 250, 250)
        QCOMPARE(scan, QRectF(62.5, 152, 250, 250));
        // Inside the square, away from the marks: the picture below shows through.
        for (const QPoint &p : {QPoint(100, 200), QPoint(187, 380), QPoint(300, 170)})
            QCOMPARE(picture.pixel(p), qRgb(255, 255, 255));
        // Scan-square marks, 2 points wide, 0.7 inside the edge: the top-left vertical
        // stroke covers x 62.2 .. 64.2, so pixel column 63 is fully blue; the top-right
        // vertical covers 310.8 .. 312.8, column 311.
        for (const QPoint &p : {QPoint(63, 160), QPoint(311, 160), QPoint(63, 395), QPoint(311, 395), QPoint(70, 152),
                                QPoint(300, 152), QPoint(70, 401), QPoint(300, 401)})
            QVERIFY2(near(picture.pixel(p), 15, 163, 249),
                     qPrintable(QString("%1,%2 %3").arg(p.x()).arg(p.y()).arg(QColor(picture.pixel(p)).name())));
        // Past the 15-point length the edge is clear again.
        QCOMPARE(picture.pixel(63, 200), qRgb(255, 255, 255));
        // QR-square marks, 1 point wide: blue over white, lighter than the full stroke.
        const QRectF qr = g.QRScanArea(); // (127.5, 217, 120, 120)
        const QRgb mark = picture.pixel(int(qr.x() + 0.7), int(qr.y() + 5));
        QVERIFY2(qBlue(mark) > 240 && qRed(mark) < 200, qPrintable(QColor(mark).name()));
        QCOMPARE(picture.pixel(int(qr.x() + 0.7), int(qr.y() + 30)), qRgb(255, 255, 255));
    }

    // The scan line runs down the scan square every 2 s without end, and starts
    // again from the top when the application returns to the foreground.
    void scanLineRunsAndRestarts()
    {
        ScanView view;
        view.resize(375, 554);
        view.setScanArea(QRectF(62.5, 152, 250, 250));
        QVERIFY(view.scanLineAnimation() == nullptr);
        QVERIFY(view.scanLineImageView()->parentWidget() == nullptr); // not shown before the start
        view.startAnimation();
        QPropertyAnimation *animation = view.scanLineAnimation();
        QVERIFY(animation);
        QCOMPARE(view.scanLineImageView()->parentWidget(), &view);
        QCOMPARE(animation->duration(), 2000);
        QCOMPARE(animation->loopCount(), -1);
        QCOMPARE(animation->easingCurve().type(), QEasingCurve::Linear);
        QCOMPARE(animation->startValue().toPoint(), QPoint(63, 152));
        QCOMPARE(animation->endValue().toPoint(), QPoint(63, 402));
        QCOMPARE(view.scanLineImageView()->size(), QSize(250, 3));
        // A quarter of the way down, as half a second of a quiet machine's clock takes it
        // (a busy one's may take it anywhere), then back in the foreground: from the top.
        animation->setCurrentTime(500);
        QCOMPARE(animation->currentLoopTime(), 500);
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kEnterForegroundNotification);
        QVERIFY(animation->currentLoopTime() < 100);
        QCOMPARE(view.scanLineAnimation(), animation); // the same animation, from the top
        QCOMPARE(animation->state(), QAbstractAnimation::Running);
    }
};

QTEST_MAIN(TestScanScreen)
#include "tst_scanscreen.moc"
