#pragma once

#include "platform/VideoInput.h"

#include <QList>
#include <QString>

// Where video devices come from. The default provider offers the pictures of
// picturesPath() as the one (back) camera when a path is set, and this machine's
// cameras (Qt Multimedia) otherwise. Tests install a provider of scripted inputs.
class VideoDeviceProvider
{
public:
    virtual ~VideoDeviceProvider() = default;
    virtual QList<VideoDevice> videoDevices() const = 0;
    // The device to use when no other is chosen; a null device when there is none.
    virtual VideoDevice defaultVideoDevice() const = 0;
    // Opens the device, or answers null when it cannot be opened.
    virtual VideoInput *open(const VideoDevice &device, QObject *parent) = 0;
};

// The machine's video devices, as the capture, the torch and the image picker see
// them: one list for all, so they agree on what "the camera" is.
//
// Pictures stand in for a camera where there is none: picturesPath() names one
// picture or a folder of pictures (set by `kelvura --camera-frames PATH` or the
// environment variable KELVURA_CAMERA_FRAMES), played as the back camera.
class VideoDevices
{
public:
    static QList<VideoDevice> videoDevices();
    static VideoDevice defaultVideoDevice();
    // A new input of the device (owned by parent), or null when it cannot be opened:
    // a null device, a camera that is gone, pictures of which none can be read.
    static VideoInput *open(const VideoDevice &device, QObject *parent = nullptr);

    // The pictures played as the camera; empty for the machine's own cameras. Until
    // set, the value of KELVURA_CAMERA_FRAMES. Setting a null text returns to that.
    static QString picturesPath();
    static void setPicturesPath(const QString &path);

    // Replaces the default provider (tests); null restores it. Not owned.
    static void setProvider(VideoDeviceProvider *provider);

    // The newest input that is open and started, else the newest open one, else null:
    // the torch switches the light of the camera the capture already holds.
    static VideoInput *inputInUse();

    // Bookkeeping of VideoInput's constructor and destructor.
    static void inputOpened(VideoInput *input);
    static void inputClosed(VideoInput *input);
};
