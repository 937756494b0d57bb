#include "platform/CameraVideoInput.h"

#include <QCamera>
#include <QCameraFormat>
#include <QMediaCaptureSession>
#include <QMutexLocker>
#include <QVideoSink>

#include <optional>

namespace {

std::optional<QCamera::FocusMode> qtFocusMode(int mode)
{
    switch (mode) {
    case VideoInput::FocusModeLocked:
        return QCamera::FocusModeManual;
    case VideoInput::FocusModeAutoFocus:
    case VideoInput::FocusModeContinuousAutoFocus:
        // Qt's automatic focus is continuous; a single automatic focus is the same here.
        return QCamera::FocusModeAuto;
    default:
        return std::nullopt;
    }
}

} // namespace

CameraVideoInput::CameraVideoInput(const VideoDevice &device, const QCameraDevice &camera, QObject *parent)
    : VideoInput(device, parent)
    , m_cameraDevice(camera)
    , m_camera(new QCamera(camera, this))
    , m_capture(new QMediaCaptureSession(this))
    , m_sink(new QVideoSink(this))
{
    m_capture->setCamera(m_camera);
    m_capture->setVideoSink(m_sink);
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
        if (error != QCamera::NoError)
            fail(text);
    });
    // Direct: keep only the newest frame, whatever thread the backend hands it over on.
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &CameraVideoInput::takeFrame, Qt::DirectConnection);
}

CameraVideoInput::~CameraVideoInput()
{
    disconnect(m_sink, nullptr, this, nullptr);
    m_camera->stop();
}

bool CameraVideoInput::supportsFrameSize(const QSize &size) const
{
    for (const QCameraFormat &format : m_cameraDevice.videoFormats())
        if (format.resolution() == size)
            return true;
    return false;
}

void CameraVideoInput::setFrameSize(const QSize &size)
{
    if (size == m_frameSize)
        return;
    m_frameSize = size;
    QCameraFormat best;
    for (const QCameraFormat &format : m_cameraDevice.videoFormats())
        if (format.resolution() == size && (best.isNull() || format.maxFrameRate() > best.maxFrameRate()))
            best = format;
    if (!best.isNull())
        m_camera->setCameraFormat(best);
}

void CameraVideoInput::start()
{
    if (!hasFailed())
        m_camera->start();
}

void CameraVideoInput::stop()
{
    m_camera->stop();
}

bool CameraVideoInput::isActive() const
{
    return m_camera->isActive();
}

bool CameraVideoInput::hasTorch() const
{
    return m_camera->isTorchModeSupported(QCamera::TorchOn);
}

void CameraVideoInput::setTorchOn(bool on)
{
    m_camera->setTorchMode(on ? QCamera::TorchOn : QCamera::TorchOff);
    if (m_camera->isFlashModeSupported(QCamera::FlashOn))
        m_camera->setFlashMode(on ? QCamera::FlashOn : QCamera::FlashOff);
}

bool CameraVideoInput::isFocusModeSupported(int mode) const
{
    const auto qt = qtFocusMode(mode);
    return qt && m_camera->isFocusModeSupported(*qt);
}

int CameraVideoInput::focusMode() const
{
    switch (m_camera->focusMode()) {
    case QCamera::FocusModeManual:
        return FocusModeLocked;
    case QCamera::FocusModeAuto:
        return FocusModeContinuousAutoFocus;
    default:
        return -1;
    }
}

void CameraVideoInput::setFocusMode(int mode)
{
    if (const auto qt = qtFocusMode(mode))
        m_camera->setFocusMode(*qt);
}

void CameraVideoInput::takeFrame(const QVideoFrame &frame)
{
    {
        QMutexLocker lock(&m_newestMutex);
        m_newest = frame;
    }
    if (!m_deliveryPending.exchange(true))
        QMetaObject::invokeMethod(this, &CameraVideoInput::deliverNewest, Qt::QueuedConnection);
}

void CameraVideoInput::deliverNewest()
{
    QVideoFrame frame;
    {
        QMutexLocker lock(&m_newestMutex);
        frame = m_newest;
        m_newest = QVideoFrame();
        m_deliveryPending = false;
    }
    if (!frame.isValid())
        return;
    QImage picture = frame.toImage();
    if (picture.isNull())
        return;
    if (!m_frameSize.isEmpty() && picture.size() != m_frameSize)
        picture = coverCrop(picture, m_frameSize);
    emit frameReady(picture);
}
