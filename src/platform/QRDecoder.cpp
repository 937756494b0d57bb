// The whole project is built with ZX_USE_UTF8 (top-level CMakeLists.txt), so zxing-cpp
// hands out texts as UTF-8; every user of its Result sees the same inline Result::text().
#include "platform/QRDecoder.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

// Data codewords per version (1..40) and error-correction level (L, M, Q, H).
constexpr int kDataCodewords[40][4] = {
    {19, 16, 13, 9},          {34, 28, 22, 16},         {55, 44, 34, 26},         {80, 64, 48, 36},
    {108, 86, 62, 46},        {136, 108, 76, 60},       {156, 124, 88, 66},       {194, 154, 110, 86},
    {232, 182, 132, 100},     {274, 216, 154, 122},     {324, 254, 180, 140},     {370, 290, 206, 158},
    {428, 334, 244, 180},     {461, 365, 261, 197},     {523, 415, 295, 223},     {589, 453, 325, 253},
    {647, 507, 367, 283},     {721, 563, 397, 313},     {795, 627, 445, 341},     {861, 669, 485, 385},
    {932, 714, 512, 406},     {1006, 782, 568, 442},    {1094, 860, 614, 464},    {1174, 914, 664, 514},
    {1276, 1000, 718, 538},   {1370, 1062, 754, 596},   {1468, 1128, 808, 628},   {1531, 1193, 871, 661},
    {1631, 1267, 911, 701},   {1735, 1373, 985, 745},   {1843, 1455, 1033, 793},  {1955, 1541, 1115, 845},
    {2071, 1631, 1171, 901},  {2191, 1725, 1231, 961},  {2306, 1812, 1286, 986},  {2434, 1914, 1354, 1054},
    {2566, 1992, 1426, 1096}, {2702, 2102, 1502, 1142}, {2812, 2216, 1582, 1222}, {2956, 2334, 1666, 1276},
};

int levelIndex(const QString &ecLevel)
{
    if (ecLevel == QLatin1String("L"))
        return 0;
    if (ecLevel == QLatin1String("M"))
        return 1;
    if (ecLevel == QLatin1String("Q"))
        return 2;
    if (ecLevel == QLatin1String("H"))
        return 3;
    return -1;
}

// Projective map of the unit square onto a quadrilateral: (0,0), (1,0), (1,1), (0,1)
// go to q[0], q[1], q[2], q[3].
struct SquareToQuad
{
    double a = 1, b = 0, c = 0; // x numerator: a u + b v + c
    double d = 0, e = 1, f = 0; // y numerator: d u + e v + f
    double g = 0, h = 0;        // denominator: g u + h v + 1
    bool valid = false;

    explicit SquareToQuad(const std::array<QPointF, 4> &q)
    {
        const double x0 = q[0].x(), y0 = q[0].y(), x1 = q[1].x(), y1 = q[1].y();
        const double x2 = q[2].x(), y2 = q[2].y(), x3 = q[3].x(), y3 = q[3].y();
        const double dx3 = x0 - x1 + x2 - x3;
        const double dy3 = y0 - y1 + y2 - y3;
        const double dx1 = x1 - x2, dx2 = x3 - x2;
        const double dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (den == 0.0 || !std::isfinite(den))
            return;
        g = (dx3 * dy2 - dx2 * dy3) / den;
        h = (dx1 * dy3 - dx3 * dy1) / den;
        a = x1 - x0 + g * x1;
        b = x3 - x0 + h * x3;
        c = x0;
        d = y1 - y0 + g * y1;
        e = y3 - y0 + h * y3;
        f = y0;
        valid = true;
    }

    QPointF map(double u, double v) const
    {
        const double w = g * u + h * v + 1.0;
        return {(a * u + b * v + c) / w, (d * u + e * v + f) / w};
    }
};

QRDecodeResult failure(const QString &why)
{
    QRDecodeResult r;
    r.error = why;
    return r;
}

ZXing::DecodeHints hintsFor(const QRDecoder::Options &options)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setBinarizer(ZXing::Binarizer::LocalAverage);
    hints.setTryHarder(options.tryHarder);
    hints.setTryRotate(options.tryRotate);
    hints.setTryDownscale(options.tryDownscale);
    hints.setMaxNumberOfSymbols(1);
    return hints;
}

QRDecodeResult fromZXing(const ZXing::Result &zx)
{
    if (!zx.isValid() || zx.format() != ZXing::BarcodeFormat::QRCode)
        return failure(QStringLiteral("no QR code found"));

    QRDecodeResult r;
    r.success = true;
    r.format = QRDecodeResult::Format::QRCode;
    r.text = QString::fromStdString(zx.text());
    const ZXing::ByteArray &content = zx.bytes();
    r.rawBytes = QByteArray(reinterpret_cast<const char *>(content.data()), static_cast<qsizetype>(content.size()));
    r.ecLevel = QString::fromStdString(zx.ecLevel());
    r.mirrored = zx.isMirrored();

    // For QR codes the raw bytes of the result are the error-corrected data codewords,
    // whose number fixes the version for a given level.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    const int codewords = static_cast<int>(zx.rawBytes().size());
#pragma GCC diagnostic pop
    r.version = QRDecoder::versionFromDataCodewords(codewords, r.ecLevel);
    r.moduleCount = r.version > 0 ? 17 + 4 * r.version : 0;

    const ZXing::Position &pos = zx.position();
    std::array<QPointF, 4> corners = {
        QPointF(pos.topLeft().x, pos.topLeft().y), QPointF(pos.topRight().x, pos.topRight().y),
        QPointF(pos.bottomRight().x, pos.bottomRight().y), QPointF(pos.bottomLeft().x, pos.bottomLeft().y)};
    // A mirrored symbol is sampled transposed: the library's top-right corner is the
    // symbol's bottom-left one and vice versa.
    if (r.mirrored)
        std::swap(corners[1], corners[3]);
    r.corners = corners;
    if (r.moduleCount > 0)
        r.points = QRDecoder::positionPoints(corners, r.moduleCount);
    return r;
}

QRDecodeResult decodeView(const ZXing::ImageView &view, const QRDecoder::Options &options)
{
    try {
        return fromZXing(ZXing::ReadBarcode(view, hintsFor(options)));
    } catch (const std::exception &e) {
        return failure(QStringLiteral("decoder error: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        return failure(QStringLiteral("decoder error"));
    }
}

// Luminance of a raw buffer, inverted (for light codes on dark ground).
std::vector<uint8_t> invertedLuminance(const uchar *data, int width, int height, int bytesPerLine,
                                       QRDecoder::PixelLayout layout)
{
    std::vector<uint8_t> lum(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uchar *row = data + static_cast<qsizetype>(y) * bytesPerLine;
        uint8_t *out = lum.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            unsigned r = 0, g = 0, b = 0;
            switch (layout) {
            case QRDecoder::PixelLayout::Luminance8:
                r = g = b = row[x];
                break;
            case QRDecoder::PixelLayout::BGRA32:
                b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
                break;
            case QRDecoder::PixelLayout::RGBA32:
                r = row[4 * x], g = row[4 * x + 1], b = row[4 * x + 2];
                break;
            case QRDecoder::PixelLayout::RGB24:
                r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2];
                break;
            }
            out[x] = static_cast<uint8_t>(255 - ZXing::RGBToLum(r, g, b));
        }
    }
    return lum;
}

int bytesPerPixel(QRDecoder::PixelLayout layout)
{
    switch (layout) {
    case QRDecoder::PixelLayout::Luminance8:
        return 1;
    case QRDecoder::PixelLayout::RGB24:
        return 3;
    case QRDecoder::PixelLayout::BGRA32:
    case QRDecoder::PixelLayout::RGBA32:
        return 4;
    }
    return 4;
}

} // namespace

double QRDecodeResult::modulePixels() const
{
    if (moduleCount <= 0)
        return 0.0;
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) {
        const QPointF d = corners[(i + 1) % 4] - corners[i];
        sum += std::hypot(d.x(), d.y());
    }
    return sum / 4.0 / moduleCount;
}

QString QRDecodeResult::formatName(Format format)
{
    return format == Format::QRCode ? QStringLiteral("QRCode") : QStringLiteral("None");
}

QRDecodeResult QRDecoder::decode(const QImage &image)
{
    return decode(image, Options());
}

QRDecodeResult QRDecoder::decode(const QImage &image, const Options &options)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return failure(QStringLiteral("empty picture"));

    const int w = image.width(), h = image.height();
    const int bpl = static_cast<int>(image.bytesPerLine());
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return decode(image.constBits(), w, h, bpl, PixelLayout::Luminance8, options);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return decode(image.constBits(), w, h, bpl, PixelLayout::BGRA32, options);
#endif
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return decode(image.constBits(), w, h, bpl, PixelLayout::RGBA32, options);
    case QImage::Format_RGB888:
        return decode(image.constBits(), w, h, bpl, PixelLayout::RGB24, options);
    default: {
        const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
        if (grey.isNull())
            return failure(QStringLiteral("picture cannot be converted to luminance"));
        return decode(grey.constBits(), w, h, static_cast<int>(grey.bytesPerLine()), PixelLayout::Luminance8, options);
    }
    }
}

QRDecodeResult QRDecoder::decode(const uchar *data, int width, int height, int bytesPerLine, PixelLayout layout)
{
    return decode(data, width, height, bytesPerLine, layout, Options());
}

QRDecodeResult QRDecoder::decode(const uchar *data, int width, int height, int bytesPerLine, PixelLayout layout,
                                 const Options &options)
{
    if (!data || width <= 0 || height <= 0)
        return failure(QStringLiteral("empty picture"));
    const int pixelBytes = bytesPerPixel(layout);
    if (bytesPerLine == 0)
        bytesPerLine = width * pixelBytes;
    if (bytesPerLine < width * pixelBytes)
        return failure(QStringLiteral("row length shorter than the picture width"));

    if (options.invert) {
        const std::vector<uint8_t> lum = invertedLuminance(data, width, height, bytesPerLine, layout);
        return decodeView(ZXing::ImageView(lum.data(), width, height, ZXing::ImageFormat::Lum), options);
    }

    ZXing::ImageFormat format = ZXing::ImageFormat::Lum;
    switch (layout) {
    case PixelLayout::Luminance8:
        format = ZXing::ImageFormat::Lum;
        break;
    case PixelLayout::BGRA32:
        format = ZXing::ImageFormat::BGRX;
        break;
    case PixelLayout::RGBA32:
        format = ZXing::ImageFormat::RGBX;
        break;
    case PixelLayout::RGB24:
        format = ZXing::ImageFormat::RGB;
        break;
    }
    return decodeView(ZXing::ImageView(data, width, height, format, bytesPerLine), options);
}

int QRDecoder::dataCodewords(int version, const QString &ecLevel)
{
    const int level = levelIndex(ecLevel);
    if (version < 1 || version > 40 || level < 0)
        return 0;
    return kDataCodewords[version - 1][level];
}

int QRDecoder::versionFromDataCodewords(int dataCodewords, const QString &ecLevel)
{
    const int level = levelIndex(ecLevel);
    if (level < 0 || dataCodewords <= 0)
        return 0;
    for (int v = 0; v < 40; ++v) {
        if (kDataCodewords[v][level] == dataCodewords)
            return v + 1;
    }
    return 0;
}

QList<QPointF> QRDecoder::positionPoints(const std::array<QPointF, 4> &corners, int moduleCount)
{
    if (moduleCount < 21 || (moduleCount - 17) % 4 != 0 || moduleCount > 177)
        return {};
    const SquareToQuad toPicture(corners);
    if (!toPicture.valid)
        return {};
    const double n = moduleCount;
    const double near = 3.5 / n; // finder centres, from the three finder corners
    const double far = (n - 3.5) / n;
    QList<QPointF> points;
    points.reserve(4);
    points << toPicture.map(near, far)  // bottom-left finder
           << toPicture.map(near, near) // top-left finder
           << toPicture.map(far, near); // top-right finder
    if (moduleCount >= 25) {
        const double align = (n - 6.5) / n; // alignment centre, 6.5 in from bottom-right
        points << toPicture.map(align, align);
    }
    return points;
}

QImage QRDecoder::luminance(const QImage &image, bool invert)
{
    if (image.isNull())
        return QImage();
    QImage grey(image.size(), QImage::Format_Grayscale8);
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *out = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            const uint8_t lum = ZXing::RGBToLum(qRed(in[x]), qGreen(in[x]), qBlue(in[x]));
            out[x] = invert ? uchar(255 - lum) : lum;
        }
    }
    return grey;
}

QImage QRDecoder::binarized(const QImage &luminance)
{
    if (luminance.isNull())
        return QImage();
    const QImage lum = luminance.format() == QImage::Format_Grayscale8 ? luminance : QRDecoder::luminance(luminance);
    constexpr int kBlock = 8;
    const int w = lum.width(), h = lum.height();
    const int bw = (w + kBlock - 1) / kBlock, bh = (h + kBlock - 1) / kBlock;
    std::vector<int> mean(static_cast<size_t>(bw) * static_cast<size_t>(bh), 0);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            int sum = 0, n = 0;
            for (int y = by * kBlock; y < std::min(h, (by + 1) * kBlock); ++y)
                for (int x = bx * kBlock; x < std::min(w, (bx + 1) * kBlock); ++x, ++n)
                    sum += lum.constScanLine(y)[x];
            mean[static_cast<size_t>(by * bw + bx)] = n ? sum / n : 0;
        }
    QImage out(lum.size(), QImage::Format_Grayscale8);
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            // The threshold of a block is the mean of the 5 x 5 blocks around it.
            int sum = 0, n = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int x = std::clamp(bx + dx, 0, bw - 1), y = std::clamp(by + dy, 0, bh - 1);
                    sum += mean[static_cast<size_t>(y * bw + x)];
                    ++n;
                }
            const int threshold = sum / n;
            for (int y = by * kBlock; y < std::min(h, (by + 1) * kBlock); ++y)
                for (int x = bx * kBlock; x < std::min(w, (bx + 1) * kBlock); ++x)
                    out.scanLine(y)[x] = lum.constScanLine(y)[x] <= threshold ? 0 : 255;
        }
    return out;
}
