#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>

// Pictures for tests of the image loader and the screens that show remote pictures.
namespace TestPictures {

// A picture filled with one colour, as PNG bytes.
QByteArray png(const QColor &color, const QSize &size = QSize(8, 6));

// A black PNG that is small on the wire however many pixels it has: its rows of
// zeros pack into a short deflate stream (8000 x 6000 pixels take about 140 KB). A
// reader that decodes it works through every row (144 MB of them at that size).
QByteArray sparsePng(const QSize &size);

// A progressive JPEG of one colour whose last scan is sent again extraScans times
// (each repeat is a full pass over the pixels for a decoder, and a few bytes on
// the wire), with the total of its scans in *scans when given.
QByteArray progressiveJpeg(const QSize &size, int extraScans, int *scans = nullptr);

// The colour at the middle of the picture (invalid for a null picture).
QColor centre(const QImage &image);

} // namespace TestPictures
