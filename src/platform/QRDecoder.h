#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <array>

// What the decoder found in one picture. A failed decode has success false, a short
// English reason in error, and everything else empty.
//
// Coordinates are continuous pixel coordinates of the decoded picture: origin at the
// top-left corner of the top-left pixel, x to the right, y downward; pixel (i, j)
// covers [i, i + 1) x [j, j + 1), so its centre is (i + 0.5, j + 0.5). Turning a
// point into a pixel index is a plain truncation.
struct QRDecodeResult
{
    enum class Format { None, QRCode };

    bool success = false;
    QString error; // why nothing was decoded; empty on success

    Format format = Format::None;
    QString text;          // the decoded text
    QByteArray rawBytes;   // the content bytes as stored in the symbol
    QString ecLevel;       // "L", "M", "Q" or "H"
    int version = 0;       // 1 to 40
    int moduleCount = 0;   // modules per side, 17 + 4 * version
    bool mirrored = false; // the symbol was seen mirrored (from behind, or in a mirrored
                           // picture); corners and points are still the symbol's own

    // The position points, in this order: bottom-left finder-pattern centre, top-left
    // finder-pattern centre, top-right finder-pattern centre, and for version 2 and up
    // the centre of the alignment pattern next to the bottom-right corner (3 or 4 points).
    QList<QPointF> points;

    // The outer corners of the symbol's module grid (without quiet zone) as the
    // detector placed them: top-left, top-right, bottom-right, bottom-left, in the
    // symbol's own orientation (the top-left corner is the one at the top-left finder).
    std::array<QPointF, 4> corners {};

    // Size of one module in pixels, the mean of the four sides of the corner
    // quadrilateral divided by the module count (a rough figure under perspective).
    double modulePixels() const;

    static QString formatName(Format format); // "QRCode", or "None"
};

// Decodes QR codes with zxing-cpp's hybrid (local-block) binariser. Only QR codes
// (models 1 and 2, versions 1 to 40) are searched; no other symbology, no Micro QR.
//
// The library reports only the four corners of the symbol's module grid. The finder-
// pattern centres lie 3.5 modules in from the top-left, top-right and bottom-left
// corners and the alignment-pattern centre (versions 2 and up) 6.5 modules in from the
// bottom-right corner, in module units of the symbol's own grid; they are mapped into the
// picture through the projective transform that takes the grid corners (0, 0),
// (n, 0), (n, n), (0, n) onto the four reported corners (n = module count). The module
// count comes from the version, which follows from the number of data codewords and
// the error-correction level. The detector rounds each corner to a whole pixel, so a
// point is accurate to about a pixel plus the detector's own estimate error.
//
// All functions are thread-safe (no shared state); decoding runs on any thread.
class QRDecoder
{
public:
    struct Options
    {
        // Spend more time looking for the code (finer finder-pattern search).
        bool tryHarder = true;
        // Also look in the picture turned by 90, 180 and 270 degrees. QR detection works
        // in any orientation anyway; this only helps in rare cases and costs time.
        bool tryRotate = false;
        // Also look in a downscaled copy of large pictures (short side 500 pixels or
        // more), which helps with big, blurred codes. Points are always given in pixels
        // of the picture that was passed in.
        bool tryDownscale = true;
        // Decode the inverted picture (light code on dark ground) instead.
        bool invert = false;
    };

    // Memory layouts of a raw pixel buffer.
    enum class PixelLayout {
        Luminance8, // one byte per pixel, 0 black .. 255 white
        BGRA32,     // four bytes per pixel in the order blue, green, red, alpha/unused
                    // (a camera BGRA frame; QImage::Format_RGB32 / ARGB32 on little-endian)
        RGBA32,     // red, green, blue, alpha/unused (QImage::Format_RGBX8888 / RGBA8888)
        RGB24,      // red, green, blue (QImage::Format_RGB888)
    };

    // Decodes the picture. Any QImage format is accepted; the common 8-bit grey and
    // 32-bit formats are read in place, others are converted to 8-bit luminance first.
    // A null or empty picture, or one without a readable QR code, gives a failure value.
    static QRDecodeResult decode(const QImage &image, const Options &options);
    static QRDecodeResult decode(const QImage &image);

    // Decodes a raw buffer without copying it. bytesPerLine 0 means tightly packed rows.
    // The buffer is only read during the call.
    static QRDecodeResult decode(const uchar *data, int width, int height, int bytesPerLine, PixelLayout layout,
                                 const Options &options);
    static QRDecodeResult decode(const uchar *data, int width, int height, int bytesPerLine, PixelLayout layout);

    // The 8-bit luminance picture that decoding reads (inverted when asked for).
    static QImage luminance(const QImage &image, bool invert = false);
    // The luminance picture binarised block by block against the mean of the
    // surrounding blocks, black 0 and white 255: what the local-block binariser sees.
    static QImage binarized(const QImage &luminance);

    // Geometry helpers, also used by the decoder itself.

    // The version (1..40) whose symbol at error-correction level ecLevel ("L", "M", "Q",
    // "H") holds exactly dataCodewords data codewords; 0 when there is none.
    static int versionFromDataCodewords(int dataCodewords, const QString &ecLevel);
    // Data codewords of a version at a level; 0 for an unknown version or level.
    static int dataCodewords(int version, const QString &ecLevel);

    // The position points (order as in QRDecodeResult::points) of a symbol with the
    // given module count whose grid corners (top-left, top-right, bottom-right,
    // bottom-left) lie at corners. Module counts below 21 or not of the form 17 + 4v
    // give an empty list. The alignment point is added for module counts from 25 on.
    static QList<QPointF> positionPoints(const std::array<QPointF, 4> &corners, int moduleCount);
};
