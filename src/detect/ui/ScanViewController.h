#pragma once

#include "detect/ScanGeometry.h"
#include "detect/ZXCapture.h"
#include "detect/ZXCaptureDelegate.h"
#include "model/DetectResultModel.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

#include <QSet>
#include <QTimer>

#include <memory>

class CapturePreviewView;
class QPushButton;
class ScanView;

// The scan screen, the camera tab: the live back-camera picture under the overlay
// (ScanView), with a torch button. Codes are decoded in the 120-point QR square only.
// At a decoded code the camera stops and the screen waits 0.5 s (a later code
// replaces the waiting one and the wait starts again; leaving the tab does not cancel
// it); then, when the code has at least three position points, it vibrates, cuts the
// 250-point scan square out of the whole frame, maps the code's points into that
// picture and hands both to the card analysis. The cut and the mapping use the
// squares and scale the code was decoded with, also when the view was resized during
// the wait. A stored detection opens the result detail screen with that detection
// and posts "kNewDetectResultNotification"; a failure shows its text in the error
// alert and scanning goes on.
//
// A card is read once: a code whose text the current user already has stored (read
// here or brought by the history synchronisation) is not analysed again; a short
// notice says so, once per card each time the screen comes on screen, and scanning
// goes on, passing over that card until the screen comes on screen again.
//
// Each time it comes on screen it makes sure that someone is signed in (else it
// presents the sign-in screen, and the next appearance without sign-in goes back to
// the home tab instead) and that the profile has gender and birthday (else an alert
// offers the profile settings); only then does it start the camera, so that every
// stored result carries the person's age and gender. A card waiting when the
// account changes is dropped: nothing is stored, nothing shown.
//
// A stored detection is sent to the server at once (DetectionUpload), not by its
// detail screen. A card that cannot be stored (full or read-only disk) shows the
// storage alert once; the camera waits until the alert is dismissed and then passes
// over that card until the screen comes on screen again.
//
// A card the analysis refuses ("错误的产品型号", "未检测到色卡，需重新扫描", ...)
// shows its alert once while it stays before the camera: the camera waits until the
// alert is dismissed, then passes over that card and reads any other at once. The
// card counts as gone after kFramesUntilCardIsGone frames in a row without a code;
// shown again after that, it is read again (a better picture of it may pass).
//
// Without a camera (and without --camera-frames pictures) the preview says so and
// how to pass pictures; nothing else happens.
class ScanViewController : public ViewController, public ZXCaptureDelegate, public AlertViewDelegate
{
    Q_OBJECT
public:
    static constexpr int kResultDelayMs = 500;
    // Frames in a row without any code after which a refused card counts as taken
    // away from the camera (about half a second of a phone camera's frames): a
    // frame or two that cannot be decoded while the card is held do not count.
    static constexpr int kFramesUntilCardIsGone = 15;

    explicit ScanViewController(QWidget *parent = nullptr);
    ~ScanViewController() override;

    // Made on first use: the back camera, continuous autofocus, the preview layer over
    // the screen's view. setCapture() replaces it (the screen owns it).
    ZXCapture *capture();
    void setCapture(ZXCapture *capture);

    ScanView *scanView() const { return m_scanView; }
    CapturePreviewView *previewView() const { return m_previewView; }
    QPushButton *flashLightButton() const { return m_flashLightButton; }
    bool isFlashLightSelected() const { return m_flashLightSelected; }
    // The torch button's distance below the scan square, in points.
    qreal flashLightTopConstraint() const { return m_flashLightTopConstraint; }
    void setFlashLightTopConstraint(qreal constant);

    QRectF scanArea() const { return m_geometry.scanArea(); }
    QRectF QRScanArea() const { return m_geometry.QRScanArea(); }
    QTransform captureSizeTransform() const { return m_geometry.captureSizeTransform(); }
    ScanGeometry scanGeometry() const { return m_geometry; }
    bool isPoped() const { return m_isPoped; }
    bool hasScannedResult() const { return m_hasScannedResult; }
    // True during the 0.5 s between a decoded code and its analysis.
    bool isWaitingForResult() const { return m_resultTimer.isActive(); }

    // A signed-in user whose profile has gender and birthday: the camera may read.
    static bool canScan();

    // The texts of the preview without a camera.
    static QString noCameraText();
    // The notice over a card whose code the user already has stored.
    static QString storedCardText();

    void showLoginViewController();
    void setupUI();
    void setupQRScan();
    void onFlashLightButtonTouched();
    // Opens the detail screen of the detection this scan stored.
    void showDetectResult(const DetectResultModelPtr &detection);
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;
    void captureResult(ZXCapture *capture, const ZXResultPtr &result) override;
    void captureFoundNoCode(ZXCapture *capture) override;
    // The end of the wait for a code that captureResult() took: the analysis, with
    // the geometry the code was decoded with.
    void QRInformationGot(const ZXResultPtr &result);
    KXQRPosition getPointFromZXResult(const ZXResult &result) const;
    QImage getScannedImage(const QImage &originImage) const;
    QPointF positionInFullImage(const QPointF &viewPoint) const;
    QPointF pointFromZXResultPoint(const ZXResultPoint &point) const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeFlashLightButton();

    std::unique_ptr<ZXCapture> m_capture;
    ScanView *m_scanView = nullptr;
    CapturePreviewView *m_previewView = nullptr;
    QPushButton *m_flashLightButton = nullptr;
    bool m_flashLightSelected = false;
    qreal m_flashLightTopConstraint = 20.0;
    ScanGeometry m_geometry;
    bool m_isPoped = false;
    bool m_hasScannedResult = false;
    QTimer m_resultTimer;
    ZXResultPtr m_pendingResult;
    // The geometry the pending code was decoded with.
    ScanGeometry m_pendingGeometry;
    // Codes found already stored since the screen came on screen: their notice has
    // shown, and the camera passes over them.
    QSet<QString> m_storedCards;
    // Codes whose detection could not be stored since the screen came on screen.
    QSet<QString> m_failedCards;
    // The code of the card last refused by the analysis, while it is before the
    // camera (null when none), and the frames without a code seen since it was last.
    QString m_refusedCard;
    int m_framesWithoutRefusedCard = 0;
    // The account the pending code was read for.
    qint64 m_pendingUserID = 0;
};
