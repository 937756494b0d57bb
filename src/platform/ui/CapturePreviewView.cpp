#include "platform/ui/CapturePreviewView.h"

#include "platform/CapturePreviewLayer.h"

#include <QPainter>

CapturePreviewView::CapturePreviewView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CapturePreviewView::~CapturePreviewView()
{
    if (m_layer)
        m_layer->orderOut();
}

void CapturePreviewView::setPreviewLayer(CapturePreviewLayer *layer)
{
    if (layer == m_layer)
        return;
    if (m_layer) {
        disconnect(m_layer, nullptr, this, nullptr);
        m_layer->orderOut();
    }
    m_layer = layer;
    if (layer) {
        connect(layer, &CapturePreviewLayer::changed, this, &CapturePreviewView::followLayer);
        followLayer();
        layer->orderIn();
    }
    update();
}

void CapturePreviewView::setPlaceholderText(const QString &text)
{
    m_placeholder = text;
    update();
}

bool CapturePreviewView::showsPlaceholder() const
{
    return !m_layer || !m_layer->hasPicture();
}

void CapturePreviewView::followLayer()
{
    if (m_layer && !m_layer->frame().isEmpty()) {
        const QRect rect = m_layer->frame().toAlignedRect();
        if (rect != geometry())
            setGeometry(rect);
    }
    update();
}

void CapturePreviewView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (showsPlaceholder()) {
        if (!m_placeholder.isEmpty()) {
            p.setPen(QColor(0xcc, 0xcc, 0xcc));
            QFont f = font();
            f.setPixelSize(13);
            p.setFont(f);
            p.drawText(rect().adjusted(24, 0, -24, 0), Qt::AlignCenter | Qt::TextWordWrap, m_placeholder);
        }
        return;
    }
    const QImage frame = m_layer->currentFrame();
    if (frame.isNull())
        return;
    // The frame as the phone shows it: turned upright, then fitted into the view.
    QSizeF shown = frame.size();
    if (m_layer->videoRotation() % 180 != 0)
        shown.transpose();
    QSizeF fitted = shown;
    switch (m_layer->videoGravity()) {
    case CapturePreviewLayer::VideoGravity::ResizeAspectFill:
        fitted = shown.scaled(size(), Qt::KeepAspectRatioByExpanding);
        break;
    case CapturePreviewLayer::VideoGravity::ResizeAspect:
        fitted = shown.scaled(size(), Qt::KeepAspectRatio);
        break;
    case CapturePreviewLayer::VideoGravity::Resize:
        fitted = size();
        break;
    }
    const QPointF centre = QRectF(rect()).center();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(centre);
    p.setTransform(m_layer->affineTransform(), true);
    p.scale(fitted.width() / shown.width(), fitted.height() / shown.height());
    p.rotate(m_layer->videoRotation());
    p.drawImage(QPointF(-frame.width() / 2.0, -frame.height() / 2.0), frame);
}
