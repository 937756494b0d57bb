// The capture's frame queue under load, on 1920 x 1080 sensor frames:
//  - the cost of one frame on the capture thread (turn upright, cut the QR square,
//    decode), with and without a card in it; at 30 frames a second that cost must
//    leave more than 80 % of a core free (median under 5 ms);
//  - frames handled and dropped when a camera delivers 30 and 60 frames a second;
//  - resident memory after 100 and after 10,000 frames (no growth: within 5 MB);
//  - the scan screen's road from the frame that first shows a card to the stored
//    detection and the opened detail screen, the 0.5 s wait left out (under 60 ms).
//
//   bench_capture [frames]      (default 10000 frames for the memory run)

#include "BenchTiming.h"
#include "detect/ScanGeometry.h"
#include "detect/ZXCapture.h"
#include "detect/ui/ScanViewController.h"
#include "model/UserInfoModel.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDataOutput.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/Window.h"
#include "results/ResultDetailsViewController.h"
#include "store/KXDBManager.h"
#include "support/ScriptedCamera.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

class CountingDelegate : public QObject, public ZXCaptureDelegate
{
public:
    int results = 0;
    void captureResult(ZXCapture *, const ZXResultPtr &) override { ++results; }
};

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Pushes frames at a steady rate for a while; answers handled and dropped frames.
// Hands each result to the bench, which runs the screen's analysis at once.
class Relay : public QObject, public ZXCaptureDelegate
{
public:
    ZXResultPtr result;
    QElapsedTimer arrived;
    void captureResult(ZXCapture *, const ZXResultPtr &r) override
    {
        result = r;
        arrived.start();
    }
};

// From pushing a card frame to the stored detection with the detail screen pushed.
void screenRoad(ScriptedCamera &camera, const QImage &sensorFrame, int runs)
{
    UIAnimations::setEnabled(false);
    TestHome home;
    home.installSeedDatabase();
    UserInfoModel *user = UserInfoModel::sharedInstance();
    user->ID = 1;
    user->memberID = 2;
    // Not signed in: the detail screen sends nothing to a server that is not there.
    user->gender = 2;
    user->birthday = QStringLiteral("1990-05-01");
    if (!StoryboardRegistry::contains(QStringLiteral("Others"), ResultDetailsViewController::storyboardID()))
        StoryboardRegistry::registerScene(QStringLiteral("Others"), ResultDetailsViewController::storyboardID(),
                                          [] { return new ResultDetailsViewController; });

    Window window;
    window.resize(375, 667);
    auto *scan = new ScanViewController;
    auto *nav = new NavigationController(scan);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    QCoreApplication::processEvents();

    std::vector<double> decodeMs, analysisMs, totalMs;
    Relay relay;
    for (int i = 0; i < runs; ++i) {
        // A card is read once: each run holds up a card the phone has not stored.
        KXDBManager::clearCache();
        scan->capture()->setDelegate(&relay);
        scan->capture()->start();
        relay.result.reset();
        QElapsedTimer clock;
        clock.start();
        camera.push(sensorFrame);
        while (!relay.result && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (!relay.result) {
            std::fprintf(stderr, "the card was not read\n");
            return;
        }
        const double decoded = double(clock.nsecsElapsed()) / 1e6;
        scan->captureResult(scan->capture(), relay.result); // the screen stops and starts its wait
        QElapsedTimer analysis;
        analysis.start();
        scan->QRInformationGot(relay.result); // what the wait's end runs
        const double analysed = double(analysis.nsecsElapsed()) / 1e6;
        decodeMs.push_back(decoded);
        analysisMs.push_back(analysed);
        totalMs.push_back(decoded + analysed);
        if (nav->viewControllers().size() != 2)
            std::fprintf(stderr, "run %d: the detail screen did not open\n", i);
        nav->popToRootViewController(false);
        QCoreApplication::processEvents();
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("\nscan screen, %d cards: frame to result on the main thread %.1f ms, analysis, storing and "
                "the detail screen %.1f ms\n",
                runs, median(decodeMs), median(analysisMs));
    std::printf("%-44s %9.1f ms   (max %.1f)  (target < 60 ms)\n", "frame to stored detection, wait left out",
                median(totalMs), *std::max_element(totalMs.begin(), totalMs.end()));
}

std::pair<quint64, quint64> play(ScriptedCamera &camera, ZXCapture &capture, const QImage &frame, int fps, int ms)
{
    const quint64 handled0 = capture.output()->framesHandled();
    const quint64 dropped0 = capture.output()->framesDropped();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1000 / fps);
    QObject::connect(&timer, &QTimer::timeout, [&] { camera.push(frame); });
    QElapsedTimer clock;
    clock.start();
    timer.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    timer.stop();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    return {capture.output()->framesHandled() - handled0, capture.output()->framesDropped() - dropped0};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int frames = argc > 1 ? std::max(200, atoi(argv[1])) : 10000;

    ScriptedCamera camera;
    const TestCardRender card = TestCardRenderer::render(TestCardOptions());
    if (!card.ok) {
        std::fprintf(stderr, "cannot render the card: %s\n", qPrintable(card.error));
        return 1;
    }
    const QImage withCard = TestCardRenderer::toSensorOrientation(card.frame).convertToFormat(QImage::Format_RGB32);
    QImage empty(withCard.size(), QImage::Format_RGB32);
    empty.fill(QColor(70, 62, 55));

    CountingDelegate delegate;
    ZXCapture capture;
    capture.setCamera(capture.back());
    const ScanGeometry g(QSizeF(320, 568), ScanGeometry::uprightFrameSizeForPreset(capture.sessionPreset()));
    capture.setRotation(90);
    capture.setScanRect(g.qrScanRect());
    capture.setDelegate(&delegate);
    capture.start();

    std::printf("bench_capture: sensor frame %d x %d, preset %s, QR square %.1f x %.1f px\n\n", withCard.width(),
                withCard.height(), qPrintable(capture.sessionPreset()), g.qrScanRect().width(),
                g.qrScanRect().height());

    // 1. One frame's work on the capture thread (timed here on the calling thread).
    const auto oneFrame = [&](const QImage &frame) {
        return BenchTiming::measure(200, [&] {
            capture.captureOutput(frame);
            QCoreApplication::processEvents(); // hand the result over, as the main loop does
        });
    };
    const BenchTiming coded = oneFrame(withCard);
    const BenchTiming blank = oneFrame(empty);
    std::printf("%-44s %9.3f ms   (min %8.3f, max %8.3f)  (target median < 5 ms)\n",
                "frame with a card (turn, cut, decode)", coded.median, coded.low, coded.high);
    std::printf("%-44s %9.3f ms   (min %8.3f, max %8.3f)\n", "frame without a code", blank.median, blank.low,
                blank.high);
    std::printf("%-44s %9.1f %%  (target > 80 %%)\n", "core left free at 30 frames/s (card frames)",
                100.0 - 30.0 * coded.median / 10.0);

    // 2. A camera at 30 and at 60 frames a second, for 3 s each.
    for (int fps : {30, 60}) {
        const auto [handled, dropped] = play(camera, capture, withCard, fps, 3000);
        std::printf("%2d frames/s for 3 s: %5llu handled, %5llu dropped\n", fps, (unsigned long long)handled,
                    (unsigned long long)dropped);
    }

    // 3. Memory: every frame handled (none dropped), half of them with a card.
    long after100 = 0;
    quint64 target = capture.output()->framesHandled();
    for (int i = 1; i <= frames; ++i) {
        camera.push(i % 2 ? withCard : empty);
        ++target;
        while (capture.output()->framesHandled() < target) {
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        QCoreApplication::processEvents();
        if (i == 100)
            after100 = residentKiB();
    }
    QThread::msleep(20);
    QCoreApplication::processEvents();
    const long afterAll = residentKiB();
    std::printf(
        "\nresident memory after 100 frames: %ld KiB, after %d: %ld KiB, growth %+.1f MB (target within 5 MB)\n",
        after100, frames, afterAll, (afterAll - after100) / 1024.0);
    std::printf("results delivered: %d\n", delegate.results);

    // 4. The screen's road.
    capture.stop();
    TestCardOptions options;
    options.modulePixels = 11; // patches inside the scan square of a 375-point view
    const TestCardRender screenCard = TestCardRenderer::render(options);
    screenRoad(camera, TestCardRenderer::toSensorOrientation(screenCard.frame), 30);
    return 0;
}
