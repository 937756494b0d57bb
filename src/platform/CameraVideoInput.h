#pragma once

#include "platform/VideoInput.h"

#include <QCameraDevice>
#include <QMutex>
#include <QVideoFrame>

#include <atomic>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// A camera of this machine through Qt Multimedia (QCamera, QMediaCaptureSession,
// QVideoSink). The frame size picks the camera's format of exactly that resolution
// when it has one; other frames are scaled to cover the asked size and cut to it.
//
// The sink may hand over frames on a thread of the media backend: only the newest
// one is kept there and turned into a picture on the main thread, so frames that
// come faster than the main thread takes them are dropped, never queued.
class CameraVideoInput : public VideoInput
{
    Q_OBJECT
public:
    CameraVideoInput(const VideoDevice &device, const QCameraDevice &camera, QObject *parent = nullptr);
    ~CameraVideoInput() override;

    bool supportsFrameSize(const QSize &size) const override;
    void setFrameSize(const QSize &size) override;

    void start() override;
    void stop() override;
    bool isActive() const override;

    bool hasTorch() const override;
    void setTorchOn(bool on) override;

    bool isFocusModeSupported(int mode) const override;
    int focusMode() const override;
    void setFocusMode(int mode) override;

private:
    void takeFrame(const QVideoFrame &frame);
    void deliverNewest();

    QCameraDevice m_cameraDevice;
    QCamera *m_camera = nullptr;
    QMediaCaptureSession *m_capture = nullptr;
    QVideoSink *m_sink = nullptr;
    QSize m_frameSize;

    QMutex m_newestMutex;
    QVideoFrame m_newest;
    std::atomic<bool> m_deliveryPending {false};
};
