#include "platform/CapturePreviewLayer.h"

#include "platform/CaptureSession.h"

const QString CapturePreviewLayer::OnOrderIn = QStringLiteral("onOrderIn");
const QString CapturePreviewLayer::OnOrderOut = QStringLiteral("onOrderOut");

CapturePreviewLayer::CapturePreviewLayer(CaptureSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
    if (!session)
        return;
    connect(session, &CaptureSession::previewFrameReady, this, [this](const QImage &frame) {
        m_frame = frame;
        emit changed();
    });
    connect(session, &CaptureSession::inputsChanged, this, &CapturePreviewLayer::changed);
}

bool CapturePreviewLayer::hasPicture() const
{
    return m_session && m_session->hasWorkingInput();
}

void CapturePreviewLayer::setFrame(const QRectF &rect)
{
    if (rect == m_rect)
        return;
    m_rect = rect;
    emit changed();
}

void CapturePreviewLayer::setAffineTransform(const QTransform &transform)
{
    m_transform = transform;
    emit changed();
}

void CapturePreviewLayer::setVideoGravity(VideoGravity gravity)
{
    m_gravity = gravity;
    emit changed();
}

void CapturePreviewLayer::setVideoRotation(int degrees)
{
    m_rotation = degrees;
    emit changed();
}

void CapturePreviewLayer::orderIn()
{
    if (m_onScreen)
        return;
    m_onScreen = true;
    runAction(OnOrderIn);
}

void CapturePreviewLayer::orderOut()
{
    if (!m_onScreen)
        return;
    m_onScreen = false;
    runAction(OnOrderOut);
}

void CapturePreviewLayer::runAction(const QString &key)
{
    if (!m_delegate)
        return;
    if (LayerAction *action = m_delegate->actionForLayer(this, key))
        action->runActionForKey(key, this, {});
}
