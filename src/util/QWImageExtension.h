#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>

// Picture helpers: sub-image, solid-colour image and the colour at one point.
// Coordinates are bitmap pixels with the origin at the top left.
class QWImageExtension
{
public:
    // A new image (scale 1) of that rectangle of the bitmap. Fractional edges widen to
    // whole pixels; the part outside the bitmap is left out. Nothing left: null image.
    static QImage getSubImage(const QImage &image, const QRectF &rect);

    // The colour at the point, as 8-bit red, green, blue and alpha with premultiplied
    // alpha. The pixel rectangle (x, y, 1, 1) is widened to whole pixels, so a point
    // with a fractional coordinate covers up to 2 x 2 pixels, which are averaged with
    // equal weights (rounded to the nearest value). Pixels outside the bitmap are left
    // out; a point with no pixel at all gives the fully transparent colour.
    static QColor colorAtPosition(const QImage &image, const QPointF &point);

    // A new image of that size (scale 1) filled entirely with the colour; null for an
    // empty size.
    static QImage imageWithColor(const QColor &color, const QSize &size);
};
