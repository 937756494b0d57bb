/*
 * Shows a picture under a square or round mask centred on the screen, with a dimmed veil outside
 * the mask. Drags move the picture and the wheel zooms it, and every change goes through
 * clampOffset, which limits how far the picture's centre may stray from the mask's. When 选取 is
 * pressed, the mask is mapped back into the image's pixels by cropRect, crop() draws that part
 * into a new image, and the delegate receives it; 取消 only tells the delegate. While the cropper
 * shows, it hides the navigation bar and restores the bar's earlier state as it leaves.
 */
#include "platform/ui/ImageCropper.h"

#include "platform/ui/NavigationController.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QKeyEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// Space left on each side of the mask along the screen's shorter side: a 375×667 screen gets a
// mask 345 wide.
constexpr qreal kMaskInset = 15;
constexpr qreal kMaxZoom = 10;
constexpr int kButtonHeight = 44;
constexpr int kBottomMargin = 16;
} // namespace

// The picture under its mask; drags move the picture, the wheel zooms it.
class CropArea : public QWidget
{
public:
    explicit CropArea(ImageCropper *cropper)
        : QWidget(cropper)
        , m_cropper(cropper)
    {
        setObjectName(QStringLiteral("cropArea"));
        setCursor(Qt::OpenHandCursor);
    }

protected:
    // The picture is drawn first, then the veil: the whole area minus the mask's shape, in
    // translucent black, and last a thin outline of the mask.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawImage(m_cropper->imageRect(), m_cropper->m_image);
        QPainterPath veil;
        veil.addRect(rect());
        QPainterPath clear;
        if (m_cropper->m_mode == ImageCropper::CropModeCircle)
            clear.addEllipse(m_cropper->maskRect());
        else
            clear.addRect(m_cropper->maskRect());
        p.fillPath(veil.subtracted(clear), QColor(0, 0, 0, 150));
        p.setPen(QPen(QColor(255, 255, 255, 180), 1));
        p.drawPath(clear);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Each move pans by the distance since the previous event, not since the press, so m_last
        // is renewed on every press and move.
        m_last = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return;
        m_cropper->moveImageBy(event->position() - m_last);
        m_last = event->position();
    }
    void mouseReleaseEvent(QMouseEvent *) override { setCursor(Qt::OpenHandCursor); }
    void wheelEvent(QWheelEvent *event) override
    {
        // A wheel notch is 120 units, so each notch forward multiplies the zoom by 1.1 (two give
        // 1.21) and each notch back divides by it; setZoom then clamps the result.
        const qreal steps = event->angleDelta().y() / 120.0;
        m_cropper->setZoom(m_cropper->zoom() * std::pow(1.1, steps));
        event->accept();
    }

private:
    ImageCropper *m_cropper;
    QPointF m_last;
};

ImageCropper::ImageCropper(const QImage &image, CropMode mode, QWidget *parent)
    : ViewController(parent)
    , m_image(image)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("imageCropper"));
    setTitle(QStringLiteral("移动和缩放"));
    setHidesBottomBarWhenPushed(true);
}

void ImageCropper::setDelegate(ImageCropperDelegate *delegate)
{
    m_delegate = delegate;
    // A delegate that is a QObject is called only while the guard still points at it; any other
    // delegate is called while the pointer is set.
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

void ImageCropper::viewDidLoad()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    m_area = new CropArea(this);
    const QString style = QStringLiteral("QPushButton { border: none; color: white; font-size: 17px; }"
                                         "QPushButton:pressed { color: #aaaaaa; }");
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cropperCancelButton"));
    cancel->setStyleSheet(style);
    connect(cancel, &QPushButton::clicked, this, &ImageCropper::cancelTouched);
    auto *choose = new QPushButton(QStringLiteral("选取"), this);
    choose->setObjectName(QStringLiteral("cropperChooseButton"));
    choose->setStyleSheet(style);
    connect(choose, &QPushButton::clicked, this, &ImageCropper::chooseTouched);
    m_cancel = cancel;
    m_choose = choose;
    // 选取 is the default: it comes first with Tab and has the focus when the cropper
    // shows, so Return chooses and never cancels by surprise.
    setTabOrder(choose, cancel);
    layoutControls();
}

void ImageCropper::keyPressEvent(QKeyEvent *event)
{
    // Return where no button took it (the picture has the focus): 选取.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
        && m_choose) {
        if (!event->isAutoRepeat())
            m_choose->click();
        return;
    }
    ViewController::keyPressEvent(event);
}

void ImageCropper::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // 选取 has the focus once the screen that shows the cropper is done moving it.
    if (QPointer<QAbstractButton> choose = m_choose)
        QMetaObject::invokeMethod(
            this,
            [choose] {
                if (choose && choose->isVisible())
                    choose->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    if (NavigationController *nav = navigationController()) {
        // Remembered so that leaving restores the bar's earlier state instead of always showing
        // it.
        m_barWasHidden = nav->isNavigationBarHidden();
        nav->setNavigationBarHidden(true, animated);
    }
}

void ImageCropper::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (NavigationController *nav = navigationController())
        nav->setNavigationBarHidden(m_barWasHidden, animated);
}

void ImageCropper::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    // A new size gives a new mask, so the offset is clamped to the new limits before the controls
    // are laid out again.
    clampOffset();
    layoutControls();
}

void ImageCropper::layoutControls()
{
    // A resize can come before viewDidLoad has made the area and buttons.
    if (!m_area)
        return;
    m_area->setGeometry(rect());
    const int y = height() - kBottomMargin - kButtonHeight;
    m_cancel->setGeometry(15, y, 80, kButtonHeight);
    m_choose->setGeometry(width() - 15 - 80, y, 80, kButtonHeight);
    m_cancel->raise();
    m_choose->raise();
    m_area->update();
}

QRectF ImageCropper::maskRect() const
{
    // A view 200×100 gets a mask side of 70 at (65, 15); the side never goes below 1, even in a
    // tiny view.
    const qreal side = std::max<qreal>(1, std::min(width(), height()) - 2 * kMaskInset);
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

qreal ImageCropper::baseScale() const
{
    if (m_image.isNull())
        return 1;
    const QRectF mask = maskRect();
    // The larger ratio makes the picture cover the mask along both axes: a 1000×500 image under a
    // 345 mask takes 0.69 and becomes 690×345.
    return std::max(mask.width() / m_image.width(), mask.height() / m_image.height());
}

QRectF ImageCropper::imageRect() const
{
    const QSizeF size = QSizeF(m_image.size()) * scale();
    const QPointF centre = maskRect().center() + m_offset;
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

QRectF ImageCropper::cropRect() const
{
    if (m_image.isNull())
        return QRectF();
    const QRectF mask = maskRect();
    const QRectF picture = imageRect();
    const qreal s = scale();
    // The mask's place relative to the picture, divided by the scale, is in image pixels: at scale
    // 0.69, a mask 69 px right of the picture's left edge starts at pixel 100.
    const QRectF rect((mask.x() - picture.x()) / s, (mask.y() - picture.y()) / s, mask.width() / s, mask.height() / s);
    // Trimmed to the image wherever the picture does not cover the mask.
    return rect.intersected(QRectF(QPointF(0, 0), QSizeF(m_image.size())));
}

void ImageCropper::setZoom(qreal zoom)
{
    m_zoom = std::clamp(zoom, 1.0, kMaxZoom);
    clampOffset();
    if (m_area)
        m_area->update();
}

void ImageCropper::moveImageBy(const QPointF &delta)
{
    m_offset += delta;
    clampOffset();
    if (m_area)
        m_area->update();
}

void ImageCropper::clampOffset()
{
    const QRectF mask = maskRect();
    const QSizeF size = QSizeF(m_image.size()) * scale();
    // The centre may stray by half the excess size: a 690-wide picture over a 345 mask moves at
    // most ±172.5; a picture no larger than the mask cannot move along that axis.
    const qreal maxX = std::max<qreal>(0, (size.width() - mask.width()) / 2);
    const qreal maxY = std::max<qreal>(0, (size.height() - mask.height()) / 2);
    m_offset.setX(std::clamp(m_offset.x(), -maxX, maxX));
    m_offset.setY(std::clamp(m_offset.y(), -maxY, maxY));
}

QImage ImageCropper::croppedImage() const
{
    return crop(m_image, cropRect(), m_mode);
}

QImage ImageCropper::crop(const QImage &image, const QRectF &rect, CropMode mode)
{
    const QRectF source = rect.intersected(QRectF(QPointF(0, 0), QSizeF(image.size())));
    // At least one pixel each way, rounded from the fractional source size.
    const QSize size(std::max(1, qRound(source.width())), std::max(1, qRound(source.height())));
    if (image.isNull() || source.isEmpty())
        return QImage();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip leaves the corners outside the circle as the transparent fill.
    if (mode == CropModeCircle) {
        QPainterPath circle;
        circle.addEllipse(QRectF(QPointF(0, 0), QSizeF(size)));
        p.setClipPath(circle);
    }
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, source);
    p.end();
    return out;
}

void ImageCropper::cancelTouched()
{
    // Same guard rule as in chooseTouched.
    if (m_delegate && (!m_delegateIsObject || m_delegateGuard))
        m_delegate->imageCropperDidCancelCrop(this);
}

void ImageCropper::chooseTouched()
{
    if (m_delegate && (!m_delegateIsObject || m_delegateGuard))
        m_delegate->imageCropperDidCropImage(this, croppedImage());
}
