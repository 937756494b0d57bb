// Timing of the whole per-card road on a 1080 x 1920 camera frame, stage by stage,
// as the capture and the scan screen run it: turn the sensor frame upright (90
// degrees), cut the QR square, decode it, map the points into the scan square, cut
// the scan square, white-balance it, sample and match the twelve patches and store
// the detection. For comparison, the same decoder on the whole upright frame.
// Prints the median (and the spread) of many runs per stage.
//
//   bench_scan [runs]      (default 60 runs per stage)

#include "BenchTiming.h"
#include "detect/ResultScanHelper.h"
#include "detect/ScanPointModel.h"
#include "detect/ScanRoad.h"
#include "detect/ZXCapture.h"
#include "detect/analysis/Four2Twelve.h"
#include "detect/analysis/getResultId.h"
#include "model/UserInfoModel.h"
#include "platform/QRDecoder.h"
#include "store/KXDBManager.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"
#include "util/QWImageExtension.h"

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

void print(const char *stage, const BenchTiming &s, const char *note = "")
{
    std::printf("%-44s %9.3f ms   (min %8.3f, max %8.3f) %s\n", stage, s.median, s.low, s.high, note);
    std::fflush(stdout);
}

// The capture's upright turn: a plain pixel move, no interpolation.
QImage rotatedUpright(const QImage &sensorFrame)
{
    return ZXCapture::createRotatedImage(sensorFrame, 90.0f);
}

// Patch colours of a product-A card: a mix of normal and abnormal standards.
QList<QColor> cardColors()
{
    const QList<int> steps = {1, 0, 2, 0, 3, 0, 0, 1, 0, 2, 4, 0};
    QList<QColor> colors;
    for (int patch = 0; patch < 12; ++patch) {
        const QList<KXDetectItemStandardModel> standards =
            KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(1, patch));
        const KXDetectItemStandardModel &s = standards.at(qMin<qsizetype>(steps.at(patch), standards.size() - 1));
        colors.append(QColor(int(s.standardR), int(s.standardG), int(s.standardB)));
    }
    return colors;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 60;

    TestHome home;
    home.installSeedDatabase();
    UserInfoModel *user = UserInfoModel::sharedInstance();
    user->ID = 1;
    user->memberID = 2;
    user->birthday = QStringLiteral("1990-05-01");

    // A card under a cool light with a 20 degree tilt, sensor noise and JPEG, as a
    // phone would deliver it, turned back into the sensor's landscape orientation.
    TestCardOptions options;
    options.patchColors = cardColors();
    options.gainRed = 0.85 / 1.15;
    options.gainGreen = 1.0 / 1.15;
    options.tiltDegrees = 20;
    options.noiseSigma = 4;
    options.jpegQuality = 70;
    const TestCardRender render = TestCardRenderer::render(options);
    if (!render.ok) {
        std::fprintf(stderr, "cannot render the card: %s\n", qPrintable(render.error));
        return 1;
    }
    const QImage sensorFrame =
        TestCardRenderer::toSensorOrientation(render.frame).convertToFormat(QImage::Format_RGB32);
    const ScanRoad::Geometry g = ScanRoad::phoneGeometry();

    std::printf("bench_scan: %d runs per stage; sensor frame %d x %d, QR square %.1f x %.1f px, "
                "scan square %.1f x %.1f px\n\n",
                runs, sensorFrame.width(), sensorFrame.height(), g.qrScanRect().width(), g.qrScanRect().height(),
                g.scanRect().width(), g.scanRect().height());

    // Inputs of each stage, made once by the stage before.
    const QImage upright = rotatedUpright(sensorFrame);
    const QImage qrSquare = QWImageExtension::getSubImage(upright, g.qrScanRect());
    const QRDecodeResult decoded = QRDecoder::decode(qrSquare);
    if (!decoded.success || decoded.points.size() < 3) {
        std::fprintf(stderr, "the QR square does not decode: %s\n", qPrintable(decoded.error));
        return 1;
    }
    const KXQRPosition position = ScanRoad::getPointFromZXResult(g, decoded.points);
    const QImage scanSquare = g.getScannedImage(upright);

    const BenchTiming rotate = BenchTiming::measure(runs, [&] {
        volatile int w = rotatedUpright(sensorFrame).width();
        (void)w;
    });
    const BenchTiming cutQr = BenchTiming::measure(runs, [&] {
        volatile int w = QWImageExtension::getSubImage(upright, g.qrScanRect()).width();
        (void)w;
    });
    const BenchTiming decodeQr = BenchTiming::measure(runs, [&] { QRDecoder::decode(qrSquare); });
    const BenchTiming decodeFrame = BenchTiming::measure(runs, [&] { QRDecoder::decode(upright); });
    const BenchTiming mapPoints = BenchTiming::measure(runs, [&] {
        volatile double x = ScanRoad::getPointFromZXResult(g, decoded.points).topLeft().x;
        (void)x;
    });
    const BenchTiming cutScan = BenchTiming::measure(runs, [&] {
        volatile int w = g.getScannedImage(upright).width();
        (void)w;
    });
    const BenchTiming balance = BenchTiming::measure(runs, [&] {
        volatile int w = ResultScanHelper::whiteBalancedImage(scanSquare).width();
        (void)w;
    });

    // Sampling and matching alone: the balanced picture and the standards at hand.
    const QImage balanced = ResultScanHelper::whiteBalancedImage(scanSquare);
    const qint64 product = KXDBManager::getProductIDWithType(decoded.text.left(1));
    float reference[8] = {float(position.bottomLeft().x),  float(position.bottomLeft().y), float(position.topLeft().x),
                          float(position.topLeft().y),     float(position.topRight().x),   float(position.topRight().y),
                          float(position.bottomRight().x), float(position.bottomRight().y)};
    float centres[24];
    Four2Twelve::transform(reference, position.hasBottomRight() ? 4 : 3, centres);
    const QList<KXPoint> points = ScanPointModel(centres, product, decoded.text).points();
    std::vector<std::vector<StandardRecord>> standards;
    for (int patch = 0; patch < 12; ++patch) {
        std::vector<StandardRecord> records;
        for (const KXDetectItemStandardModel &s :
             KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(1, patch)))
            records.push_back({int32_t(s.ID), int32_t(s.standardR), int32_t(s.standardG), int32_t(s.standardB)});
        standards.push_back(records);
    }
    const BenchTiming match = BenchTiming::measure(runs, [&] {
        for (int i = 0; i < 12; ++i) {
            KXPoint p = points.at(i);
            p.setColor(QWImageExtension::colorAtPosition(balanced, p.position()));
            const std::array<int32_t, 3> rgb = p.rgbValuePointerFromColor();
            volatile int32_t k =
                getResultId::getResult(rgb.data(), standards[size_t(i)].data(), int32_t(standards[size_t(i)].size()));
            (void)k;
        }
    });

    // Sampling, matching and storing as the analysis does it (item and standards
    // read per patch, twelve value rows, scoring, the Detect row, history reload).
    const BenchTiming store = BenchTiming::measure(runs, [&] {
        ScanPointModel model(centres, product, decoded.text);
        model.setBackImage(balanced);
        if (!model.startAnalyze())
            std::fprintf(stderr, "analysis failed\n");
    });

    qint64 lastCode = -1;
    const BenchTiming analysis = BenchTiming::measure(runs, [&] {
        ResultScanHelper helper;
        lastCode = helper.analysisWithFullImage(scanSquare, decoded.text, position);
    });

    const BenchTiming road = BenchTiming::measure(runs, [&] {
        const QImage up = rotatedUpright(sensorFrame);
        const QImage qr = QWImageExtension::getSubImage(up, g.qrScanRect());
        const QRDecodeResult result = QRDecoder::decode(qr);
        if (!result.success || result.points.size() < 3) {
            std::fprintf(stderr, "no code\n");
            return;
        }
        const KXQRPosition pos = ScanRoad::getPointFromZXResult(g, result.points);
        const QImage scan = g.getScannedImage(up);
        ResultScanHelper helper;
        lastCode = helper.analysisWithFullImage(scan, result.text, pos);
    });

    print("rotate the sensor frame upright (90 deg)", rotate);
    print("cut the QR square", cutQr);
    print("decode the QR square", decodeQr);
    print("decode the whole upright frame", decodeFrame);
    std::printf("%-44s %9.1f %%  (target at most 25 %%)\n", "  QR square / whole frame",
                100.0 * decodeQr.median / decodeFrame.median);
    print("map the points into the scan square", mapPoints);
    print("cut the scan square", cutScan);
    print("white-balance the scan square", balance, "(target < 5 ms)");
    print("sample and match 12 patches (no database)", match);
    print("sample, match and store (database)", store);
    print("analysis (balance + match + store)", analysis);
    print("whole road, frame to stored detection", road, "(target < 60 ms)");
    std::printf("\nlast analysis code %lld; %lld detections stored\n", (long long)lastCode,
                (long long)ScanRoad::count(QStringLiteral("Detect")));
    return 0;
}
