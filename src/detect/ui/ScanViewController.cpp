#include "detect/ui/ScanViewController.h"

#include "detect/KXQRErrorCode2String.h"
#include "detect/ResultScanHelper.h"
#include "detect/ui/ScanView.h"
#include "flows/DetectionUpload.h"
#include "flows/ProfilePrompt.h"
#include "model/AppKeys.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemSound.h"
#include "platform/ui/CapturePreviewView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "results/ResultDetailsViewController.h"
#include "store/KXDBManager.h"
#include "util/IPhoneDeviceModel.h"
#include "util/QWUtils.h"

#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>

namespace {
constexpr int kFlashLightSide = 44;
} // namespace

ScanViewController::ScanViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("扫描"));
    setExtendsUnderTopBar(false);
    m_resultTimer.setSingleShot(true);
    m_resultTimer.setTimerType(Qt::PreciseTimer); // never shorter than the half second
    m_resultTimer.setInterval(kResultDelayMs);
    connect(&m_resultTimer, &QTimer::timeout, this, [this] {
        const ZXResultPtr result = std::move(m_pendingResult);
        m_pendingResult.reset();
        QRInformationGot(result);
    });
    // A card read for one account is not stored under the next one (or under none).
    connect(storeEvents(), &StoreEvents::accountChanged, this, [this] {
        m_resultTimer.stop();
        m_pendingResult.reset();
    });
}

ScanViewController::~ScanViewController()
{
    m_resultTimer.stop();
    // The capture goes with the screen; its queue ends before anything else of it.
    m_capture.reset();
}

QString ScanViewController::noCameraText()
{
    return QStringLiteral("没有找到摄像头。\n扫描检测卡的照片请用\nkelvura --camera-frames\n<图片或文件夹>\n启动。");
}

QString ScanViewController::storedCardText()
{
    return QStringLiteral("这张检测卡已经读取过了");
}

ZXCapture *ScanViewController::capture()
{
    if (!m_capture) {
        m_capture = std::make_unique<ZXCapture>();
        m_capture->setCamera(m_capture->back());
        m_capture->setFocusMode(VideoInput::FocusModeContinuousAutoFocus);
        m_capture->layer()->setFrame(QRectF(rect()));
    }
    return m_capture.get();
}

void ScanViewController::setCapture(ZXCapture *capture)
{
    m_capture.reset(capture);
}

void ScanViewController::setFlashLightTopConstraint(qreal constant)
{
    m_flashLightTopConstraint = constant;
    placeFlashLightButton();
}

void ScanViewController::viewDidLoad()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    // The torch button, above everything the screen adds below it.
    m_flashLightButton = new QPushButton(this);
    m_flashLightButton->setFlat(true);
    m_flashLightButton->setFocusPolicy(Qt::NoFocus);
    m_flashLightButton->setIconSize(QSize(kFlashLightSide, kFlashLightSide));
    m_flashLightButton->setFixedSize(kFlashLightSide, kFlashLightSide);
    m_flashLightButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    m_flashLightButton->setIcon(BundleImage::icon(QStringLiteral("qrcode_scan_btn_flash_nor")));
    connect(m_flashLightButton, &QPushButton::clicked, this, &ScanViewController::onFlashLightButtonTouched);

    setupUI();
    setupQRScan();
    const QString model = IPhoneDeviceModel::currentDeviceModel();
    if (model == QLatin1String("iPhone 4") || model == QLatin1String("iPhone 4S"))
        setFlashLightTopConstraint(-2.0);
    placeFlashLightButton();
}

void ScanViewController::setupUI()
{
    const ScanGeometry squares {QSizeF(size()), QSize()};
    if (!m_scanView) {
        m_scanView = new ScanView(this);
        m_scanView->lower();
        m_scanView->show();
    }
    m_scanView->setGeometry(rect());
    m_scanView->setScanArea(squares.scanArea());
    m_scanView->setQRScanArea(squares.QRScanArea());
    m_geometry = squares;
}

void ScanViewController::setupQRScan()
{
    ZXCapture *c = capture();
    if (!m_previewView) {
        m_previewView = new CapturePreviewView(this);
        m_previewView->setPlaceholderText(noCameraText());
        m_previewView->setPreviewLayer(c->layer());
        m_previewView->lower();
        m_previewView->show();
    }
    c->layer()->setFrame(QRectF(rect()));
    // The scale from view points to pixels of the upright frame, fixed by the preset.
    m_geometry = ScanGeometry(QSizeF(size()), ScanGeometry::uprightFrameSizeForPreset(c->sessionPreset()));
    c->setRotation(90);
    c->setScanRect(m_geometry.qrScanRect());
}

void ScanViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // The view has its final size only once it is placed on screen (a phone's view
    // has it when it loads): the squares and the scale follow it.
    if (!isViewLoaded() || event->size() == event->oldSize())
        return;
    setupUI();
    setupQRScan();
    placeFlashLightButton();
}

void ScanViewController::placeFlashLightButton()
{
    if (!m_flashLightButton)
        return;
    const QRectF scan = m_geometry.scanArea();
    m_flashLightButton->move(qRound(scan.center().x() - kFlashLightSide / 2.0),
                             qRound(scan.bottom() + m_flashLightTopConstraint));
    m_flashLightButton->raise();
}

bool ScanViewController::canScan()
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    return !user->token.isNull() && user->hasGenderAndBirthday();
}

void ScanViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    m_scanView->startAnimation();
    m_hasScannedResult = false;
    m_storedCards.clear();
    m_failedCards.clear();
    m_refusedCard.clear();
    capture()->setDelegate(this);
    // A result carries the person's age and gender: the camera reads only for a
    // signed-in user whose profile has both.
    if (canScan())
        capture()->start();
    else
        capture()->stop();

    UserInfoModel *user = UserInfoModel::sharedInstance();
    if (user->token.isNull()) {
        if (m_isPoped) {
            // Back from the sign-in screen without signing in: to the home tab, once
            // this tab's own switch is over.
            m_isPoped = false;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (TabBarController *tabs = tabBarController())
                        tabs->setSelectedIndex(0);
                },
                Qt::QueuedConnection);
        } else {
            showLoginViewController();
            m_isPoped = true;
        }
    } else if (!user->hasGenderAndBirthday()) {
        auto *alert =
            new AlertView(QStringLiteral("注意"), QStringLiteral("您当前的用户资料尚不完整，请补充后使用扫描功能"),
                          this, QStringLiteral("稍后再说"), {QStringLiteral("现在就去")});
        alert->show();
        ProfilePrompt::noteAsked();
    }
}

void ScanViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    capture()->stop();
}

void ScanViewController::showLoginViewController()
{
    ViewController *login =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("LoginViewController"));
    if (!login)
        return;
    auto *navigation = new NavigationController(login);
    if (TabBarController *tabs = tabBarController())
        tabs->presentViewController(navigation, true);
    else
        presentViewController(navigation, true);
}

void ScanViewController::onFlashLightButtonTouched()
{
    m_flashLightSelected = !m_flashLightSelected;
    m_flashLightButton->setIcon(BundleImage::icon(m_flashLightSelected ? QStringLiteral("qrcode_scan_btn_flash_down")
                                                                       : QStringLiteral("qrcode_scan_btn_flash_nor")));
    QWUtils::turnTorchOn(m_flashLightSelected);
}

void ScanViewController::showDetectResult(const DetectResultModelPtr &detection)
{
    // The detail screen loads when this tab is next shown, which may be much later
    // (the tab was left during the wait): it gets the detection itself, not "the
    // newest one", which by then may be a synchronised record or another account's.
    ResultDetailsViewController::showNewDetection(this, detection);
}

void ScanViewController::alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex)
{
    Q_UNUSED(alertView)
    if (buttonIndex == 1) {
        ViewController *settings = QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("PersonalSettingTableViewController"));
        if (!settings)
            return;
        if (NavigationController *navigation = navigationController())
            navigation->pushViewController(settings, true);
        else
            delete settings;
    } else if (buttonIndex == 0) {
        if (TabBarController *tabs = tabBarController())
            tabs->setSelectedIndex(0);
    }
}

void ScanViewController::captureResult(ZXCapture *capture, const ZXResultPtr &result)
{
    if (!result || m_hasScannedResult || !canScan())
        return;
    // A card found stored since the screen came on screen, or one that could not be
    // stored: passed over, the camera runs on (stopping and starting it again would
    // stall its picture).
    if (m_storedCards.contains(result->text()) || m_failedCards.contains(result->text()))
        return;
    // The refused card still before the camera: passed over, its alert has shown.
    if (!m_refusedCard.isNull() && result->text() == m_refusedCard) {
        m_framesWithoutRefusedCard = 0;
        return;
    }
    capture->stop();
    // A code that comes during the wait (frames already on their way) replaces the
    // waiting one, and the wait starts again.
    m_resultTimer.stop();
    m_pendingResult = result;
    // A resize during the wait changes the squares; the code keeps the ones it was
    // decoded with.
    m_pendingGeometry = m_geometry;
    m_pendingUserID = UserInfoModel::sharedInstance()->ID;
    m_resultTimer.start();
}

void ScanViewController::captureFoundNoCode(ZXCapture *capture)
{
    Q_UNUSED(capture)
    if (!m_refusedCard.isNull() && ++m_framesWithoutRefusedCard >= kFramesUntilCardIsGone)
        m_refusedCard.clear();
}

void ScanViewController::QRInformationGot(const ZXResultPtr &result)
{
    if (!result)
        return;
    // A camera left on screen goes on scanning; one that left the screen during the
    // wait starts again when the screen comes back.
    const auto scanAgain = [this] {
        if (isOnScreen() && canScan())
            capture()->start();
    };
    // The account changed or the profile lost its gender or birthday during the wait.
    const qint64 userID = UserInfoModel::sharedInstance()->ID;
    if (!canScan() || userID != m_pendingUserID) {
        scanAgain();
        return;
    }
    if (result->resultPoints().size() < 3) {
        scanAgain();
        return;
    }
    // A card already read (the same single-use card still before the camera after
    // its detail was closed, or one brought by the history) is not read again.
    if (KXDBManager::checkIfQRExists(result->text(), userID)) {
        m_storedCards.insert(result->text());
        ProgressHUD::showText(this, storedCardText(), 2000);
        scanAgain();
        return;
    }
    SystemSound::playSystemSound(SystemSound::kSystemSoundIDVibrate);
    const QImage scanned = m_pendingGeometry.getScannedImage(result->originImage());
    const KXQRPosition position = m_pendingGeometry.getPointFromZXResult(result->resultPoints());
    ResultScanHelper helper;
    helper.analysisWithFullImage(scanned, result->text(), position, [&](qint64 code, ScanPointModel *model) {
        if (code != KXQRErrorCode2String::NoError) {
            // Once per card, and the camera waits until the alert is dismissed: the
            // card still before it would otherwise fail again every half second. A
            // card that cannot be stored is passed over until the screen comes on
            // screen again; a refused one while it stays before the camera.
            if (code == KXQRErrorCode2String::StorageFailed) {
                m_failedCards.insert(result->text());
            } else {
                m_refusedCard = result->text();
                m_framesWithoutRefusedCard = 0;
            }
            QPointer<ScanViewController> self(this);
            QWUtils::showErrorMessage(KXQRErrorCode2String::descriptionForErrorCode(code), [self] {
                if (self && self->isOnScreen() && canScan())
                    self->capture()->start();
            });
            return;
        }
        m_hasScannedResult = true;
        // The detection is sent as soon as it is stored, whatever happens to its
        // detail screen; it stays pending until the server acknowledges it.
        DetectionUpload::sendPendingUploads();
        showDetectResult(model ? KXDBManager::getDetectResultWithID(model->detectionID()) : DetectResultModelPtr());
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kNewDetectResultNotification);
    });
}

KXQRPosition ScanViewController::getPointFromZXResult(const ZXResult &result) const
{
    return m_geometry.getPointFromZXResult(result.resultPoints());
}

QImage ScanViewController::getScannedImage(const QImage &originImage) const
{
    return m_geometry.getScannedImage(originImage);
}

QPointF ScanViewController::positionInFullImage(const QPointF &viewPoint) const
{
    return m_geometry.positionInFullImage(viewPoint);
}

QPointF ScanViewController::pointFromZXResultPoint(const ZXResultPoint &point) const
{
    return m_geometry.pointFromZXResultPoint(point);
}
