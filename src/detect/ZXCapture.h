#pragma once

#include "detect/ZXCaptureDelegate.h"
#include "detect/ZXResult.h"
#include "platform/CapturePreviewLayer.h"
#include "platform/QRDecoder.h"
#include "platform/VideoInput.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <atomic>
#include <memory>

class CaptureSession;
class ImageLayer;
class SerialQueue;
class VideoDataOutput;

// Runs the camera, shows its live picture and decodes codes in it: every frame is
// turned upright by `rotation`, the scan rectangle is cut out of it and handed to the
// QR decoder, and each decoded code reaches the delegate as a ZXResult that also
// carries originImage, the whole upright frame from before the cut. The card
// analysis needs that frame because the colour patches lie outside the small square
// in which the code is decoded.
//
// Threads: frames are handled one at a time on the capture's own serial queue (the
// video-data output drops a frame that comes while one is being handled). Results
// and the camera-ready notice go to the main thread, where the delegate is looked up
// at delivery. Everything else (creation, set-up, start, stop, delegate changes)
// runs on the main thread.
//
// Camera devices come from VideoDevices: the machine's cameras, or the pictures of
// `--camera-frames`. Without any, the session has no input and no frame arrives.
class ZXCapture : public QObject, public LayerDelegate, public LayerAction
{
    Q_OBJECT
public:
    explicit ZXCapture(QObject *parent = nullptr);
    ~ZXCapture() override;

    // --- camera and session ----------------------------------------------------
    static constexpr qint32 kFront = 0;
    static constexpr qint32 kBack = 1;
    qint32 back() const { return kBack; }
    qint32 front() const { return kFront; }
    qint32 camera() const { return m_camera; }
    // Only when the value changes: forgets the chosen device and opens the input anew.
    void setCamera(qint32 camera);
    // More than one video device; at least one video device.
    bool hasFront() const;
    bool hasBack() const;
    bool hasTorch() const;

    qint64 focusMode() const { return m_focusMode; }
    // When the current device supports the mode and is not in it already: stores the
    // mode and sets it on the device. Otherwise nothing.
    void setFocusMode(qint64 focusMode);

    bool torch() const { return m_torch; }
    void setTorch(bool torch);

    // The session, made on first use (it then opens the input).
    CaptureSession *session();
    // Opens the input of device() anew, between the session's begin and commit.
    void replaceInput();
    // The camera to use: a device chosen before stays chosen; otherwise the first
    // device facing as `camera` asks, else the default one.
    VideoDevice device();
    VideoDevice captureDevice() const { return m_captureDevice; }
    qint32 captureDeviceIndex() const { return m_captureDeviceIndex; }
    VideoInput *input() const { return m_input; }
    QString sessionPreset() const { return m_sessionPreset; }

    // The video-data output, made on first use and added to the session.
    VideoDataOutput *output();
    // The preview layer, made on first use (which makes the session).
    CapturePreviewLayer *layer();

    // --- what is decoded ---------------------------------------------------------
    double rotation() const;
    void setRotation(double degrees);
    // In pixels of the upright frame; empty: the whole frame is decoded.
    QRectF scanRect() const;
    void setScanRect(const QRectF &rect);
    bool invert() const;
    void setInvert(bool invert);
    QRDecoder::Options hints() const;
    void setHints(const QRDecoder::Options &hints);
    const QRDecoder &reader() const { return m_reader; }
    // The cut-out of the last handled frame.
    QImage lastScannedImage() const;
    void setLastScannedImage(const QImage &image);
    // Set: the next cut-out is written there once as a PNG file, then the path clears.
    QString captureToFilename() const;
    void setCaptureToFilename(const QString &path);

    // --- preview -------------------------------------------------------------------
    QTransform transform() const { return m_transform; }
    void setTransform(const QTransform &transform);
    bool mirror() const { return m_mirror; }
    // A change negates the transform's horizontal scale and applies it to the preview.
    void setMirror(bool mirror);
    // Debug layers with the luminance or binarised picture of each frame.
    bool binary() const { return m_binaryLayer != nullptr; }
    void setBinary(bool on);
    bool luminance() const { return m_luminanceLayer != nullptr; }
    void setLuminance(bool on);
    ImageLayer *binaryLayer() const { return m_binaryLayer; }
    ImageLayer *luminanceLayer() const { return m_luminanceLayer; }

    // --- delegate and running ----------------------------------------------------------
    // Null when none was set or it is gone.
    ZXCaptureDelegate *delegate() const;
    // Held weakly; a present delegate clears hardStop; then startStop().
    void setDelegate(ZXCaptureDelegate *delegate);

    bool running() const { return m_running.load(); }
    bool cameraIsReady() const { return m_cameraIsReady.load(); }
    bool hardStop() const { return m_hardStop; }
    bool onScreen() const { return m_onScreen; }
    qint32 orderInSkip() const { return m_orderInSkip; }
    qint32 orderOutSkip() const { return m_orderOutSkip; }

    // Nothing while hardStop is set. With a delegate or a debug layer the output is
    // made; the session starts; running becomes true.
    void start();
    // Only while running: stops the session and clears running.
    void stop();
    // Starts when not running and there is a delegate or a place on screen (else makes
    // sure the output exists); then stops a running capture with neither.
    void startStop();
    // Sets hardStop and stops.
    void hard_stop();
    // The next show and the next hide of the preview layer are ignored.
    void order_skip();

    // Preview-layer hooks: the capture is the action of the layer's show and hide.
    LayerAction *actionForLayer(CapturePreviewLayer *layer, const QString &key) override;
    void runActionForKey(const QString &key, QObject *object, const QVariantMap &arguments) override;

    // The frame handler, on the capture queue: one 32-bit BGRA sensor frame.
    void captureOutput(const QImage &frame);

    // The picture turned by degrees, clockwise as seen; 0 answers the same picture. A
    // quarter turn is a plain pixel move (90: 1920 x 1080 becomes 1080 x 1920); other
    // angles draw into the bounding box without interpolation.
    static QImage createRotatedImage(const QImage &image, float degrees);

    SerialQueue *captureQueue() const { return m_captureQueue.get(); }

private:
    // What the frame handler reads of the set-up, taken together at the frame's start.
    struct FrameSettings
    {
        double rotation = 0.0;
        QRectF scanRect;
        bool invert = false;
        QRDecoder::Options hints;
        QString captureToFilename;
        bool binary = false;
        bool luminance = false;
    };
    FrameSettings frameSettings();
    void deliverResult(const ZXResultPtr &result);
    void deliverNoCode();

    std::unique_ptr<SerialQueue> m_captureQueue;
    QRDecoder m_reader;

    // Main thread only.
    qint32 m_camera = kFront;
    qint32 m_captureDeviceIndex = -1;
    qint32 m_orderInSkip = 0;
    qint32 m_orderOutSkip = 0;
    VideoDevice m_captureDevice;
    qint64 m_focusMode = VideoInput::FocusModeContinuousAutoFocus;
    QString m_sessionPreset;
    bool m_mirror = false;
    bool m_torch = false;
    bool m_hardStop = false;
    bool m_onScreen = false;
    QTransform m_transform;
    ZXCaptureDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
    CaptureSession *m_session = nullptr;
    VideoInput *m_input = nullptr;
    VideoDataOutput *m_output = nullptr;
    CapturePreviewLayer *m_layer = nullptr;
    ImageLayer *m_binaryLayer = nullptr;
    ImageLayer *m_luminanceLayer = nullptr;

    // Shared with the capture queue.
    std::atomic<bool> m_running {false};
    std::atomic<bool> m_cameraIsReady {false};
    std::atomic<bool> m_hasDelegate {false};
    mutable QMutex m_settingsMutex;
    double m_rotation = 0.0;
    QRectF m_scanRect;
    bool m_invert = false;
    QRDecoder::Options m_hints;
    QString m_captureToFilename;
    bool m_binary = false;
    bool m_luminance = false;
    QImage m_lastScannedImage;
};
