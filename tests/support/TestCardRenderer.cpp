#include "support/TestCardRenderer.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <exception>
#include <random>
#include <vector>

namespace {

constexpr double kModelCentre = TestCardRenderer::modelCardSize / 2.0; // 28.125
constexpr double kPi = 3.14159265358979323846;
constexpr double kPatchGrid[4] = {4.6875, 20.3125, 35.9375, 51.5625};

QList<QColor> completedColors(const QList<QColor> &asked)
{
    QList<QColor> colors = asked.mid(0, 12);
    while (colors.size() < 12)
        colors << QColor(200, 200, 200);
    return colors;
}

// Where a centred, scaled model offset lands: tilt about the in-plane axis, turn in
// the picture plane, then project with a pinhole camera whose axis passes through the
// frame point `centre`. The card's centre lies at distance f, so it keeps its scale.
struct Camera
{
    double f = 1500.0;
    QPointF centre;
    double s = 12.0;
    double cosRot = 1.0, sinRot = 0.0;
    double ux = 1.0, uy = 0.0; // tilt axis in card coordinates
    double cosTilt = 1.0, sinTilt = 0.0;

    // Returns false when the point lies at or behind the camera.
    bool project(const QPointF &model, QPointF *out) const
    {
        const double px = (model.x() - kModelCentre) * s;
        const double py = (model.y() - kModelCentre) * s;
        // Rodrigues rotation of (px, py, 0) about (ux, uy, 0) by -tilt, so that a
        // positive tilt moves the card's top edge (axis 0) or right edge (axis 90) away.
        const double dot = ux * px + uy * py;
        const double c = cosTilt, sn = -sinTilt;
        const double crossZ = ux * py - uy * px; // (u x p).z; x and y parts are 0
        const double x = px * c + ux * dot * (1.0 - c);
        const double y = py * c + uy * dot * (1.0 - c);
        const double z = crossZ * sn;
        // In-plane turn, clockwise in the picture (y points down).
        const double xr = x * cosRot - y * sinRot;
        const double yr = x * sinRot + y * cosRot;
        const double depth = f + z;
        if (!(depth > 1e-6 * f))
            return false;
        *out = QPointF(centre.x() + f * xr / depth, centre.y() + f * yr / depth);
        return true;
    }
};

// Separable Gaussian blur of the rectangle `area` of an RGB32 picture. The pixels
// within the kernel's reach around the area are read (edge pixels of the picture
// repeat); only the area is written.
void gaussianBlur(QImage &img, double sigma, QRect area)
{
    area = area.intersected(img.rect());
    if (area.isEmpty())
        return;
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    const int taps = 2 * radius + 1;
    std::vector<float> kernel(taps);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = float(std::exp(-(i * i) / (2.0 * sigma * sigma)));
    for (float &k : kernel)
        k = float(k / sum);

    const int aw = area.width(), ah = area.height();
    const int pw = aw + 2 * radius; // padded row length
    const int ph = ah + 2 * radius; // padded column length
    const int maxX = img.width() - 1, maxY = img.height() - 1;

    // Horizontal pass over the padded rows: three planes of ph x aw.
    std::vector<float> rowIn[3], horiz[3];
    for (int c = 0; c < 3; ++c) {
        rowIn[c].resize(pw);
        horiz[c].assign(size_t(ph) * aw, 0.0f);
    }
    for (int py = 0; py < ph; ++py) {
        const int y = std::clamp(area.top() - radius + py, 0, maxY);
        const QRgb *src = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int px = 0; px < pw; ++px) {
            const QRgb p = src[std::clamp(area.left() - radius + px, 0, maxX)];
            rowIn[0][px] = float(qRed(p));
            rowIn[1][px] = float(qGreen(p));
            rowIn[2][px] = float(qBlue(p));
        }
        for (int c = 0; c < 3; ++c) {
            float *out = horiz[c].data() + size_t(py) * aw;
            const float *in = rowIn[c].data();
            for (int j = 0; j < taps; ++j) {
                const float k = kernel[j];
                for (int x = 0; x < aw; ++x)
                    out[x] += k * in[x + j];
            }
        }
    }
    // Vertical pass, row by row, written back into the area.
    std::vector<float> acc[3];
    for (int c = 0; c < 3; ++c)
        acc[c].resize(aw);
    for (int y = 0; y < ah; ++y) {
        for (int c = 0; c < 3; ++c) {
            float *out = acc[c].data();
            std::fill(out, out + aw, 0.0f);
            for (int j = 0; j < taps; ++j) {
                const float k = kernel[j];
                const float *in = horiz[c].data() + size_t(y + j) * aw;
                for (int x = 0; x < aw; ++x)
                    out[x] += k * in[x];
            }
        }
        QRgb *dst = reinterpret_cast<QRgb *>(img.scanLine(area.top() + y)) + area.left();
        for (int x = 0; x < aw; ++x)
            dst[x] = qRgb(std::clamp(int(acc[0][x] + 0.5f), 0, 255), std::clamp(int(acc[1][x] + 0.5f), 0, 255),
                          std::clamp(int(acc[2][x] + 0.5f), 0, 255));
    }
}

// Light gains, brightness and Gaussian sensor noise, in one pass.
void applyLightAndNoise(QImage &img, const TestCardOptions &o)
{
    const double gr = o.gainRed * o.brightness;
    const double gg = o.gainGreen * o.brightness;
    const double gb = o.gainBlue * o.brightness;
    const bool light = gr != 1.0 || gg != 1.0 || gb != 1.0;
    const bool noise = o.noiseSigma > 0.0;
    if (!light && !noise)
        return;

    // Lookup tables: level -> scaled level (x 256 fixed point) per channel.
    int lut[3][256];
    const double gains[3] = {gr, gg, gb};
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v)
            lut[c][v] = int(std::lround(v * gains[c] * 256.0));

    // A table of noise samples drawn from the seeded generator, read in a seeded
    // pseudo-random order: fast and repeatable.
    constexpr int kNoiseTable = 1 << 16;
    std::vector<int> noiseTable;
    if (noise) {
        std::mt19937 gen(o.noiseSeed);
        std::normal_distribution<double> dist(0.0, o.noiseSigma);
        noiseTable.resize(kNoiseTable);
        for (int &n : noiseTable)
            n = int(std::lround(dist(gen) * 256.0));
    }
    quint32 state = o.noiseSeed * 2654435761u + 0x9E3779B9u;
    if (state == 0)
        state = 1;
    auto nextNoise = [&]() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return noiseTable[state & (kNoiseTable - 1)];
    };

    for (int y = 0; y < img.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            int r = lut[0][qRed(row[x])], g = lut[1][qGreen(row[x])], b = lut[2][qBlue(row[x])];
            if (noise) {
                r += nextNoise();
                g += nextNoise();
                b += nextNoise();
            }
            row[x] = qRgb(std::clamp((r + 128) >> 8, 0, 255), std::clamp((g + 128) >> 8, 0, 255),
                          std::clamp((b + 128) >> 8, 0, 255));
        }
    }
}

QImage jpegRoundTrip(const QImage &img, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "JPG", std::clamp(quality, 1, 100)))
        return img;
    QImage back;
    if (!back.loadFromData(bytes, "JPG"))
        return img;
    return back.convertToFormat(QImage::Format_RGB32);
}

// Fills the card (paper, patches, code) in model coordinates on a painter whose
// transform maps model modules to pixels.
void paintCard(QPainter &p, const TestCardOptions &o, const QList<bool> &modules, int side, const QList<QColor> &colors)
{
    const double m = o.cardMargin;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-m, -m, TestCardRenderer::modelCardSize + 2 * m, TestCardRenderer::modelCardSize + 2 * m));

    const auto centres = TestCardRenderer::modelPatchCentres();
    const double half = o.patchSize / 2.0;
    for (int i = 0; i < 12; ++i) {
        p.setBrush(colors.at(i));
        p.drawRect(QRectF(centres[i].x() - half, centres[i].y() - half, o.patchSize, o.patchSize));
    }

    // All dark modules in one path: filled at once, adjacent modules show no seams.
    QPainterPath dark;
    dark.setFillRule(Qt::WindingFill);
    const double k = TestCardRenderer::modelQrSize / side;
    const double origin = TestCardRenderer::modelQrOrigin;
    for (int y = 0; y < side; ++y) {
        int x = 0;
        while (x < side) {
            if (!modules.at(y * side + x)) {
                ++x;
                continue;
            }
            int end = x;
            while (end < side && modules.at(y * side + end))
                ++end;
            dark.addRect(QRectF(origin + x * k, origin + y * k, (end - x) * k, k));
            x = end;
        }
    }
    p.setBrush(Qt::black);
    p.drawPath(dark);
}

} // namespace

QList<QPointF> TestCardGroundTruth::decoderPoints() const
{
    return {bottomLeft, topLeft, topRight, alignment};
}

bool TestCardGroundTruth::allPatchesInside(const QRectF &rect) const
{
    for (const QPointF &p : patchCentres) {
        if (!(p.x() >= rect.left() && p.x() < rect.right() && p.y() >= rect.top() && p.y() < rect.bottom()))
            return false;
    }
    return true;
}

double TestCardRenderer::modulePixelsAt(const QTransform &moduleToPixel, const QPointF &modulePoint)
{
    const QPointF o = moduleToPixel.map(modulePoint);
    const QPointF dx = moduleToPixel.map(modulePoint + QPointF(1, 0)) - o;
    const QPointF dy = moduleToPixel.map(modulePoint + QPointF(0, 1)) - o;
    return std::min(std::hypot(dx.x(), dx.y()), std::hypot(dy.x(), dy.y()));
}

std::array<QPointF, 12> TestCardRenderer::modelPatchCentres()
{
    const double *g = kPatchGrid;
    return {QPointF(g[0], g[0]), QPointF(g[1], g[0]), QPointF(g[2], g[0]), QPointF(g[3], g[0]),
            QPointF(g[0], g[1]), QPointF(g[3], g[1]), QPointF(g[0], g[2]), QPointF(g[3], g[2]),
            QPointF(g[0], g[3]), QPointF(g[1], g[3]), QPointF(g[2], g[3]), QPointF(g[3], g[3])};
}

QList<bool> TestCardRenderer::qrModules(const QString &text, int version, int *side)
{
    if (side)
        *side = 0;
    const int wanted = 17 + 4 * version;
    if (version < 1 || version > 40 || text.isEmpty())
        return {};
    const std::string utf8 = text.toStdString();
    bool ascii = true;
    for (const QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // ASCII texts stay without a character-set marker; others are written as UTF-8.
    const ZXing::CharacterSet charset = ascii ? ZXing::CharacterSet::Unknown : ZXing::CharacterSet::UTF8;
    // The writer picks the smallest version for the text at a level; walk the levels
    // from the strongest down until the requested version comes out.
    for (int level = 8; level >= 0; --level) {
        try {
            const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                              .setMargin(0)
                                              .setEccLevel(level)
                                              .setEncoding(charset)
                                              .encode(utf8, 0, 0);
            if (bits.width() != wanted || bits.height() != wanted)
                continue;
            QList<bool> modules;
            modules.reserve(wanted * wanted);
            for (int y = 0; y < wanted; ++y)
                for (int x = 0; x < wanted; ++x)
                    modules << bits.get(x, y);
            if (side)
                *side = wanted;
            return modules;
        } catch (const std::exception &) {
            continue; // text too long for this level
        }
    }
    return {};
}

QImage TestCardRenderer::renderFlatCard(const TestCardOptions &options, double pixelsPerModule)
{
    int side = 0;
    const QList<bool> modules = qrModules(options.text, options.qrVersion, &side);
    if (side == 0 || !(pixelsPerModule > 0.0))
        return {};
    const double extent = modelCardSize + 2 * options.cardMargin;
    const int px = int(std::ceil(extent * pixelsPerModule));
    QImage img(px, px, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(pixelsPerModule, pixelsPerModule);
    p.translate(options.cardMargin, options.cardMargin);
    paintCard(p, options, modules, side, completedColors(options.patchColors));
    p.end();
    return img;
}

TestCardRender TestCardRenderer::render(const TestCardOptions &o)
{
    TestCardRender result;
    if (o.frameSize.isEmpty()) {
        result.error = QStringLiteral("empty frame size");
        return result;
    }
    if (!(o.modulePixels > 0.0) || !(o.focalLength > 0.0)) {
        result.error = QStringLiteral("module size and focal length must be above 0");
        return result;
    }
    int side = 0;
    const QList<bool> modules = qrModules(o.text, o.qrVersion, &side);
    if (side == 0) {
        result.error = QStringLiteral("text does not fit a version-%1 QR code").arg(o.qrVersion);
        return result;
    }

    Camera cam;
    cam.f = o.focalLength;
    cam.s = o.modulePixels;
    cam.centre = (o.centre.x() < 0 || o.centre.y() < 0) ? QPointF(o.frameSize.width() / 2.0, o.frameSize.height() / 2.0)
                                                        : o.centre;
    const double rot = o.rotationDegrees * kPi / 180.0;
    cam.cosRot = std::cos(rot);
    cam.sinRot = std::sin(rot);
    const double axis = o.tiltAxisDegrees * kPi / 180.0;
    cam.ux = std::cos(axis);
    cam.uy = std::sin(axis);
    const double tilt = o.tiltDegrees * kPi / 180.0;
    cam.cosTilt = std::cos(tilt);
    cam.sinTilt = std::sin(tilt);

    const double m = o.cardMargin;
    const double lo = -m, hi = modelCardSize + m;
    const QPolygonF modelQuad({QPointF(lo, lo), QPointF(hi, lo), QPointF(hi, hi), QPointF(lo, hi)});
    QPolygonF frameQuad;
    for (const QPointF &corner : modelQuad) {
        QPointF p;
        if (!cam.project(corner, &p)) {
            result.error = QStringLiteral("card reaches behind the camera");
            return result;
        }
        frameQuad << p;
    }
    QTransform modelToFrame;
    if (!QTransform::quadToQuad(modelQuad, frameQuad, modelToFrame)) {
        result.error = QStringLiteral("degenerate card placement");
        return result;
    }

    TestCardGroundTruth &t = result.truth;
    t.modelToFrame = modelToFrame;
    t.modulePixels = o.modulePixels;
    t.patchColors = completedColors(o.patchColors);
    const auto centres = modelPatchCentres();
    for (int i = 0; i < 12; ++i)
        t.patchCentres[i] = modelToFrame.map(centres[i]);
    t.topLeft = modelToFrame.map(modelTopLeft());
    t.topRight = modelToFrame.map(modelTopRight());
    t.bottomLeft = modelToFrame.map(modelBottomLeft());
    t.alignment = modelToFrame.map(modelAlignment());
    const double q0 = modelQrOrigin, q1 = modelQrOrigin + modelQrSize;
    t.qrCorners = {modelToFrame.map(QPointF(q0, q0)), modelToFrame.map(QPointF(q1, q0)),
                   modelToFrame.map(QPointF(q1, q1)), modelToFrame.map(QPointF(q0, q1))};
    t.cardCorners = {frameQuad[0], frameQuad[1], frameQuad[2], frameQuad[3]};

    QImage frame(o.frameSize, QImage::Format_RGB32);
    frame.fill(o.background);
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setTransform(modelToFrame);
        paintCard(p, o, modules, side, t.patchColors);
    }

    if (o.blurSigma > 0.0) {
        const int pad = int(std::ceil(3.0 * o.blurSigma)) + 2;
        const QRect cardBox = frameQuad.boundingRect().toAlignedRect().adjusted(-pad, -pad, pad, pad);
        gaussianBlur(frame, o.blurSigma, cardBox);
    }
    applyLightAndNoise(frame, o);
    if (o.jpegQuality > 0)
        frame = jpegRoundTrip(frame, o.jpegQuality);

    result.frame = frame;
    result.ok = true;
    return result;
}

QList<QColor> TestCardRenderer::samplePatchColors()
{
    return {QColor(230, 60, 60),  QColor(240, 150, 40), QColor(240, 220, 60),  QColor(120, 200, 70),
            QColor(40, 160, 90),  QColor(60, 190, 190), QColor(50, 110, 210),  QColor(110, 70, 190),
            QColor(200, 80, 170), QColor(150, 100, 60), QColor(245, 190, 170), QColor(90, 90, 90)};
}

QImage TestCardRenderer::toSensorOrientation(const QImage &upright)
{
    if (upright.isNull())
        return {};
    // In Qt's y-down frame a rotation by -90 degrees turns counter-clockwise.
    return upright.transformed(QTransform().rotate(-90.0));
}

TestCardOptions TestCardRenderer::shortText(TestCardOptions base)
{
    base.text = QStringLiteral("A20241212000001"); // 15 characters
    return base;
}

TestCardOptions TestCardRenderer::unknownProduct(TestCardOptions base)
{
    base.text = QStringLiteral("~2024121200000001");
    return base;
}

TestCardOptions TestCardRenderer::patchesOutside(TestCardOptions base)
{
    base.modulePixels = 20.0;
    return base;
}
