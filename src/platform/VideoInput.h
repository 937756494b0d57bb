#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

// One video device of this machine: a camera, or the pictures that stand in for one.
struct VideoDevice
{
    enum class Position { Unspecified, Front, Back };

    QString id; // empty: no device
    QString description;
    Position position = Position::Unspecified;

    bool isNull() const { return id.isEmpty(); }
    bool operator==(const VideoDevice &other) const { return id == other.id; }
};

// An opened video device: while started it delivers sensor frames, landscape, as the
// sensor sees them (a phone held upright sees its picture turned a quarter turn
// clockwise in them). Frames arrive on the main thread through frameReady(); their
// size is the one asked with setFrameSize() (or the device's own when none was asked)
// and their format any QImage format: the capture session makes them 32-bit BGRA.
//
// An input that fails after it was opened (the camera went away or is busy) says so
// once through failed() and delivers nothing more.
class VideoInput : public QObject
{
    Q_OBJECT
public:
    // Focus modes, numbered as the scan screen asks for them.
    enum FocusMode { FocusModeLocked = 0, FocusModeAutoFocus = 1, FocusModeContinuousAutoFocus = 2 };

    explicit VideoInput(const VideoDevice &device, QObject *parent = nullptr);
    ~VideoInput() override;

    VideoDevice device() const { return m_device; }

    // Whether the device can deliver frames of that size (landscape).
    virtual bool supportsFrameSize(const QSize &size) const = 0;
    virtual void setFrameSize(const QSize &size) = 0;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    virtual bool hasTorch() const { return false; }
    virtual void setTorchOn(bool on) { Q_UNUSED(on) }

    virtual bool isFocusModeSupported(int mode) const
    {
        Q_UNUSED(mode)
        return false;
    }
    // The device's focus mode, -1 when it has none.
    virtual int focusMode() const { return -1; }
    virtual void setFocusMode(int mode) { Q_UNUSED(mode) }

    bool hasFailed() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    // The picture scaled to cover size (keeping its proportions) and cut to it around
    // its middle, as a phone's camera fills its preset from a sensor of another shape.
    static QImage coverCrop(const QImage &picture, const QSize &size);

signals:
    void frameReady(const QImage &frame);
    void failed(const QString &why);

protected:
    void fail(const QString &why);

private:
    VideoDevice m_device;
    QString m_error;
};
