#include "detect/ui/ScanView.h"

#include "model/AppKeys.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ImageView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

namespace {
// The dim over the camera picture, and the corner marks.
const QColor kDimColor = QColor::fromRgbF(60 / 255.0f, 60 / 255.0f, 60 / 255.0f, 0.7f);
const QColor kCornerColor = QColor::fromRgbF(15 / 255.0f, 163 / 255.0f, 249 / 255.0f, 1.0f);
constexpr qreal kCornerInset = 0.7;
constexpr qreal kCornerLength = 15.0;
const char kAnimationName[] = "translationAnimation";
} // namespace

ScanView::ScanView(QWidget *parent)
    : QWidget(parent)
{
    setup();
}

ScanView::ScanView(const QRect &frame, const QRectF &scanArea, const QRectF &QRScanArea, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setup();
    m_scanArea = scanArea;
    m_QRScanArea = QRScanArea;
    placeScanLine();
}

ScanView::~ScanView()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
    // A line never added to the view has no parent to take it along.
    if (m_scanLineImageView && !m_scanLineImageView->parent())
        delete m_scanLineImageView.data();
}

void ScanView::setup()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    const QPointF centre = QRectF(rect()).center();
    m_scanArea = QRectF(centre.x() - 50, centre.y() - 50, 100, 100);
    auto *line = new ImageView;
    line->setContentMode(ImageView::ScaleToFill);
    line->setImage(BundleImage::image(QStringLiteral("qr_scan_line"), QSize(250, kScanLineHeight), 2.0));
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scanLineImageView = line;
    NotificationCenter::defaultCenter()->addObserver(this, AppKeys::kEnterForegroundNotification,
                                                     [this](const Notification &) { startAnimation(); });
}

void ScanView::setScanArea(const QRectF &scanArea)
{
    m_scanArea = scanArea;
    placeScanLine();
    m_overlay = QImage();
    update();
}

void ScanView::setQRScanArea(const QRectF &QRScanArea)
{
    m_QRScanArea = QRScanArea;
    m_overlay = QImage();
    update();
}

void ScanView::setScanLineImageView(ImageView *view)
{
    if (m_scanLineImageView && !m_scanLineImageView->parent())
        delete m_scanLineImageView.data();
    m_scanLineImageView = view;
    placeScanLine();
}

void ScanView::placeScanLine()
{
    if (!m_scanLineImageView)
        return;
    const QRect frame = QRectF(m_scanArea.x(), m_scanArea.y(), m_scanArea.width(), kScanLineHeight).toRect();
    m_scanLineImageView->setGeometry(frame);
    if (QPropertyAnimation *animation = scanLineAnimation()) {
        animation->setStartValue(frame.topLeft());
        animation->setEndValue(frame.topLeft() + QPoint(0, qRound(m_scanArea.height())));
    }
}

QPropertyAnimation *ScanView::scanLineAnimation() const
{
    if (!m_scanLineImageView)
        return nullptr;
    return m_scanLineImageView->findChild<QPropertyAnimation *>(QLatin1String(kAnimationName),
                                                                Qt::FindDirectChildrenOnly);
}

void ScanView::startAnimation()
{
    if (!m_scanLineImageView)
        return;
    if (QPropertyAnimation *running = scanLineAnimation()) {
        // The line carries its animation already: run it again from the top.
        running->stop();
        running->setCurrentTime(0);
        running->start();
        return;
    }
    auto *animation = new QPropertyAnimation(m_scanLineImageView, "pos", m_scanLineImageView);
    animation->setObjectName(QLatin1String(kAnimationName));
    animation->setDuration(kScanLineDurationMs);
    animation->setLoopCount(-1); // without end, each pass from the top
    animation->setEasingCurve(QEasingCurve::Linear);
    m_scanLineImageView->setParent(this);
    placeScanLine();
    m_scanLineImageView->show();
    animation->start();
}

void ScanView::addScreenFillRect(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(rect, kDimColor);
}

void ScanView::addCenterClearRect(QPainter &painter, const QRectF &rect)
{
    const QPainter::CompositionMode mode = painter.compositionMode();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect, Qt::transparent);
    painter.setCompositionMode(mode);
}

void ScanView::addLine(const QPointF &pointA, const QPointF &pointB, QPainterPath &path)
{
    path.moveTo(pointA);
    path.lineTo(pointB);
}

void ScanView::addCornerLineWithContext(QPainter &painter, const QRectF &rect, qreal lineWidth)
{
    const qreal x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    const qreal e = kCornerInset, L = kCornerLength;
    QPainterPath path;
    addLine({x + e, y}, {x + e, y + L}, path);                 // top left, vertical
    addLine({x, y + e}, {x + L, y + e}, path);                 // top left, horizontal
    addLine({x + e, y + h - L}, {x + e, y + h}, path);         // bottom left, vertical
    addLine({x, y + h - e}, {x + e + L, y + h - e}, path);     // bottom left, horizontal
    addLine({x + w - L, y + e}, {x + w, y + e}, path);         // top right, horizontal
    addLine({x + w - e, y}, {x + w - e, y + L + e}, path);     // top right, vertical
    addLine({x + w - e, y + h - L}, {x + w - e, y + h}, path); // bottom right, vertical
    addLine({x + w - L, y + h - e}, {x + w, y + h - e}, path); // bottom right, horizontal
    QPen pen(kCornerColor, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    painter.strokePath(path, pen);
}

QImage ScanView::overlay()
{
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * dpr).toSize();
    if (m_overlay.size() == pixels && !m_overlay.isNull())
        return m_overlay;
    // Drawn into a picture of its own, so that clearing the square clears only the dim.
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    addScreenFillRect(p, QRectF(rect()));
    addCenterClearRect(p, m_scanArea);
    addCornerLineWithContext(p, m_scanArea, 2);
    addCornerLineWithContext(p, m_QRScanArea, 1);
    p.end();
    m_overlay = image;
    return m_overlay;
}

void ScanView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(QPointF(0, 0), overlay());
}

void ScanView::resizeEvent(QResizeEvent *event)
{
    m_overlay = QImage();
    QWidget::resizeEvent(event);
}
