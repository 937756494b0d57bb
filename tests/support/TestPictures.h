#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// Pictures for tests of the image loader and the screens that show remote pictures.
namespace TestPictures {

// A picture filled with one colour, as PNG bytes.
QByteArray png(const QColor &color, const QSize &size = QSize(8, 6));

// The colour at the middle of the picture (invalid for a null picture).
QColor centre(const QImage &image);

} // namespace TestPictures
