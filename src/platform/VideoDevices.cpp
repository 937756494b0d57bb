#include "platform/VideoDevices.h"

#include "platform/CameraVideoInput.h"
#include "platform/PictureVideoInput.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace {

constexpr char kPicturesVariable[] = "KELVURA_CAMERA_FRAMES";

std::optional<QString> g_picturesPath;
VideoDeviceProvider *g_provider = nullptr;
QMutex g_inputsMutex;
QList<VideoInput *> g_inputs;

VideoDevice::Position positionOf(const QCameraDevice &camera)
{
    switch (camera.position()) {
    case QCameraDevice::FrontFace:
        return VideoDevice::Position::Front;
    case QCameraDevice::BackFace:
        return VideoDevice::Position::Back;
    default:
        return VideoDevice::Position::Unspecified;
    }
}

VideoDevice deviceOf(const QCameraDevice &camera)
{
    VideoDevice d;
    if (camera.isNull())
        return d;
    d.id = QStringLiteral("camera:") + QString::fromUtf8(camera.id());
    d.description = camera.description();
    d.position = positionOf(camera);
    return d;
}

VideoDevice picturesDevice(const QString &path)
{
    VideoDevice d;
    d.id = QStringLiteral("pictures:") + path;
    d.description = QStringLiteral("pictures in ") + path;
    d.position = VideoDevice::Position::Back;
    return d;
}

// Pictures when a path is set, the machine's cameras otherwise.
class DefaultProvider : public VideoDeviceProvider
{
public:
    QList<VideoDevice> videoDevices() const override
    {
        const QString path = VideoDevices::picturesPath();
        if (!path.isEmpty())
            return {picturesDevice(path)};
        QList<VideoDevice> out;
        for (const QCameraDevice &camera : QMediaDevices::videoInputs())
            out.append(deviceOf(camera));
        return out;
    }

    VideoDevice defaultVideoDevice() const override
    {
        const QString path = VideoDevices::picturesPath();
        if (!path.isEmpty())
            return picturesDevice(path);
        return deviceOf(QMediaDevices::defaultVideoInput());
    }

    VideoInput *open(const VideoDevice &device, QObject *parent) override
    {
        if (device.id.startsWith(QLatin1String("pictures:")))
            return PictureVideoInput::open(device, device.id.mid(9), parent);
        if (device.id.startsWith(QLatin1String("camera:"))) {
            const QByteArray id = device.id.mid(7).toUtf8();
            for (const QCameraDevice &camera : QMediaDevices::videoInputs())
                if (camera.id() == id)
                    return new CameraVideoInput(device, camera, parent);
        }
        return nullptr;
    }
};

VideoDeviceProvider *provider()
{
    static DefaultProvider fallback;
    return g_provider ? g_provider : &fallback;
}

} // namespace

QList<VideoDevice> VideoDevices::videoDevices()
{
    return provider()->videoDevices();
}

VideoDevice VideoDevices::defaultVideoDevice()
{
    return provider()->defaultVideoDevice();
}

VideoInput *VideoDevices::open(const VideoDevice &device, QObject *parent)
{
    if (device.isNull())
        return nullptr;
    return provider()->open(device, parent);
}

QString VideoDevices::picturesPath()
{
    if (g_picturesPath)
        return *g_picturesPath;
    return qEnvironmentVariable(kPicturesVariable);
}

void VideoDevices::setPicturesPath(const QString &path)
{
    if (path.isNull())
        g_picturesPath.reset();
    else
        g_picturesPath = path;
}

void VideoDevices::setProvider(VideoDeviceProvider *provider)
{
    g_provider = provider;
}

VideoInput *VideoDevices::inputInUse()
{
    QMutexLocker lock(&g_inputsMutex);
    for (int i = g_inputs.size() - 1; i >= 0; --i)
        if (g_inputs.at(i)->isActive())
            return g_inputs.at(i);
    return g_inputs.isEmpty() ? nullptr : g_inputs.last();
}

void VideoDevices::inputOpened(VideoInput *input)
{
    QMutexLocker lock(&g_inputsMutex);
    g_inputs.append(input);
}

void VideoDevices::inputClosed(VideoInput *input)
{
    QMutexLocker lock(&g_inputsMutex);
    g_inputs.removeAll(input);
}
