// The capture: frames turned upright, cut to the scan rectangle and decoded on the
// capture's own queue, results with the whole upright frame delivered on the main
// thread to a delegate that is looked up at delivery.
#include "detect/ScanGeometry.h"
#include "detect/ScanRoad.h"
#include "detect/ZXCapture.h"
#include "detect/ZXResult.h"
#include "platform/AppEnvironment.h"
#include "platform/CaptureSession.h"
#include "platform/ImageLayer.h"
#include "platform/VideoDataOutput.h"
#include "support/ScriptedCamera.h"
#include "support/TestCardRenderer.h"
#include "util/QWUtils.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QtTest>

#include <memory>

namespace {

// Records what a capture tells it, and on which thread.
class Recorder : public QObject, public ZXCaptureDelegate
{
public:
    QList<ZXResultPtr> results;
    int ready = 0;
    bool offMainThread = false;

    void captureResult(ZXCapture *, const ZXResultPtr &result) override
    {
        offMainThread = offMainThread || QThread::currentThread() != qApp->thread();
        results.append(result);
    }
    void captureCameraIsReady(ZXCapture *) override
    {
        offMainThread = offMainThread || QThread::currentThread() != qApp->thread();
        ++ready;
    }
};

// Counts deliveries in a place that outlives the delegate.
struct Tally
{
    int results = 0;
};
class CountingDelegate : public QObject, public ZXCaptureDelegate
{
public:
    explicit CountingDelegate(Tally *tally)
        : m_tally(tally)
    { }
    void captureResult(ZXCapture *, const ZXResultPtr &) override { ++m_tally->results; }

private:
    Tally *m_tally;
};

TestCardRender renderCard(const QString &text = QStringLiteral("A2024121200000001"))
{
    TestCardOptions o;
    o.text = text;
    return TestCardRenderer::render(o);
}

} // namespace

class TestZXCapture : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScriptedCamera> m_camera;

    // A capture on the scripted back camera, running, with the recorder as delegate.
    std::unique_ptr<ZXCapture> runningCapture(Recorder *recorder)
    {
        auto capture = std::make_unique<ZXCapture>();
        capture->setCamera(capture->back());
        capture->setDelegate(recorder);
        capture->start();
        return capture;
    }

private slots:
    void init() { m_camera = std::make_unique<ScriptedCamera>(); }
    void cleanup()
    {
        m_camera.reset();
        AppEnvironment::setNow(QDateTime());
    }

    // --- ZXResult ---------------------------------------------------------------------

    void resultKeepsWhatItIsGiven()
    {
        const QDateTime moment(QDate(2001, 1, 1), QTime(0, 0, 10, 900), QTimeZone::utc());
        AppEnvironment::setNow(moment);
        QList<ZXResultPoint> points = {{1, 2}, {3, 4}, {5, 6}};
        ZXResultPtr r =
            ZXResult::resultWithText(QStringLiteral("A123"), "A123", points, ZXResult::kBarcodeFormatQRCode);
        points.append({7, 8}); // the result holds its own copy
        QCOMPARE(r->resultPoints().size(), 3);
        QCOMPARE(r->timestamp(), qint64(10));
        QCOMPARE(r->description(), QStringLiteral("A123"));
        QVERIFY(!r->resultMetadata().has_value());
        QVERIFY(r->originImage().isNull());
        QCOMPARE(ZXResult::timestampOf(QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58, 500), QTimeZone::utc())),
                 qint64(-1));
        QCOMPARE(ZXResult(QString(), {}, std::nullopt, 0, 42).timestamp(), qint64(42));

        r->addResultPoints({});
        QCOMPARE(r->resultPoints().size(), 3);
        r->addResultPoints({{7, 8}});
        QCOMPARE(r->resultPoints().last(), ZXResultPoint({7, 8}));
        ZXResult none(QString(), {}, std::nullopt, 0, 0);
        QVERIFY(!none.hasResultPoints());
        none.addResultPoints({{9, 9}});
        QCOMPARE(none.resultPoints().size(), 1);

        r->putAllMetadata(std::nullopt);
        QVERIFY(!r->resultMetadata().has_value());
        r->putMetadata(3, QStringLiteral("three"));
        r->putAllMetadata(QMap<quint32, QVariant> {{3, 33}, {4, 44}});
        QCOMPARE(r->resultMetadata()->value(3), QVariant(33));
        QCOMPARE(r->resultMetadata()->value(4), QVariant(44));
    }

    // --- the upright turn -----------------------------------------------------------------

    void rotatedImageTurnsClockwise_data()
    {
        QTest::addColumn<float>("degrees");
        QTest::addColumn<QSize>("size");
        QTest::newRow("0") << 0.0f << QSize(6, 4);
        QTest::newRow("90") << 90.0f << QSize(4, 6);
        QTest::newRow("180") << 180.0f << QSize(6, 4);
        QTest::newRow("270") << 270.0f << QSize(4, 6);
        QTest::newRow("-90") << -90.0f << QSize(4, 6);
        QTest::newRow("45") << 45.0f << QSize(7, 7); // 6 and 4 turned: 7.07 x 7.07, truncated
    }
    void rotatedImageTurnsClockwise()
    {
        QFETCH(float, degrees);
        QFETCH(QSize, size);
        QImage picture(6, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                picture.setPixel(x, y, qRgb(x * 40, y * 60, 7));
        const QImage turned = ZXCapture::createRotatedImage(picture, degrees);
        QCOMPARE(turned.size(), size);
        if (degrees == 0.0f) {
            QCOMPARE(turned.cacheKey(), picture.cacheKey()); // the same picture
            return;
        }
        if (degrees == 45.0f) {
            // The corners of the box lie outside the turned picture.
            QCOMPARE(qAlpha(turned.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(turned.pixel(3, 3)), 255);
            return;
        }
        // A plain pixel move: every pixel lands where the quarter turns put it.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                QPoint to;
                if (degrees == 90.0f)
                    to = QPoint(3 - y, x);
                else if (degrees == 180.0f)
                    to = QPoint(5 - x, 3 - y);
                else
                    to = QPoint(y, 5 - x);
                QCOMPARE(turned.pixel(to), picture.pixel(x, y));
            }
    }

    // --- frames to results ---------------------------------------------------------------

    // A card in the QR square of a turned sensor frame: the result carries the text,
    // the points in the cut-out's pixels and the whole upright frame; on the main
    // thread; the camera-ready notice comes once.
    void cardInTheScanRectReachesTheDelegate()
    {
        const TestCardRender card = renderCard();
        Recorder recorder;
        auto capture = runningCapture(&recorder);
        QCOMPARE(capture->sessionPreset(), CaptureSession::Preset1920x1080);
        const ScanGeometry g(QSizeF(320, 568), ScanGeometry::uprightFrameSizeForPreset(capture->sessionPreset()));
        capture->setRotation(90);
        capture->setScanRect(g.qrScanRect());

        m_camera->push(TestCardRenderer::toSensorOrientation(card.frame));
        QTRY_COMPARE(recorder.results.size(), 1);
        QCOMPARE(recorder.ready, 1);
        QVERIFY(!recorder.offMainThread);
        const ZXResultPtr r = recorder.results.first();
        QCOMPARE(r->text(), QStringLiteral("A2024121200000001"));
        QCOMPARE(r->barcodeFormat(), qint32(ZXResult::kBarcodeFormatQRCode));
        QCOMPARE(r->originImage(), card.frame);
        QCOMPARE(capture->lastScannedImage().size(), g.qrScanRect().toAlignedRect().size());
        const QList<QPointF> truth = card.truth.decoderPoints();
        QCOMPARE(r->resultPoints().size(), 4);
        const QPointF origin = g.qrScanRect().toAlignedRect().topLeft();
        for (int i = 0; i < 4; ++i) {
            const QPointF p(r->resultPoints().at(i).x, r->resultPoints().at(i).y);
            QVERIFY2(QLineF(p + origin, truth.at(i)).length() < 3.0, qPrintable(QString::number(i)));
        }

        m_camera->push(TestCardRenderer::toSensorOrientation(card.frame));
        QTRY_COMPARE(recorder.results.size(), 2); // the capture neither stops nor slows by itself
        QCOMPARE(recorder.ready, 1);
    }

    // Rotation 0 keeps the frame as it comes; an empty scan rectangle decodes the
    // whole frame; one partly outside is cut to the part inside.
    void rotationAndScanRect_data()
    {
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QRectF>("scanRect");
        QTest::addColumn<QSize>("cut");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("rotation 0, whole frame") << 0.0 << QRectF() << QSize(1080, 1920) << true;
        QTest::newRow("rotation 90, whole frame") << 90.0 << QRectF() << QSize(1080, 1920) << true;
        QTest::newRow("partly outside") << 0.0 << QRectF(900.5, 1700, 400, 400) << QSize(180, 220) << false;
        QTest::newRow("wholly outside") << 0.0 << QRectF(2000, 0, 100, 100) << QSize(0, 0) << false;
    }
    void rotationAndScanRect()
    {
        QFETCH(double, rotation);
        QFETCH(QRectF, scanRect);
        QFETCH(QSize, cut);
        QFETCH(bool, decodes);
        const TestCardRender card = renderCard();
        // Rotation 0 gets the upright frame as it is (a camera already upright).
        m_camera->frameSizes = {QSize(1080, 1920), QSize(1920, 1080)};
        Recorder recorder;
        auto capture = runningCapture(&recorder);
        if (rotation == 0.0)
            capture->session()->setSessionPreset(CaptureSession::Preset1920x1080);
        capture->setRotation(rotation);
        capture->setScanRect(scanRect);
        const QImage sensor = rotation == 0.0 ? card.frame : TestCardRenderer::toSensorOrientation(card.frame);
        if (rotation == 0.0) {
            // The session brings frames to its landscape preset: hand the upright frame
            // straight to the handler instead.
            capture->captureOutput(sensor);
        } else {
            m_camera->push(sensor);
            QVERIFY(ScanRoad::waitUntilHandled(capture.get(), 1));
        }
        QCOMPARE(capture->lastScannedImage().size(), cut);
        if (!decodes) {
            QTest::qWait(20);
            QVERIFY(recorder.results.isEmpty());
            return;
        }
        QTRY_COMPARE(recorder.results.size(), 1);
        const ZXResultPtr r = recorder.results.first();
        QCOMPARE(r->originImage().size(), QSize(1080, 1920));
        const QList<QPointF> truth = card.truth.decoderPoints();
        for (int i = 0; i < 3; ++i) {
            const QPointF p(r->resultPoints().at(i).x, r->resultPoints().at(i).y);
            QVERIFY(QLineF(p, truth.at(i)).length() < 3.0); // in pixels of the whole frame
        }
    }

    // Delivery looks the delegate up on the main thread: one that went away after
    // its frame was decoded hears nothing; so does a capture that went away.
    void goneDelegateHearsNothing()
    {
        const TestCardRender card = renderCard();
        Tally tally;
        auto *delegate = new CountingDelegate(&tally);
        auto capture = std::make_unique<ZXCapture>();
        capture->setCamera(capture->back());
        capture->setDelegate(delegate);
        capture->setRotation(90);
        m_camera->push(TestCardRenderer::toSensorOrientation(card.frame));
        QVERIFY(ScanRoad::waitUntilHandled(capture.get(), 1)); // decoded; its delivery waits for the main thread
        delete delegate;
        QTest::qWait(50);
        QCOMPARE(tally.results, 0);
        QVERIFY(capture->delegate() == nullptr);

        CountingDelegate kept(&tally);
        capture->setDelegate(&kept);
        m_camera->push(TestCardRenderer::toSensorOrientation(card.frame));
        QVERIFY(ScanRoad::waitUntilHandled(capture.get(), 2));
        capture.reset();
        QTest::qWait(50);
        QCOMPARE(tally.results, 0);
    }

    // A stopped capture handles nothing; a frame without a code reports nothing.
    void framesCountOnlyWhileRunning()
    {
        Recorder recorder;
        auto capture = runningCapture(&recorder);
        capture->stop();
        QVERIFY(!capture->running());
        QImage blank(1920, 1080, QImage::Format_RGB32);
        blank.fill(Qt::white);
        capture->captureOutput(blank);
        QVERIFY(!capture->cameraIsReady());
        capture->start();
        m_camera->push(blank);
        QVERIFY(ScanRoad::waitUntilHandled(capture.get(), 1));
        QTRY_COMPARE(recorder.ready, 1);
        QVERIFY(recorder.results.isEmpty());
    }

    // --- camera choice ---------------------------------------------------------------------

    void cameraChoiceFollowsPosition()
    {
        m_camera->devices = {ScriptedCamera::device("webcam", VideoDevice::Position::Unspecified),
                             ScriptedCamera::device("front", VideoDevice::Position::Front),
                             ScriptedCamera::device("back", VideoDevice::Position::Back)};
        ZXCapture capture;
        QCOMPARE(capture.camera(), capture.front());
        capture.setCamera(capture.back());
        QCOMPARE(capture.captureDevice().description, QStringLiteral("back"));
        QCOMPARE(capture.captureDeviceIndex(), 2);
        QCOMPARE(m_camera->opened.size(), 1);
        capture.setCamera(capture.back()); // no change, nothing opened
        QCOMPARE(m_camera->opened.size(), 1);
        capture.setCamera(capture.front());
        QCOMPARE(capture.captureDevice().description, QStringLiteral("front"));
        QCOMPARE(capture.captureDeviceIndex(), 1);
        QCOMPARE(m_camera->opened.size(), 2);
        QVERIFY(capture.hasFront());
        QVERIFY(capture.hasBack());

        // Nothing facing the asked way: the default device (a desktop webcam).
        m_camera->devices = {ScriptedCamera::device("webcam", VideoDevice::Position::Unspecified)};
        ZXCapture desk;
        desk.setCamera(desk.back());
        QCOMPARE(desk.captureDevice().description, QStringLiteral("webcam"));
        QCOMPARE(desk.captureDeviceIndex(), -1);
        QVERIFY(!desk.hasFront());
    }

    void presetIsTheFirstTheCameraTakes_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QString>("preset");
        QTest::newRow("all") << QList<QSize> {{1920, 1080}, {1280, 720}} << CaptureSession::Preset1920x1080;
        QTest::newRow("720p") << QList<QSize> {{1280, 720}, {640, 480}} << CaptureSession::Preset1280x720;
        QTest::newRow("none asked") << QList<QSize> {{800, 600}} << CaptureSession::Preset640x480;
    }
    void presetIsTheFirstTheCameraTakes()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(QString, preset);
        m_camera->frameSizes = sizes;
        ZXCapture capture;
        capture.setCamera(capture.back());
        QCOMPARE(capture.sessionPreset(), preset);
        QCOMPARE(capture.session()->sessionPreset(), preset);
    }

    // No camera at all: the session has no input; starting is harmless.
    void noCameraLeavesTheSessionWithoutInput()
    {
        m_camera->devices.clear();
        Recorder recorder;
        auto capture = runningCapture(&recorder);
        QVERIFY(capture->input() == nullptr);
        QVERIFY(capture->session()->inputs().isEmpty());
        QVERIFY(capture->running());
        QVERIFY(!capture->layer()->hasPicture());
        QVERIFY(!capture->hasTorch());
        capture->stop();

        m_camera->devices = {ScriptedCamera::device("busy", VideoDevice::Position::Back)};
        m_camera->refuseToOpen = true;
        ZXCapture refused;
        refused.setCamera(refused.back());
        QVERIFY(refused.input() == nullptr);
    }

    // --- running, delegate and the preview layer ----------------------------------------------

    // Without a delegate the session runs while the preview is on screen and stops
    // when it is taken off; no frame is decoded then. order_skip ignores the next show
    // and hide; hard_stop holds until a delegate comes.
    void previewLayerStartsAndStops()
    {
        ZXCapture capture;
        capture.setCamera(capture.back());
        CapturePreviewLayer *layer = capture.layer();
        QVERIFY(layer->delegate() == &capture);
        QVERIFY(capture.actionForLayer(layer, QStringLiteral("bounds")) == nullptr);
        layer->orderIn();
        QVERIFY(capture.onScreen());
        QVERIFY(capture.running());
        QVERIFY(capture.session()->isRunning());
        m_camera->push(TestCardRenderer::toSensorOrientation(renderCard().frame));
        QVERIFY(!layer->currentFrame().isNull());        // the preview shows it
        QVERIFY(capture.session()->outputs().isEmpty()); // and nothing decodes it
        layer->orderOut();
        QVERIFY(!capture.running());

        capture.order_skip();
        layer->orderIn();
        QVERIFY(!capture.onScreen());
        QCOMPARE(capture.orderInSkip(), 0);
        QVERIFY(!capture.running());
        layer->orderOut(); // skipped as well
        QCOMPARE(capture.orderOutSkip(), 0);
        layer->orderIn();
        QVERIFY(capture.onScreen());
        QVERIFY(capture.running());

        capture.hard_stop();
        QVERIFY(!capture.running());
        capture.start();
        QVERIFY(!capture.running());
        Recorder recorder;
        capture.setDelegate(&recorder);
        QVERIFY(!capture.hardStop());
        QVERIFY(capture.running());
    }

    // --- what nothing in the application calls, kept working ------------------------------------

    void captureToFilenameWritesTheNextCutOutOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cut.png"));
        ZXCapture capture;
        capture.setCamera(capture.back());
        capture.setRotation(90);
        capture.setScanRect(QRectF(10, 20, 30, 40));
        capture.setCaptureToFilename(path);
        capture.output();
        capture.start(); // no delegate: the file alone makes the frame count
        m_camera->push(TestCardRenderer::toSensorOrientation(renderCard().frame));
        QVERIFY(ScanRoad::waitUntilHandled(&capture, 1));
        QCOMPARE(QImage(path).size(), QSize(30, 40));
        QVERIFY(capture.captureToFilename().isEmpty());
    }

    void invertedCodeNeedsInvert()
    {
        QImage inverted = renderCard().frame;
        inverted.invertPixels();
        Recorder recorder;
        auto capture = runningCapture(&recorder);
        capture->setRotation(90);
        m_camera->push(TestCardRenderer::toSensorOrientation(inverted));
        QVERIFY(ScanRoad::waitUntilHandled(capture.get(), 1));
        QTest::qWait(20);
        QVERIFY(recorder.results.isEmpty());
        capture->setInvert(true);
        m_camera->push(TestCardRenderer::toSensorOrientation(inverted));
        QTRY_COMPARE(recorder.results.size(), 1);
    }

    void debugLayersShowEachFrame()
    {
        Recorder recorder;
        auto capture = runningCapture(&recorder);
        capture->setRotation(90);
        capture->setScanRect(QRectF(100, 200, 64, 48));
        capture->setBinary(true);
        capture->setLuminance(true);
        QVERIFY(capture->binary() && capture->luminance());
        m_camera->push(TestCardRenderer::toSensorOrientation(renderCard().frame));
        QTRY_VERIFY(!capture->binaryLayer()->image().isNull());
        QTRY_VERIFY(!capture->luminanceLayer()->image().isNull());
        QCOMPARE(capture->luminanceLayer()->image().size(), QSize(64, 48));
        QCOMPARE(capture->binaryLayer()->image().format(), QImage::Format_Grayscale8);
        capture->setBinary(false);
        QVERIFY(capture->binaryLayer() == nullptr);
    }

    void mirrorFocusAndTorch()
    {
        m_camera->torch = true;
        ZXCapture capture;
        capture.setTransform(QTransform::fromScale(2, 3));
        capture.setCamera(capture.back());
        capture.setMirror(true);
        QCOMPARE(capture.layer()->affineTransform().m11(), -2.0);
        capture.setMirror(true); // no change
        QCOMPARE(capture.transform().m11(), -2.0);
        capture.setMirror(false);
        QCOMPARE(capture.transform().m11(), 2.0);

        auto *input = qobject_cast<ScriptedVideoInput *>(capture.input());
        QVERIFY(input);
        QCOMPARE(input->focusMode(), 2); // applied again when the input was opened
        capture.setFocusMode(0);
        QCOMPARE(capture.focusMode(), qint64(0));
        capture.setFocusMode(7); // unsupported: nothing
        QCOMPARE(capture.focusMode(), qint64(0));

        QVERIFY(capture.hasTorch());
        capture.setTorch(true);
        QVERIFY(input->torchOn());
        // The application's torch switch lights the camera the capture holds.
        capture.start();
        QWUtils::turnTorchOn(false);
        QVERIFY(!input->torchOn());
    }
};

QTEST_MAIN(TestZXCapture)
#include "tst_zxcapture.moc"
