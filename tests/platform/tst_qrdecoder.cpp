#include "platform/QRDecoder.h"
#include "support/TestCardRenderer.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/CharacterSet.h>
#include <ZXing/MultiFormatWriter.h>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QTest>
#include <QTransform>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

// A QR symbol as the writer makes it: side x side modules, true = dark.
struct Symbol
{
    int side = 0;
    QList<bool> dark;
};

const char *levelName(int writerLevel)
{
    static const char *names[] = {"L", "M", "Q", "H"};
    return names[writerLevel / 2 - 1 < 0 ? 0 : writerLevel / 2 - 1];
}

Symbol encode(const std::string &text, int writerLevel, ZXing::CharacterSet charset = ZXing::CharacterSet::Unknown)
{
    Symbol s;
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                      .setMargin(0)
                                      .setEccLevel(writerLevel)
                                      .setEncoding(charset)
                                      .encode(text, 0, 0);
    s.side = bits.width();
    for (int y = 0; y < s.side; ++y)
        for (int x = 0; x < s.side; ++x)
            s.dark << bits.get(x, y);
    return s;
}

// The longest text of digits that fits the version at the level (so the writer cannot
// take a smaller version); the writer's symbol side confirms it.
std::string textForVersion(int version, int writerLevel)
{
    const int codewords = QRDecoder::dataCodewords(version, QString::fromLatin1(levelName(writerLevel)));
    const int countBits = version < 10 ? 10 : version < 27 ? 12 : 14;
    const int bits = codewords * 8 - 4 - countBits;
    const int rest = bits % 10;
    const int digits = 3 * (bits / 10) + (rest >= 7 ? 2 : rest >= 4 ? 1 : 0);
    return std::string(digits, '5');
}

// Draws the symbol with a 4-module white quiet zone on a grey picture; moduleToPixel maps
// module coordinates (0..side, the symbol's own orientation) to picture pixels.
QImage drawSymbol(const Symbol &s, const QSize &size, const QTransform &moduleToPixel,
                  QImage::Format format = QImage::Format_RGB32)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(120, 120, 120));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setTransform(moduleToPixel);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-4, -4, s.side + 8, s.side + 8));
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < s.side; ++y)
        for (int x = 0; x < s.side; ++x)
            if (s.dark.at(y * s.side + x))
                path.addRect(QRectF(x, y, 1, 1));
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.end();
    return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
}

// The expected position points of a symbol drawn with moduleToPixel.
QList<QPointF> expectedPoints(int side, const QTransform &moduleToPixel)
{
    QList<QPointF> pts {moduleToPixel.map(QPointF(3.5, side - 3.5)), moduleToPixel.map(QPointF(3.5, 3.5)),
                        moduleToPixel.map(QPointF(side - 3.5, 3.5))};
    if (side >= 25)
        pts << moduleToPixel.map(QPointF(side - 6.5, side - 6.5));
    return pts;
}

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Module square (0..side) onto a picture quadrilateral.
QTransform squareOnto(int side, const QPolygonF &quad)
{
    QTransform t;
    const QPolygonF square({QPointF(0, 0), QPointF(side, 0), QPointF(side, side), QPointF(0, side)});
    QTransform::quadToQuad(square, quad, t);
    return t;
}

} // namespace

class TestQRDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void versionFollowsFromDataCodewords_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("writerLevel");
        for (int version : {1, 2, 3, 6, 7, 10, 14, 22, 31, 40})
            for (int level : {2, 4, 6, 8})
                QTest::addRow("v%d-%s", version, levelName(level)) << version << level;
    }

    // The writer's symbols of each version and level decode with that version, so the
    // table of data codewords agrees with the library's.
    void versionFollowsFromDataCodewords()
    {
        QFETCH(int, version);
        QFETCH(int, writerLevel);
        const Symbol s = encode(textForVersion(version, writerLevel), writerLevel);
        QCOMPARE(s.side, 17 + 4 * version);
        const double px = version > 20 ? 3 : 4;
        const int size = int((s.side + 12) * px);
        const QImage img = drawSymbol(s, QSize(size, size), QTransform::fromTranslate(6 * px, 6 * px).scale(px, px));
        const QRDecodeResult r = QRDecoder::decode(img);
        QVERIFY2(r.success, qPrintable(r.error));
        QCOMPARE(r.ecLevel, QString::fromLatin1(levelName(writerLevel)));
        QCOMPARE(r.version, version);
        QCOMPARE(r.moduleCount, 17 + 4 * version);
        QCOMPARE(r.points.size(), version == 1 ? 3 : 4);
    }

    void codewordTableIsConsistent()
    {
        for (const char *level : {"L", "M", "Q", "H"}) {
            int previous = 0;
            for (int v = 1; v <= 40; ++v) {
                const int n = QRDecoder::dataCodewords(v, QString::fromLatin1(level));
                QVERIFY(n > previous); // a version is named by its count
                QCOMPARE(QRDecoder::versionFromDataCodewords(n, QString::fromLatin1(level)), v);
                previous = n;
            }
        }
        QCOMPARE(QRDecoder::dataCodewords(2, "H"), 16);
        QCOMPARE(QRDecoder::dataCodewords(0, "L"), 0);
        QCOMPARE(QRDecoder::dataCodewords(41, "L"), 0);
        QCOMPARE(QRDecoder::versionFromDataCodewords(17, "L"), 0);
        QCOMPARE(QRDecoder::versionFromDataCodewords(19, "X"), 0);
    }

    void pointsFromCorners()
    {
        // Axis-aligned 25-module symbol, 10 pixels a module, at (40, 40).
        const std::array<QPointF, 4> square {QPointF(40, 40), QPointF(290, 40), QPointF(290, 290), QPointF(40, 290)};
        const QList<QPointF> pts = QRDecoder::positionPoints(square, 25);
        QCOMPARE(pts.size(), 4);
        QCOMPARE(pts[0], QPointF(75, 255));  // bottom-left finder
        QCOMPARE(pts[1], QPointF(75, 75));   // top-left finder
        QCOMPARE(pts[2], QPointF(255, 75));  // top-right finder
        QCOMPARE(pts[3], QPointF(225, 225)); // alignment

        // Version 1 has no alignment pattern.
        QCOMPARE(QRDecoder::positionPoints(square, 21).size(), 3);
        // Not a QR module count.
        QVERIFY(QRDecoder::positionPoints(square, 22).isEmpty());
        QVERIFY(QRDecoder::positionPoints(square, 17).isEmpty());
        QVERIFY(QRDecoder::positionPoints(square, 181).isEmpty());
        // Collapsed corners give no points rather than infinities.
        const std::array<QPointF, 4> dot {QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), QPointF(5, 5)};
        QVERIFY(QRDecoder::positionPoints(dot, 25).isEmpty());

        // Under perspective the points follow the projective map, not an affine one.
        const QPolygonF quad({QPointF(100, 80), QPointF(380, 120), QPointF(360, 400), QPointF(70, 330)});
        const QTransform t = squareOnto(29, quad);
        const std::array<QPointF, 4> corners {quad[0], quad[1], quad[2], quad[3]};
        const QList<QPointF> got = QRDecoder::positionPoints(corners, 29);
        const QList<QPointF> want = expectedPoints(29, t);
        QCOMPARE(got.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(distance(got[i], want[i]) < 1e-6, qPrintable(QString::number(i)));
    }

    void decodesRenderedCodes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPolygonF>("quad"); // the symbol's corners TL, TR, BR, BL in pixels

        auto square = [](QPointF centre, double half, double degrees) {
            QPolygonF q;
            const double a = degrees * M_PI / 180.0;
            for (const QPointF c : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
                const double x = c.x() * half, y = c.y() * half;
                q << centre + QPointF(x * std::cos(a) - y * std::sin(a), x * std::sin(a) + y * std::cos(a));
            }
            return q;
        };
        const QSize s405(405, 405);
        const QPointF mid(202.5, 202.5);
        for (int version : {1, 2, 8}) {
            QTest::addRow("v%d upright large", version) << version << s405 << square(mid, 150, 0);
            QTest::addRow("v%d upright small", version)
                << version << s405 << square(QPointF(150, 230), 60 + 8.0 * version, 0);
            QTest::addRow("v%d fractional scale", version) << version << s405 << square(QPointF(201.3, 207.7), 97.3, 0);
            QTest::addRow("v%d rotated 17", version) << version << s405 << square(mid, 120, 17);
            QTest::addRow("v%d rotated 90", version) << version << s405 << square(mid, 130, 90);
            QTest::addRow("v%d rotated 180", version) << version << s405 << square(mid, 130, 180);
            QTest::addRow("v%d rotated 233", version) << version << s405 << square(mid, 115, 233);
            QTest::addRow("v%d perspective top away", version)
                << version << s405
                << QPolygonF({QPointF(100, 70), QPointF(305, 72), QPointF(335, 325), QPointF(70, 322)});
            QTest::addRow("v%d perspective side away", version)
                << version << s405
                << QPolygonF({QPointF(60, 60), QPointF(310, 110), QPointF(305, 290), QPointF(62, 350)});
            QTest::addRow("v%d perspective and turned", version)
                << version << s405
                << QPolygonF({QPointF(330, 90), QPointF(320, 330), QPointF(90, 300), QPointF(110, 60)});
            QTest::addRow("v%d in a camera frame", version)
                << version << QSize(1080, 1920) << square(QPointF(610, 870), 190, -8);
        }
    }

    // Codes drawn with known geometry: every point lies within half a module of the
    // true module centre.
    void decodesRenderedCodes()
    {
        QFETCH(int, version);
        QFETCH(QSize, size);
        QFETCH(QPolygonF, quad);
        const std::string text = version == 1   ? std::string("A20241212")
                                 : version == 2 ? std::string("A2024121200000001")
                                                : textForVersion(version, 6);
        const Symbol s = encode(text, 6);
        QCOMPARE(s.side, 17 + 4 * version);
        const QTransform t = squareOnto(s.side, quad);
        const QImage img = drawSymbol(s, size, t);

        const QRDecodeResult r = QRDecoder::decode(img);
        QVERIFY2(r.success, qPrintable(r.error));
        QCOMPARE(r.format, QRDecodeResult::Format::QRCode);
        QCOMPARE(r.text, QString::fromStdString(text));
        QCOMPARE(r.version, version);
        QCOMPARE(r.moduleCount, s.side);
        QVERIFY(r.error.isEmpty());

        const QList<QPointF> want = expectedPoints(s.side, t);
        QCOMPARE(r.points.size(), want.size());
        const QPointF modules[4] = {QPointF(3.5, s.side - 3.5), QPointF(3.5, 3.5), QPointF(s.side - 3.5, 3.5),
                                    QPointF(s.side - 6.5, s.side - 6.5)};
        for (int i = 0; i < want.size(); ++i) {
            const double tolerance = 0.5 * TestCardRenderer::modulePixelsAt(t, modules[i]);
            const double err = distance(r.points[i], want[i]);
            QVERIFY2(err <= tolerance,
                     qPrintable(QStringLiteral("point %1 at (%2, %3), expected (%4, %5): off by %6 px, "
                                               "half a module is %7 px")
                                    .arg(i)
                                    .arg(r.points[i].x())
                                    .arg(r.points[i].y())
                                    .arg(want[i].x())
                                    .arg(want[i].y())
                                    .arg(err)
                                    .arg(tolerance)));
        }
        // The corners are the symbol's own, in its own orientation.
        for (int i = 0; i < 4; ++i)
            QVERIFY(distance(r.corners[i], quad[i]) <= 0.5 * TestCardRenderer::modulePixelsAt(t, QPointF(0, 0)) + 1.0);
        QVERIFY(std::abs(r.modulePixels() - TestCardRenderer::modulePixelsAt(t, QPointF(s.side / 2.0, s.side / 2.0)))
                < 0.25 * r.modulePixels());
    }

    void pictureFormats_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("grey 8") << int(QImage::Format_Grayscale8);
        QTest::newRow("rgb32") << int(QImage::Format_RGB32);
        QTest::newRow("argb32") << int(QImage::Format_ARGB32);
        QTest::newRow("argb32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("rgba8888") << int(QImage::Format_RGBA8888);
        QTest::newRow("rgbx8888") << int(QImage::Format_RGBX8888);
        QTest::newRow("rgb888") << int(QImage::Format_RGB888);
        QTest::newRow("bgr888 (converted)") << int(QImage::Format_BGR888);
        QTest::newRow("rgb16 (converted)") << int(QImage::Format_RGB16);
        QTest::newRow("indexed 8 (converted)") << int(QImage::Format_Indexed8);
        QTest::newRow("grey 16 (converted)") << int(QImage::Format_Grayscale16);
    }

    // Every picture format gives the same points; odd widths test the row padding.
    void pictureFormats()
    {
        QFETCH(int, format);
        const Symbol s = encode("A2024121200000001", 6);
        const QTransform t =
            squareOnto(s.side, QPolygonF({QPointF(90, 60), QPointF(320, 80), QPointF(300, 330), QPointF(70, 300)}));
        const QImage reference = drawSymbol(s, QSize(401, 397), t);
        const QImage img = reference.convertToFormat(QImage::Format(format));
        QCOMPARE(img.format(), QImage::Format(format));
        const QRDecodeResult expected = QRDecoder::decode(reference);
        QVERIFY(expected.success);
        const QRDecodeResult r = QRDecoder::decode(img);
        QVERIFY2(r.success, qPrintable(r.error));
        QCOMPARE(r.points.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY(distance(r.points[i], expected.points[i]) <= 1.5);
    }

    // The raw-buffer entry point reads a camera BGRA buffer and a luminance buffer in place,
    // with rows longer than the picture.
    void rawBuffers()
    {
        const Symbol s = encode("A2024121200000001", 6);
        const QTransform t = QTransform::fromTranslate(60, 50).scale(9, 9);
        const QImage rgb = drawSymbol(s, QSize(350, 330), t);
        const QList<QPointF> want = expectedPoints(s.side, t);

        // BGRA with 40 bytes of padding per row.
        const int stride = rgb.width() * 4 + 40;
        QByteArray bgra(stride * rgb.height(), char(0x5a));
        for (int y = 0; y < rgb.height(); ++y)
            memcpy(bgra.data() + y * stride, rgb.constScanLine(y), rgb.width() * 4);
        QRDecodeResult r = QRDecoder::decode(reinterpret_cast<const uchar *>(bgra.constData()), rgb.width(),
                                             rgb.height(), stride, QRDecoder::PixelLayout::BGRA32);
        QVERIFY2(r.success, qPrintable(r.error));
        for (int i = 0; i < 4; ++i)
            QVERIFY(distance(r.points[i], want[i]) <= 4.5);

        const QImage grey = rgb.convertToFormat(QImage::Format_Grayscale8);
        QByteArray lum(grey.width() * grey.height(), 0);
        for (int y = 0; y < grey.height(); ++y)
            memcpy(lum.data() + y * grey.width(), grey.constScanLine(y), grey.width());
        r = QRDecoder::decode(reinterpret_cast<const uchar *>(lum.constData()), grey.width(), grey.height(), 0,
                              QRDecoder::PixelLayout::Luminance8);
        QVERIFY2(r.success, qPrintable(r.error));
        QCOMPARE(r.text, QStringLiteral("A2024121200000001"));
        for (int i = 0; i < 4; ++i)
            QVERIFY(distance(r.points[i], want[i]) <= 4.5);
    }

    void lightCodeOnDarkGround()
    {
        const Symbol s = encode("A2024121200000001", 6);
        const QTransform t = QTransform::fromTranslate(60, 60).scale(10, 10);
        QImage img = drawSymbol(s, QSize(370, 370), t);
        img.invertPixels();
        QRDecoder::Options options;
        options.invert = true;
        const QRDecodeResult r = QRDecoder::decode(img, options);
        QVERIFY2(r.success, qPrintable(r.error));
        const QList<QPointF> want = expectedPoints(s.side, t);
        for (int i = 0; i < 4; ++i)
            QVERIFY(distance(r.points[i], want[i]) <= 5.0);
    }

    // A mirrored picture of a code: the points are still the symbol's own finder and
    // alignment centres (the top-right finder now appears on the left).
    void mirroredCode()
    {
        const Symbol s = encode("A2024121200000001", 6);
        QTransform t = QTransform::fromTranslate(40, 40).scale(10, 10);
        const QImage img = drawSymbol(s, QSize(330, 330), t).mirrored(true, false);
        const QRDecodeResult r = QRDecoder::decode(img);
        if (!r.success)
            QSKIP("this zxing-cpp build does not read mirrored codes");
        QVERIFY(r.mirrored);
        // Mirror the module-to-pixel map the same way: x -> 330 - x.
        t = t * QTransform(-1, 0, 0, 1, 330, 0);
        const QList<QPointF> want = expectedPoints(s.side, t);
        QCOMPARE(r.points.size(), 4);
        for (int i = 0; i < 4; ++i)
            QVERIFY2(
                distance(r.points[i], want[i]) <= 5.0,
                qPrintable(QStringLiteral("point %1 at (%2, %3)").arg(i).arg(r.points[i].x()).arg(r.points[i].y())));
    }

    void textIsUtf8()
    {
        const QString text = QStringLiteral("A检测卡-2024-正常");
        const Symbol s = encode(text.toStdString(), 4, ZXing::CharacterSet::UTF8);
        const QImage img = drawSymbol(s, QSize(400, 400), QTransform::fromTranslate(50, 50).scale(8, 8));
        const QRDecodeResult r = QRDecoder::decode(img);
        QVERIFY2(r.success, qPrintable(r.error));
        QCOMPARE(r.text, text);
        QCOMPARE(r.rawBytes, text.toUtf8());
    }

    void unreadablePicturesFail_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::newRow("null") << QImage();
        QTest::newRow("zero size") << QImage(0, 0, QImage::Format_RGB32);
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::black);
        QTest::newRow("one pixel") << one;
        QImage tiny(7, 3, QImage::Format_Grayscale8);
        tiny.fill(0);
        QTest::newRow("tiny") << tiny;
        QImage white(640, 480, QImage::Format_RGB32);
        white.fill(Qt::white);
        QTest::newRow("blank") << white;
        QImage noise(400, 400, QImage::Format_Grayscale8);
        QRandomGenerator gen(7);
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.scanLine(y)[x] = uchar(gen.bounded(256));
        QTest::newRow("noise") << noise;
        QImage scene(500, 400, QImage::Format_RGB32);
        scene.fill(QColor(200, 190, 170));
        {
            QPainter p(&scene);
            p.setBrush(Qt::black);
            p.drawRect(40, 40, 70, 70); // a finder-like square and stripes, but no code
            p.setBrush(Qt::white);
            p.drawRect(50, 50, 50, 50);
            p.setBrush(Qt::black);
            p.drawRect(60, 60, 30, 30);
            for (int i = 0; i < 10; ++i)
                p.drawRect(200 + 20 * i, 100, 10, 200);
        }
        QTest::newRow("shapes without a code") << scene;
        // A code cut in half.
        const Symbol s = encode("A2024121200000001", 6);
        const QImage full = drawSymbol(s, QSize(330, 330), QTransform::fromTranslate(40, 40).scale(10, 10));
        QTest::newRow("half a code") << full.copy(0, 0, 330, 170);
    }

    void unreadablePicturesFail()
    {
        QFETCH(QImage, image);
        const QRDecodeResult r = QRDecoder::decode(image);
        QVERIFY(!r.success);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(r.text.isEmpty());
        QVERIFY(r.points.isEmpty());
        QCOMPARE(r.format, QRDecodeResult::Format::None);
        QCOMPARE(r.version, 0);
    }

    // The capture decodes on its own frame thread: decoding is free of shared state.
    void decodesOnSeveralThreadsAtOnce()
    {
        const Symbol s = encode("A2024121200000001", 6);
        const QTransform t =
            squareOnto(s.side, QPolygonF({QPointF(90, 60), QPointF(320, 80), QPointF(300, 330), QPointF(70, 300)}));
        const QImage img = drawSymbol(s, QSize(400, 400), t);
        const QRDecodeResult reference = QRDecoder::decode(img);
        QVERIFY(reference.success);
        std::atomic<int> mismatches {0};
        std::vector<std::thread> threads;
        for (int n = 0; n < 4; ++n)
            threads.emplace_back([&] {
                for (int i = 0; i < 20; ++i) {
                    const QRDecodeResult r = QRDecoder::decode(img);
                    if (!r.success || r.text != reference.text || r.points != reference.points)
                        ++mismatches;
                }
            });
        for (std::thread &th : threads)
            th.join();
        QCOMPARE(mismatches.load(), 0);
    }

    void badRawBuffersFail()
    {
        const uchar pixels[16] = {};
        QVERIFY(!QRDecoder::decode(nullptr, 10, 10, 0, QRDecoder::PixelLayout::Luminance8).success);
        QVERIFY(!QRDecoder::decode(pixels, 0, 4, 0, QRDecoder::PixelLayout::Luminance8).success);
        QVERIFY(!QRDecoder::decode(pixels, 4, -1, 0, QRDecoder::PixelLayout::Luminance8).success);
        // A row shorter than the width is refused before anything is read.
        const QRDecodeResult r = QRDecoder::decode(pixels, 4, 1, 8, QRDecoder::PixelLayout::BGRA32);
        QVERIFY(!r.success);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!QRDecoder::decode(pixels, 2, 2, 0, QRDecoder::PixelLayout::BGRA32).success);
    }
};

QTEST_GUILESS_MAIN(TestQRDecoder)
#include "tst_qrdecoder.moc"
