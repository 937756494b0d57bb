#include "platform/QRDecoder.h"
#include "support/TestCardRenderer.h"

#include <QTest>

#include <cmath>

namespace {

// The QR square and the scan square of the scan screen in an upright 1080 x 1920 frame
// (a 320 x 568-point view: squares of 120 and 250 points around its middle).
const QRect kQrSquare(337, 757, 406, 406);
const QRectF kScanSquare(118.125, 537.46, 843.75, 845.07);

double distance(const QPointF &a, const QPointF &b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

QRgb pixelAt(const QImage &img, const QPointF &p)
{
    return img.pixel(int(p.x()), int(p.y()));
}

QString rgbText(QRgb c)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

TestCardOptions colourful()
{
    TestCardOptions o;
    o.patchColors = TestCardRenderer::samplePatchColors();
    return o;
}

} // namespace

class TestTestCardRenderer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decoderFindsTheCode_data()
    {
        QTest::addColumn<TestCardOptions>("options");
        QTest::addColumn<bool>("qrSquareOnly"); // decode the scan screen's QR square
        TestCardOptions o = colourful();
        QTest::newRow("plain, whole frame") << o << false;
        QTest::newRow("plain, QR square") << o << true;
        o = colourful();
        o.rotationDegrees = 90;
        QTest::newRow("turned 90") << o << true;
        o = colourful();
        o.tiltDegrees = 20;
        QTest::newRow("tilt 20") << o << true;
        o = colourful();
        o.tiltDegrees = 20;
        o.tiltAxisDegrees = 90;
        o.rotationDegrees = -12;
        QTest::newRow("tilt 20 about the vertical, turned") << o << true;
        o = colourful();
        o.gainRed = 1.12, o.gainGreen = 1.0, o.gainBlue = 0.78;
        QTest::newRow("warm light") << o << true;
        o = colourful();
        o.gainRed = 0.82, o.gainGreen = 0.95, o.gainBlue = 1.15;
        o.brightness = 0.8;
        QTest::newRow("cool dim light") << o << true;
        o = colourful();
        o.noiseSigma = 4;
        QTest::newRow("noise 4") << o << true;
        o = colourful();
        o.blurSigma = 1.5;
        QTest::newRow("blur 1.5") << o << true;
        o = colourful();
        o.jpegQuality = 70;
        QTest::newRow("jpeg 70") << o << true;
        o = colourful();
        o.modulePixels = 7.5;
        o.centre = QPointF(560, 930);
        QTest::newRow("small and off centre") << o << true;
    }

    // The decoder reads the rendered code, and its points agree with the ground truth
    // within half a module.
    void decoderFindsTheCode()
    {
        QFETCH(TestCardOptions, options);
        QFETCH(bool, qrSquareOnly);
        const TestCardRender card = TestCardRenderer::render(options);
        QVERIFY2(card.ok, qPrintable(card.error));
        QCOMPARE(card.frame.size(), options.frameSize);
        QCOMPARE(card.frame.format(), QImage::Format_RGB32);

        const QRect area = qrSquareOnly ? kQrSquare : card.frame.rect();
        const QRDecodeResult r = QRDecoder::decode(card.frame.copy(area));
        QVERIFY2(r.success, qPrintable(r.error));
        QCOMPARE(r.text, options.text);
        QCOMPARE(r.version, 2);
        QCOMPARE(r.points.size(), 4);

        const QList<QPointF> truth = card.truth.decoderPoints();
        const QList<QPointF> model {TestCardRenderer::modelBottomLeft(), TestCardRenderer::modelTopLeft(),
                                    TestCardRenderer::modelTopRight(), TestCardRenderer::modelAlignment()};
        for (int i = 0; i < 4; ++i) {
            const QPointF got = r.points[i] + QPointF(area.topLeft());
            const double half = 0.5 * TestCardRenderer::modulePixelsAt(card.truth.modelToFrame, model[i]);
            QVERIFY2(distance(got, truth[i]) <= half,
                     qPrintable(QStringLiteral("point %1 off by %2 px").arg(i).arg(distance(got, truth[i]))));
        }
    }

    void patchCentresHaveTheirColour_data()
    {
        QTest::addColumn<TestCardOptions>("options");
        TestCardOptions o = colourful();
        QTest::newRow("plain") << o;
        o.rotationDegrees = 33;
        QTest::newRow("turned 33") << o;
        o = colourful();
        o.tiltDegrees = 25;
        o.tiltAxisDegrees = 120;
        QTest::newRow("tilted 25") << o;
        o = colourful();
        o.modulePixels = 6.3;
        o.centre = QPointF(300.7, 1500.2);
        QTest::newRow("small, low left") << o;
    }

    // Without light, noise or compression, the pixel at each ground-truth patch centre
    // (and its neighbours) has exactly the colour that was asked for.
    void patchCentresHaveTheirColour()
    {
        QFETCH(TestCardOptions, options);
        const TestCardRender card = TestCardRenderer::render(options);
        QVERIFY2(card.ok, qPrintable(card.error));
        QCOMPARE(card.truth.patchColors, options.patchColors);
        for (int i = 0; i < 12; ++i) {
            const QRgb want = options.patchColors.at(i).rgb();
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const QRgb got = pixelAt(card.frame, card.truth.patchCentres[i] + QPointF(dx, dy));
                    QVERIFY2(got == want,
                             qPrintable(
                                 QStringLiteral("patch %1: %2 instead of %3").arg(i).arg(rgbText(got), rgbText(want))));
                }
        }
    }

    void groundTruthGeometry()
    {
        TestCardOptions o = colourful();
        o.modulePixels = 10;
        o.centre = QPointF(500, 900);
        TestCardRender card = TestCardRenderer::render(o);
        QVERIFY(card.ok);
        // Untilted: a plain scale about the card's centre (28.125, 28.125).
        auto expect = [&](const QPointF &model) { return QPointF(500, 900) + (model - QPointF(28.125, 28.125)) * 10; };
        QVERIFY(distance(card.truth.topLeft, expect({19.125, 19.125})) < 1e-6);
        QVERIFY(distance(card.truth.topRight, expect({37.125, 19.125})) < 1e-6);
        QVERIFY(distance(card.truth.bottomLeft, expect({19.125, 37.125})) < 1e-6);
        QVERIFY(distance(card.truth.alignment, expect({34.125, 34.125})) < 1e-6);
        QVERIFY(distance(card.truth.patchCentres[0], expect({4.6875, 4.6875})) < 1e-6);
        QVERIFY(distance(card.truth.patchCentres[5], expect({51.5625, 20.3125})) < 1e-6);
        QVERIFY(distance(card.truth.patchCentres[6], expect({4.6875, 35.9375})) < 1e-6);
        QVERIFY(distance(card.truth.patchCentres[11], expect({51.5625, 51.5625})) < 1e-6);
        QVERIFY(distance(card.truth.qrCorners[0], expect({15.625, 15.625})) < 1e-6);
        QVERIFY(distance(card.truth.qrCorners[2], expect({40.625, 40.625})) < 1e-6);
        QCOMPARE(card.truth.decoderPoints(), (QList<QPointF> {card.truth.bottomLeft, card.truth.topLeft,
                                                              card.truth.topRight, card.truth.alignment}));

        // Turned clockwise by 90 degrees: the top-left finder moves to the top right.
        o.rotationDegrees = 90;
        card = TestCardRenderer::render(o);
        QVERIFY(distance(card.truth.topLeft, QPointF(500 + 90, 900 - 90)) < 1e-6);

        // A positive tilt about the horizontal axis moves the top edge away (shorter),
        // about the vertical axis the right edge.
        auto length = [](QPointF a, QPointF b) { return distance(a, b); };
        o.rotationDegrees = 0;
        o.tiltDegrees = 20;
        card = TestCardRenderer::render(o);
        const auto &c = card.truth.cardCorners;
        QVERIFY(length(c[0], c[1]) < length(c[3], c[2]) - 5);
        o.tiltAxisDegrees = 90;
        card = TestCardRenderer::render(o);
        const auto &d = card.truth.cardCorners;
        QVERIFY(length(d[1], d[2]) < length(d[0], d[3]) - 5);
        // The card's centre stays where it was put, with its scale.
        QVERIFY(distance(card.truth.modelToFrame.map(QPointF(28.125, 28.125)), QPointF(500, 900)) < 1e-6);
    }

    void lightChangesThePaper_data()
    {
        QTest::addColumn<double>("red");
        QTest::addColumn<double>("green");
        QTest::addColumn<double>("blue");
        QTest::addColumn<double>("brightness");
        QTest::addColumn<QColor>("paper");
        QTest::newRow("neutral") << 1.0 << 1.0 << 1.0 << 1.0 << QColor(255, 255, 255);
        QTest::newRow("warm") << 0.95 << 0.9 << 0.7 << 1.0 << QColor(242, 230, 179);
        QTest::newRow("cool") << 0.8 << 0.9 << 1.2 << 1.0 << QColor(204, 230, 255);
        QTest::newRow("dim") << 1.0 << 1.0 << 1.0 << 0.5 << QColor(128, 128, 128);
    }

    void lightChangesThePaper()
    {
        QFETCH(double, red);
        QFETCH(double, green);
        QFETCH(double, blue);
        QFETCH(double, brightness);
        QFETCH(QColor, paper);
        TestCardOptions o = colourful();
        o.gainRed = red, o.gainGreen = green, o.gainBlue = blue, o.brightness = brightness;
        const TestCardRender card = TestCardRenderer::render(o);
        QVERIFY(card.ok);
        // White paper between patch 0 and the code.
        const QPointF paperPoint = card.truth.modelToFrame.map(QPointF(12.5, 12.5));
        QCOMPARE(rgbText(pixelAt(card.frame, paperPoint)), rgbText(paper.rgb()));
        // A patch takes the same gains (patch 0 asked (230, 60, 60)).
        const QRgb patch = pixelAt(card.frame, card.truth.patchCentres[0]);
        QVERIFY(std::abs(qRed(patch) - std::min(255.0, 230 * red * brightness)) <= 1);
        QVERIFY(std::abs(qBlue(patch) - std::min(255.0, 60 * blue * brightness)) <= 1);
    }

    void noiseIsGaussianAndSeeded()
    {
        TestCardOptions o = colourful();
        o.brightness = 0.8; // paper at 204, away from clipping
        o.noiseSigma = 4;
        o.noiseSeed = 11;
        const TestCardRender a = TestCardRenderer::render(o);
        const TestCardRender b = TestCardRenderer::render(o);
        QVERIFY(a.ok);
        QCOMPARE(a.frame, b.frame);
        o.noiseSeed = 12;
        QVERIFY(TestCardRenderer::render(o).frame != a.frame);

        // Paper between the top patches and the code: model 2..14 x 10.5..14.5.
        double sum = 0, sumSq = 0;
        int n = 0;
        for (double my = 10.5; my < 14.5; my += 0.25)
            for (double mx = 2; mx < 14; mx += 0.25) {
                const QRgb p = pixelAt(a.frame, a.truth.modelToFrame.map(QPointF(mx, my)));
                for (int v : {qRed(p), qGreen(p), qBlue(p)}) {
                    sum += v;
                    sumSq += double(v) * v;
                    ++n;
                }
            }
        const double mean = sum / n;
        const double sigma = std::sqrt(sumSq / n - mean * mean);
        QVERIFY2(std::abs(mean - 204) < 0.5, qPrintable(QString::number(mean)));
        QVERIFY2(std::abs(sigma - 4) < 0.4, qPrintable(QString::number(sigma)));
    }

    void blurSoftensEdges()
    {
        TestCardOptions o = colourful();
        const TestCardRender sharp = TestCardRenderer::render(o);
        o.blurSigma = 2.0;
        const TestCardRender soft = TestCardRenderer::render(o);
        QVERIFY(soft.ok);
        // Across the left edge of the card (background to paper) on the row of its centre.
        auto ramp = [](const QImage &img, int y) {
            int between = 0;
            for (int x = 0; x < img.width() / 2; ++x) {
                const int g = qGreen(img.pixel(x, y));
                between += (g > 70 && g < 250) ? 1 : 0;
            }
            return between;
        };
        QVERIFY(ramp(sharp.frame, 960) <= 1);
        QVERIFY(ramp(soft.frame, 960) >= 4);
        // The middle of a patch keeps its colour.
        QCOMPARE(pixelAt(soft.frame, soft.truth.patchCentres[3]), o.patchColors[3].rgb());
    }

    void jpegKeepsColoursClose()
    {
        TestCardOptions o = colourful();
        const TestCardRender raw = TestCardRenderer::render(o);
        o.jpegQuality = 60;
        const TestCardRender jpeg = TestCardRenderer::render(o);
        QVERIFY(jpeg.ok);
        QVERIFY(jpeg.frame != raw.frame);
        QCOMPARE(jpeg.frame.format(), QImage::Format_RGB32);
        for (int i = 0; i < 12; ++i) {
            const QRgb a = pixelAt(jpeg.frame, jpeg.truth.patchCentres[i]);
            const QRgb b = o.patchColors.at(i).rgb();
            QVERIFY2(std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12
                         && std::abs(qBlue(a) - qBlue(b)) <= 12,
                     qPrintable(rgbText(a) + " vs " + rgbText(b)));
        }
    }

    // Cards made for error tests.
    void brokenCards()
    {
        const TestCardOptions shortText = TestCardRenderer::shortText(colourful());
        QCOMPARE(shortText.text.size(), 15);
        TestCardRender card = TestCardRenderer::render(shortText);
        QVERIFY(card.ok);
        QRDecodeResult r = QRDecoder::decode(card.frame.copy(kQrSquare));
        QVERIFY(r.success);
        QCOMPARE(r.text, shortText.text);
        QCOMPARE(r.version, 2);

        const TestCardOptions unknown = TestCardRenderer::unknownProduct(colourful());
        QVERIFY(unknown.text.size() >= 16);
        card = TestCardRenderer::render(unknown);
        r = QRDecoder::decode(card.frame.copy(kQrSquare));
        QVERIFY(r.success);
        QCOMPARE(r.text.at(0), QLatin1Char('~'));

        const TestCardOptions outside = TestCardRenderer::patchesOutside(colourful());
        card = TestCardRenderer::render(outside);
        QVERIFY(card.ok);
        QVERIFY(!card.truth.allPatchesInside(kScanSquare));
        QVERIFY(card.truth.allPatchesInside(QRectF(card.frame.rect())));
        r = QRDecoder::decode(card.frame);
        QVERIFY(r.success);
        QCOMPARE(r.points.size(), 4);
        // The plain card, by contrast, has all its patches in the scan square.
        QVERIFY(TestCardRenderer::render(colourful()).truth.allPatchesInside(kScanSquare));
    }

    void versionOneCodeGivesThreePoints()
    {
        TestCardOptions o = colourful();
        o.qrVersion = 1;
        const TestCardRender card = TestCardRenderer::render(o);
        QVERIFY2(card.ok, qPrintable(card.error));
        const QRDecodeResult r = QRDecoder::decode(card.frame.copy(kQrSquare));
        QVERIFY(r.success);
        QCOMPARE(r.version, 1);
        QCOMPARE(r.points.size(), 3);
    }

    void refusedOptions_data()
    {
        QTest::addColumn<TestCardOptions>("options");
        TestCardOptions o;
        o.text = QString(60, QLatin1Char('x'));
        QTest::newRow("text too long for version 2") << o;
        o = TestCardOptions();
        o.text.clear();
        QTest::newRow("no text") << o;
        o = TestCardOptions();
        o.frameSize = QSize(0, 100);
        QTest::newRow("empty frame") << o;
        o = TestCardOptions();
        o.modulePixels = 0;
        QTest::newRow("no module size") << o;
        o = TestCardOptions();
        o.tiltDegrees = 85;
        o.modulePixels = 40;
        o.focalLength = 300;
        QTest::newRow("card reaching behind the camera") << o;
    }

    void refusedOptions()
    {
        QFETCH(TestCardOptions, options);
        const TestCardRender card = TestCardRenderer::render(options);
        QVERIFY(!card.ok);
        QVERIFY(!card.error.isEmpty());
        QVERIFY(card.frame.isNull());
    }

    void flatCardAndSensorOrientation()
    {
        TestCardOptions o = colourful();
        const QImage flat = TestCardRenderer::renderFlatCard(o, 8);
        QCOMPARE(flat.size(), QSize(498, 498)); // (56.25 + 2 x 3) x 8
        const QPointF p5 = (TestCardRenderer::modelPatchCentres()[5] + QPointF(3, 3)) * 8;
        QCOMPARE(pixelAt(flat, p5), o.patchColors[5].rgb());
        QVERIFY(QRDecoder::decode(flat).success);
        o.text = QString(60, QLatin1Char('x'));
        QVERIFY(TestCardRenderer::renderFlatCard(o, 8).isNull());

        const TestCardRender card = TestCardRenderer::render(colourful());
        const QImage sensor = TestCardRenderer::toSensorOrientation(card.frame);
        QCOMPARE(sensor.size(), QSize(1920, 1080));
        // Turning the sensor picture clockwise by 90 degrees gives the upright frame back.
        QCOMPARE(sensor.transformed(QTransform().rotate(90)), card.frame);
    }
};

QTEST_GUILESS_MAIN(TestTestCardRenderer)
#include "tst_testcardrenderer.moc"
