#pragma once

#include "platform/VideoDevices.h"
#include "platform/VideoInput.h"

#include <QList>
#include <QPointer>
#include <QSize>

// A camera whose frames the test hands over one by one.
class ScriptedVideoInput : public VideoInput
{
    Q_OBJECT
public:
    ScriptedVideoInput(const VideoDevice &device, const QList<QSize> &frameSizes, bool torch, QObject *parent);

    // Delivers one sensor frame now, while started.
    void push(const QImage &sensorFrame);

    bool supportsFrameSize(const QSize &size) const override { return m_frameSizes.contains(size); }
    void setFrameSize(const QSize &size) override { m_frameSize = size; }
    QSize frameSize() const { return m_frameSize; }

    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    bool hasTorch() const override { return m_torch; }
    void setTorchOn(bool on) override { m_torchOn = on; }
    bool torchOn() const { return m_torchOn; }

    bool isFocusModeSupported(int mode) const override { return mode >= 0 && mode <= 2; }
    int focusMode() const override { return m_focusMode; }
    void setFocusMode(int mode) override { m_focusMode = mode; }

    // Fails as a camera that went away does.
    void breakDown() { fail(QStringLiteral("scripted camera went away")); }

private:
    QList<QSize> m_frameSizes;
    QSize m_frameSize;
    bool m_active = false;
    bool m_torch = false;
    bool m_torchOn = false;
    int m_focusMode = 1;
};

// Installs itself as the source of video devices while it lives (the newest one
// wins): by default one back camera that delivers every preset.
class ScriptedCamera : public VideoDeviceProvider
{
public:
    ScriptedCamera();
    explicit ScriptedCamera(const QList<VideoDevice> &devices);
    ~ScriptedCamera() override;
    ScriptedCamera(const ScriptedCamera &) = delete;
    ScriptedCamera &operator=(const ScriptedCamera &) = delete;

    static VideoDevice device(const QString &name, VideoDevice::Position position);

    QList<VideoDevice> devices;
    VideoDevice defaultDevice; // null: the first of devices
    QList<QSize> frameSizes;   // what the inputs deliver
    bool torch = false;        // whether the inputs have a light
    bool refuseToOpen = false; // open() fails
    QList<VideoDevice> opened; // every device opened, in order

    // The newest input opened (null when none, or it is gone).
    ScriptedVideoInput *input() const { return m_input; }
    // Pushes a sensor frame through the newest input.
    void push(const QImage &sensorFrame);

    QList<VideoDevice> videoDevices() const override { return devices; }
    VideoDevice defaultVideoDevice() const override;
    VideoInput *open(const VideoDevice &device, QObject *parent) override;

private:
    QPointer<ScriptedVideoInput> m_input;
};
