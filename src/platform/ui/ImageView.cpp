#include "platform/ui/ImageView.h"

#include "platform/ImageLoader.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

ImageView::ImageView(QWidget *parent)
    : QWidget(parent)
{ }

void ImageView::setImage(const QImage &image)
{
    ImageLoader::sharedLoader()->cancelLoad(this);
    m_url = QUrl();
    m_placeholderShown = false;
    display(image);
}

void ImageView::setImageWithURL(const QUrl &url, const QImage &placeholder)
{
    m_url = url;
    m_placeholderShown = true;
    display(placeholder);
    QPointer<ImageView> self(this);
    ImageLoader::sharedLoader()->loadImage(this, url, [self](const QImage &image, const QUrl &loaded) {
        if (!self)
            return;
        if (!image.isNull()) {
            self->m_placeholderShown = false;
            self->display(image);
        }
        emit self->imageLoaded(loaded, !image.isNull());
    });
}

void ImageView::display(const QImage &image)
{
    m_image = image;
    update();
    emit imageChanged();
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void ImageView::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

QRectF ImageView::targetRect(const QSizeF &picture, const QRectF &bounds, ContentMode mode)
{
    if (picture.isEmpty() || bounds.isEmpty() || mode == ScaleToFill)
        return bounds;
    const QSizeF size = picture.scaled(bounds.size(), mode == ScaleAspectFill ? Qt::KeepAspectRatioByExpanding
                                                                              : Qt::KeepAspectRatio);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void ImageView::paintEvent(QPaintEvent *)
{
    // The picture is drawn once at the view's size and then only copied, so rows
    // that scroll by cost a copy each.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    const QString key = QStringLiteral("%1/%2x%3/%4/%5/%6/%7")
                            .arg(m_image.cacheKey())
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(int(m_mode))
                            .arg(m_radius)
                            .arg(m_background.isValid() ? m_background.rgba() : 0)
                            .arg(ratio);
    if (key != m_renderedKey) {
        m_rendered = QPixmap(pixels.expandedTo(QSize(1, 1)));
        m_rendered.setDevicePixelRatio(ratio);
        m_rendered.fill(Qt::transparent);
        QPainter p(&m_rendered);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF bounds = rect();
        if (m_radius > 0) {
            QPainterPath clip;
            clip.addRoundedRect(bounds, m_radius, m_radius);
            p.setClipPath(clip);
        } else {
            p.setClipRect(bounds);
        }
        if (m_background.isValid())
            p.fillRect(bounds, m_background);
        if (!m_image.isNull() && m_mode == ScaleAspectFitOverBackdrop) {
            // The backdrop: the picture covering the view, drawn from a copy a dozen
            // pixels across so that only its colours are left (no ghost of its text),
            // then dimmed.
            const QRectF cover = targetRect(m_image.size(), bounds, ScaleAspectFill);
            const QImage small = m_image.scaled(QSize(12, 12), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage(cover, small);
            p.fillRect(bounds, QColor(0, 0, 0, 80));
        }
        if (!m_image.isNull())
            p.drawImage(targetRect(m_image.size(), bounds, m_mode), m_image);
        m_renderedKey = key;
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_rendered);
}

void ImageView::setImageWithURL(QLabel *label, const QUrl &url, const QImage &placeholder)
{
    if (!label)
        return;
    auto put = [](QLabel *l, const QImage &image) {
        if (image.isNull()) {
            l->clear();
            return;
        }
        const QSize size = l->size().isEmpty() ? image.size() : l->size();
        const qreal ratio = l->devicePixelRatioF();
        QPixmap pixmap =
            QPixmap::fromImage(image.scaled(size * ratio, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        l->setPixmap(pixmap);
    };
    put(label, placeholder);
    QPointer<QLabel> guard(label);
    ImageLoader::sharedLoader()->loadImage(label, url, [guard, put](const QImage &image, const QUrl &) {
        if (guard && !image.isNull())
            put(guard, image);
    });
}
