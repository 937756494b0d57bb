#pragma once

#include "platform/CaptureSession.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>

class CapturePreviewLayer;

// What a layer runs when it is put on screen or taken off.
class LayerAction
{
public:
    virtual ~LayerAction() = default;
    virtual void runActionForKey(const QString &key, QObject *object, const QVariantMap &arguments) = 0;
};

// The layer's delegate answers the action for an event of the layer (null: none).
class LayerDelegate
{
public:
    virtual ~LayerDelegate() = default;
    virtual LayerAction *actionForLayer(CapturePreviewLayer *layer, const QString &key) = 0;
};

// The live picture of a capture session, without any widget: the newest frame of
// the session, how it is fitted into the layer's frame, and the layer's events. A
// view (CapturePreviewView of the screen kit) draws it; the view puts the layer on
// screen when it takes it in ("onOrderIn") and off when it lets it go ("onOrderOut"),
// and the delegate's action for that key runs.
//
// Frames are sensor frames; the layer shows them turned by videoRotation() (90: a
// phone held upright sees its landscape sensor's picture upright), then fitted by
// the gravity, then under the affine transform about the layer's centre.
class CapturePreviewLayer : public QObject
{
    Q_OBJECT
public:
    static const QString OnOrderIn;  // "onOrderIn"
    static const QString OnOrderOut; // "onOrderOut"

    enum class VideoGravity { ResizeAspectFill, ResizeAspect, Resize };

    explicit CapturePreviewLayer(CaptureSession *session, QObject *parent = nullptr);

    CaptureSession *session() const { return m_session; }
    // A session with an input that works: otherwise there is no picture to show.
    bool hasPicture() const;
    QImage currentFrame() const { return m_frame; }

    QRectF frame() const { return m_rect; }
    void setFrame(const QRectF &rect);
    QTransform affineTransform() const { return m_transform; }
    void setAffineTransform(const QTransform &transform);
    VideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(VideoGravity gravity);
    int videoRotation() const { return m_rotation; }
    void setVideoRotation(int degrees);

    LayerDelegate *delegate() const { return m_delegate; }
    void setDelegate(LayerDelegate *delegate) { m_delegate = delegate; }

    bool isOnScreen() const { return m_onScreen; }
    // Called by the view that shows the layer.
    void orderIn();
    void orderOut();

signals:
    // The picture, the frame or the way it is drawn changed.
    void changed();

private:
    void runAction(const QString &key);

    QPointer<CaptureSession> m_session;
    QImage m_frame;
    QRectF m_rect;
    QTransform m_transform;
    VideoGravity m_gravity = VideoGravity::ResizeAspectFill;
    int m_rotation = 90;
    LayerDelegate *m_delegate = nullptr;
    bool m_onScreen = false;
};
