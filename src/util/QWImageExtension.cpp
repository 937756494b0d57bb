#include "util/QWImageExtension.h"

#include <cmath>

namespace {

// Pixels covered by the rectangle widened to whole pixels and clipped to the bitmap.
QRect coveredPixels(const QImage &image, const QRectF &rect)
{
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return QRect();
    const QRectF r = rect.normalized();
    const double left = std::floor(r.left());
    const double top = std::floor(r.top());
    const double right = std::ceil(r.right());
    const double bottom = std::ceil(r.bottom());
    // Clip in floating point first so that huge values cannot overflow int.
    const double l = std::max(left, 0.0);
    const double t = std::max(top, 0.0);
    const double rr = std::min(right, double(image.width()));
    const double b = std::min(bottom, double(image.height()));
    if (rr <= l || b <= t)
        return QRect();
    return QRect(int(l), int(t), int(rr - l), int(b - t));
}

// One pixel as premultiplied ARGB; fast for the usual 32-bit formats.
QRgb premultipliedPixel(const QImage &image, int x, int y)
{
    const uchar *line = image.constScanLine(y);
    switch (image.format()) {
    case QImage::Format_RGB32:
        return 0xff000000u | reinterpret_cast<const QRgb *>(line)[x];
    case QImage::Format_ARGB32:
        return qPremultiply(reinterpret_cast<const QRgb *>(line)[x]);
    case QImage::Format_ARGB32_Premultiplied:
        return reinterpret_cast<const QRgb *>(line)[x];
    case QImage::Format_RGBX8888: {
        const uchar *p = line + 4 * x;
        return qRgb(p[0], p[1], p[2]);
    }
    case QImage::Format_RGBA8888: {
        const uchar *p = line + 4 * x;
        return qPremultiply(qRgba(p[0], p[1], p[2], p[3]));
    }
    case QImage::Format_RGBA8888_Premultiplied: {
        const uchar *p = line + 4 * x;
        return qRgba(p[0], p[1], p[2], p[3]);
    }
    case QImage::Format_Grayscale8: {
        const uchar v = line[x];
        return qRgb(v, v, v);
    }
    default:
        return qPremultiply(image.pixelColor(x, y).rgba());
    }
}

} // namespace

QImage QWImageExtension::getSubImage(const QImage &image, const QRectF &rect)
{
    const QRect pixels = coveredPixels(image, rect);
    if (pixels.isEmpty())
        return QImage();
    QImage sub = image.copy(pixels);
    sub.setDevicePixelRatio(1.0);
    return sub;
}

QColor QWImageExtension::colorAtPosition(const QImage &image, const QPointF &point)
{
    const QRect pixels = coveredPixels(image, QRectF(point, QSizeF(1.0, 1.0)));
    if (pixels.isEmpty())
        return QColor(0, 0, 0, 0);
    int sum[4] = {0, 0, 0, 0};
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const QRgb p = premultipliedPixel(image, x, y);
            sum[0] += qRed(p);
            sum[1] += qGreen(p);
            sum[2] += qBlue(p);
            sum[3] += qAlpha(p);
        }
    }
    const int n = pixels.width() * pixels.height(); // 1, 2 or 4
    return QColor((sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n, (sum[3] + n / 2) / n);
}

QImage QWImageExtension::imageWithColor(const QColor &color, const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}
