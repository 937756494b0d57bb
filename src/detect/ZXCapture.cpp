#include "detect/ZXCapture.h"

#include "platform/CaptureSession.h"
#include "platform/ImageLayer.h"
#include "platform/SerialQueue.h"
#include "platform/VideoDataOutput.h"
#include "platform/VideoDevices.h"
#include "util/QWImageExtension.h"

#include <QDebug>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>

ZXCapture::ZXCapture(QObject *parent)
    : QObject(parent)
    , m_captureQueue(std::make_unique<SerialQueue>(QStringLiteral("ZXCapture frames")))
{ }

ZXCapture::~ZXCapture()
{
    m_running = false;
    // No frame handler may run once the capture is going: end the queue first.
    m_captureQueue.reset();
    if (m_session) {
        m_session->stopRunning();
        if (m_input)
            m_session->removeInput(m_input);
        if (m_output)
            m_session->removeOutput(m_output);
    }
}

// --- camera and session -------------------------------------------------------------

void ZXCapture::setCamera(qint32 camera)
{
    if (camera == m_camera)
        return;
    m_camera = camera;
    m_captureDeviceIndex = -1;
    m_captureDevice = VideoDevice();
    replaceInput();
}

bool ZXCapture::hasFront() const
{
    return VideoDevices::videoDevices().size() > 1;
}

bool ZXCapture::hasBack() const
{
    return !VideoDevices::videoDevices().isEmpty();
}

bool ZXCapture::hasTorch() const
{
    return m_input && m_input->hasTorch();
}

void ZXCapture::setFocusMode(qint64 focusMode)
{
    if (!m_input || !m_input->isFocusModeSupported(int(focusMode)) || m_input->focusMode() == focusMode)
        return;
    m_focusMode = focusMode;
    m_input->setFocusMode(int(focusMode));
}

void ZXCapture::setTorch(bool torch)
{
    m_torch = torch;
    if (m_input && m_input->hasTorch())
        m_input->setTorchOn(torch);
}

CaptureSession *ZXCapture::session()
{
    if (!m_session) {
        m_session = new CaptureSession(this);
        replaceInput();
    }
    return m_session;
}

void ZXCapture::replaceInput()
{
    if (!m_session) {
        session(); // which opens the input
        return;
    }
    m_session->beginConfiguration();
    if (m_input) {
        m_session->removeInput(m_input);
        delete m_input;
        m_input = nullptr;
    }
    // A device that cannot be opened leaves the session without input, unreported.
    m_input = VideoDevices::open(device(), this);
    if (m_input) {
        setFocusMode(m_focusMode);
        m_session->addInput(m_input);
        if (m_session->canSetSessionPreset(CaptureSession::Preset1920x1080))
            m_sessionPreset = CaptureSession::Preset1920x1080;
        else if (m_session->canSetSessionPreset(CaptureSession::Preset1280x720))
            m_sessionPreset = CaptureSession::Preset1280x720;
        else
            m_sessionPreset = CaptureSession::Preset640x480;
        m_session->setSessionPreset(m_sessionPreset);
        if (m_torch && m_input->hasTorch())
            m_input->setTorchOn(true);
    }
    m_session->commitConfiguration();
}

VideoDevice ZXCapture::device()
{
    if (!m_captureDevice.isNull())
        return m_captureDevice;
    const QList<VideoDevice> devices = VideoDevices::videoDevices();
    VideoDevice chosen;
    if (m_captureDeviceIndex == -1) {
        const VideoDevice::Position wanted =
            m_camera == front() ? VideoDevice::Position::Front : VideoDevice::Position::Back;
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).position == wanted) {
                chosen = devices.at(i);
                m_captureDeviceIndex = i;
                break;
            }
        }
    } else if (m_captureDeviceIndex >= 0 && m_captureDeviceIndex < devices.size()) {
        chosen = devices.at(m_captureDeviceIndex);
    }
    if (chosen.isNull())
        chosen = VideoDevices::defaultVideoDevice();
    m_captureDevice = chosen;
    return chosen;
}

VideoDataOutput *ZXCapture::output()
{
    if (!m_output) {
        m_output = new VideoDataOutput(this);
        m_output->setSampleBufferDelegate([this](const QImage &frame) { captureOutput(frame); }, m_captureQueue.get());
        session()->addOutput(m_output);
    }
    return m_output;
}

CapturePreviewLayer *ZXCapture::layer()
{
    if (!m_layer) {
        m_layer = new CapturePreviewLayer(session(), this);
        m_layer->setAffineTransform(m_transform);
        m_layer->setDelegate(this);
        m_layer->setVideoGravity(CapturePreviewLayer::VideoGravity::ResizeAspectFill);
    }
    return m_layer;
}

// --- what is decoded ------------------------------------------------------------------

double ZXCapture::rotation() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_rotation;
}

void ZXCapture::setRotation(double degrees)
{
    QMutexLocker lock(&m_settingsMutex);
    m_rotation = degrees;
}

QRectF ZXCapture::scanRect() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_scanRect;
}

void ZXCapture::setScanRect(const QRectF &rect)
{
    QMutexLocker lock(&m_settingsMutex);
    m_scanRect = rect;
}

bool ZXCapture::invert() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_invert;
}

void ZXCapture::setInvert(bool invert)
{
    QMutexLocker lock(&m_settingsMutex);
    m_invert = invert;
}

QRDecoder::Options ZXCapture::hints() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_hints;
}

void ZXCapture::setHints(const QRDecoder::Options &hints)
{
    QMutexLocker lock(&m_settingsMutex);
    m_hints = hints;
}

QImage ZXCapture::lastScannedImage() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_lastScannedImage;
}

void ZXCapture::setLastScannedImage(const QImage &image)
{
    QMutexLocker lock(&m_settingsMutex);
    m_lastScannedImage = image;
}

QString ZXCapture::captureToFilename() const
{
    QMutexLocker lock(&m_settingsMutex);
    return m_captureToFilename;
}

void ZXCapture::setCaptureToFilename(const QString &path)
{
    QMutexLocker lock(&m_settingsMutex);
    m_captureToFilename = path;
}

// --- preview ---------------------------------------------------------------------------

void ZXCapture::setTransform(const QTransform &transform)
{
    m_transform = transform;
    if (m_layer)
        m_layer->setAffineTransform(transform);
}

void ZXCapture::setMirror(bool mirror)
{
    if (mirror == m_mirror)
        return;
    m_mirror = mirror;
    const QTransform t = m_transform;
    setTransform(QTransform(-t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()));
}

void ZXCapture::setBinary(bool on)
{
    if (on && !m_binaryLayer) {
        m_binaryLayer = new ImageLayer(this);
    } else if (!on && m_binaryLayer) {
        delete m_binaryLayer;
        m_binaryLayer = nullptr;
    }
    QMutexLocker lock(&m_settingsMutex);
    m_binary = on;
}

void ZXCapture::setLuminance(bool on)
{
    if (on && !m_luminanceLayer) {
        m_luminanceLayer = new ImageLayer(this);
    } else if (!on && m_luminanceLayer) {
        delete m_luminanceLayer;
        m_luminanceLayer = nullptr;
    }
    QMutexLocker lock(&m_settingsMutex);
    m_luminance = on;
}

// --- delegate and running ----------------------------------------------------------------

ZXCaptureDelegate *ZXCapture::delegate() const
{
    if (m_delegateIsObject && !m_delegateObject)
        return nullptr;
    return m_delegate;
}

void ZXCapture::setDelegate(ZXCaptureDelegate *delegate)
{
    if (m_delegateObject)
        disconnect(m_delegateObject, &QObject::destroyed, this, nullptr);
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateObject != nullptr;
    m_hasDelegate = delegate != nullptr;
    if (m_delegateObject)
        connect(m_delegateObject, &QObject::destroyed, this, [this] { m_hasDelegate = false; });
    if (delegate)
        m_hardStop = false;
    startStop();
}

void ZXCapture::start()
{
    if (m_hardStop)
        return;
    if (delegate() || m_binaryLayer || m_luminanceLayer)
        output();
    if (!session()->isRunning())
        session()->startRunning();
    m_running = true;
}

void ZXCapture::stop()
{
    if (!m_running)
        return;
    if (m_session && m_session->isRunning())
        m_session->stopRunning();
    m_running = false;
}

void ZXCapture::startStop()
{
    if (!m_running && (delegate() || m_onScreen))
        start();
    else
        output();
    if (m_running && !delegate() && !m_onScreen)
        stop();
}

void ZXCapture::hard_stop()
{
    m_hardStop = true;
    if (m_running)
        stop();
}

void ZXCapture::order_skip()
{
    m_orderInSkip = 1;
    m_orderOutSkip = 1;
}

LayerAction *ZXCapture::actionForLayer(CapturePreviewLayer *layer, const QString &key)
{
    Q_UNUSED(layer)
    // The layer shows and hides at once here: there is no animation to switch off.
    if (key == CapturePreviewLayer::OnOrderIn || key == CapturePreviewLayer::OnOrderOut)
        return this;
    return nullptr;
}

void ZXCapture::runActionForKey(const QString &key, QObject *object, const QVariantMap &arguments)
{
    Q_UNUSED(object)
    Q_UNUSED(arguments)
    if (key == CapturePreviewLayer::OnOrderIn) {
        if (m_orderInSkip > 0) {
            --m_orderInSkip;
            return;
        }
        m_onScreen = true;
        startStop();
    } else if (key == CapturePreviewLayer::OnOrderOut) {
        if (m_orderOutSkip > 0) {
            --m_orderOutSkip;
            return;
        }
        m_onScreen = false;
        startStop();
    }
}

// --- the frame handler (capture queue) ---------------------------------------------------

ZXCapture::FrameSettings ZXCapture::frameSettings()
{
    QMutexLocker lock(&m_settingsMutex);
    FrameSettings s;
    s.rotation = m_rotation;
    s.scanRect = m_scanRect;
    s.invert = m_invert;
    s.hints = m_hints;
    s.captureToFilename = m_captureToFilename;
    s.binary = m_binary;
    s.luminance = m_luminance;
    return s;
}

void ZXCapture::captureOutput(const QImage &frame)
{
    if (!m_running.load())
        return;
    if (!m_cameraIsReady.exchange(true)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (ZXCaptureDelegate *d = delegate())
                    d->captureCameraIsReady(this);
            },
            Qt::QueuedConnection);
    }
    const FrameSettings s = frameSettings();
    if (s.captureToFilename.isEmpty() && !s.binary && !s.luminance && !m_hasDelegate.load())
        return;

    // The frame as a picture (alpha ignored), turned upright; the whole upright
    // frame is the result's originImage, taken before the cut.
    const QImage picture = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
    const QImage upright = createRotatedImage(picture, float(s.rotation));
    const QImage originImage = upright;
    const QImage cut = s.scanRect.isEmpty() ? upright : QWImageExtension::getSubImage(upright, s.scanRect);
    QString file;
    {
        QMutexLocker lock(&m_settingsMutex);
        m_lastScannedImage = cut;
        if (!m_captureToFilename.isEmpty()) {
            file = m_captureToFilename;
            m_captureToFilename.clear();
        }
    }
    if (!file.isEmpty() && !cut.isNull() && !cut.save(file, "PNG"))
        qWarning().noquote() << "ZXCapture: cannot write the cut-out to" << file;
    if (s.binary || s.luminance) {
        const QImage lum = QRDecoder::luminance(cut, s.invert);
        const QImage bin = s.binary ? QRDecoder::binarized(lum) : QImage();
        QMetaObject::invokeMethod(
            this,
            [this, lum, bin] {
                if (m_luminanceLayer)
                    m_luminanceLayer->setImage(lum);
                if (m_binaryLayer)
                    m_binaryLayer->setImage(bin);
            },
            Qt::QueuedConnection);
    }

    QRDecoder::Options options = s.hints;
    options.invert = s.invert;
    const QRDecodeResult decoded = m_reader.decode(cut, options);
    if (!decoded.success) {
        if (m_hasDelegate.load())
            QMetaObject::invokeMethod(this, [this] { deliverNoCode(); }, Qt::QueuedConnection);
        return;
    }
    QList<ZXResultPoint> points;
    for (const QPointF &p : decoded.points)
        points.append(ZXResultPoint {float(p.x()), float(p.y())});
    ZXResultPtr result =
        ZXResult::resultWithText(decoded.text, decoded.rawBytes, points, ZXResult::kBarcodeFormatQRCode);
    result->setOriginImage(originImage);
    QMetaObject::invokeMethod(
        this, [this, result] { deliverResult(result); }, Qt::QueuedConnection);
}

void ZXCapture::deliverResult(const ZXResultPtr &result)
{
    // Looked up now: a delegate that went away in the meantime hears nothing.
    if (ZXCaptureDelegate *d = delegate())
        d->captureResult(this, result);
}

void ZXCapture::deliverNoCode()
{
    if (ZXCaptureDelegate *d = delegate())
        d->captureFoundNoCode(this);
}

QImage ZXCapture::createRotatedImage(const QImage &image, float degrees)
{
    if (degrees == 0.0f || image.isNull())
        return image;
    // Quarter turns are plain pixel moves.
    const float quarter = degrees / 90.0f;
    if (quarter == std::floor(quarter))
        return image.transformed(QTransform().rotate(double(degrees)), Qt::FastTransformation);

    // Any other angle: the turned picture's bounding box, whole pixels, drawn
    // without antialiasing or interpolation around the box's middle.
    const double angle = double(degrees) * (-M_PI) / 180.0;
    const double w = image.width(), h = image.height();
    const int boxWidth = int(std::fabs(w * std::cos(angle)) + std::fabs(h * std::sin(angle)));
    const int boxHeight = int(std::fabs(w * std::sin(angle)) + std::fabs(h * std::cos(angle)));
    QImage canvas(boxWidth, boxHeight, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return QImage();
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.translate(boxWidth / 2.0, boxHeight / 2.0);
    // Qt's y axis points down: a positive angle turns clockwise as seen.
    p.rotate(double(degrees));
    p.drawImage(QPointF(-w / 2.0, -h / 2.0), image);
    p.end();
    return canvas;
}
