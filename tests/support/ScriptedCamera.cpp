#include "support/ScriptedCamera.h"

namespace {
// The camera that is the source of devices now.
ScriptedCamera *g_current = nullptr;
} // namespace

ScriptedVideoInput::ScriptedVideoInput(const VideoDevice &device, const QList<QSize> &frameSizes, bool torch,
                                       QObject *parent)
    : VideoInput(device, parent)
    , m_frameSizes(frameSizes)
    , m_torch(torch)
{ }

void ScriptedVideoInput::push(const QImage &sensorFrame)
{
    if (m_active && !hasFailed())
        emit frameReady(sensorFrame);
}

ScriptedCamera::ScriptedCamera()
    : ScriptedCamera({device(QStringLiteral("scripted back camera"), VideoDevice::Position::Back)})
{ }

ScriptedCamera::ScriptedCamera(const QList<VideoDevice> &devices_)
    : devices(devices_)
    , frameSizes({QSize(1920, 1080), QSize(1280, 720), QSize(640, 480)})
{
    VideoDevices::setProvider(this);
    g_current = this;
}

ScriptedCamera::~ScriptedCamera()
{
    if (g_current != this)
        return;
    VideoDevices::setProvider(nullptr);
    g_current = nullptr;
}

VideoDevice ScriptedCamera::device(const QString &name, VideoDevice::Position position)
{
    VideoDevice d;
    d.id = QStringLiteral("scripted:") + name;
    d.description = name;
    d.position = position;
    return d;
}

VideoDevice ScriptedCamera::defaultVideoDevice() const
{
    if (!defaultDevice.isNull())
        return defaultDevice;
    return devices.isEmpty() ? VideoDevice() : devices.first();
}

VideoInput *ScriptedCamera::open(const VideoDevice &device, QObject *parent)
{
    opened.append(device);
    if (refuseToOpen)
        return nullptr;
    m_input = new ScriptedVideoInput(device, frameSizes, torch, parent);
    return m_input;
}

void ScriptedCamera::push(const QImage &sensorFrame)
{
    if (m_input)
        m_input->push(sensorFrame);
}
