// The result screens with 10,000 stored detections of the user, offscreen:
//  1. the history screen pushed and painted with its first ten rows;
//  2. a load-more of ten older detections into it, painted;
//  3. the detail screen of a detection pushed and painted;
//  4. the trend screen of an item pushed and painted (eight detections read, the
//     chart drawn), and the chart's drawing alone;
// each with a target median under 16 ms (one frame); and
//  5. the history synchronisation of a 200-record reply (new cards) into that
//     database, from the request to the restored list, served by a scripted peer on
//     this machine; target median under 200 ms;
//  6. the synchronisation of a 10,000-record reply (about 13 MB of JSON, decoded on a
//     worker thread), and the longest time the main thread's event loop went without
//     turning meanwhile; target median gap under 100 ms.
// The load average is printed: the machine is shared.
//
//   bench_results [runs]     (default 30 runs per case)
#include "BenchTiming.h"
#include "app/AppScenes.h"
#include "flows/HistorySync.h"
#include "model/UserInfoModel.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "results/HistoryTableViewController.h"
#include "results/QWLineChart.h"
#include "results/ResultDetailsViewController.h"
#include "results/SingleIndexViewController.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr qint64 kUser = 7;
constexpr int kStored = 10000;

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                          : QStringLiteral("?");
}

// Pushes the screen, lets the window lay it out and paints it at once.
void showAndPaint(Window &window, NavigationController *nav, ViewController *screen)
{
    nav->pushViewController(screen, false);
    QCoreApplication::sendPostedEvents();
    window.repaint();
}

void popAll(NavigationController *nav)
{
    nav->popToRootViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void print(const char *what, const BenchTiming &t, double target)
{
    std::printf("%-44s median %8.3f ms  (min %7.3f, max %8.3f)  target < %g ms: %s\n", what, t.median, t.low, t.high,
                target, t.median < target ? "met" : "MISSED");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    UIAnimations::setEnabled(false);
    AppScenes::registerAll();

    TestHome home;
    home.installSeedDatabase();
    UserInfoModel::sharedInstance()->ID = kUser;
    if (!DetectionFixtures::fillDetections(kUser, kStored)) {
        std::fprintf(stderr, "cannot fill the database\n");
        return 1;
    }
    DetectionHistory::sharedInstance()->restore();
    std::printf("result screens, %d stored detections of the user, median of %d runs; load average %s\n", kStored, runs,
                qPrintable(loadAverage()));

    Window window;
    window.resize(375, 667);
    auto *nav = new NavigationController(new ViewController);
    window.setRootViewController(nav);
    window.show();
    QCoreApplication::processEvents();

    // 1. The history screen (nobody signed in: its synchronisation sends nothing).
    print("history shown with its first ten rows",
          BenchTiming::measure(runs,
                               [&] {
                                   showAndPaint(window, nav, new HistoryTableViewController);
                                   popAll(nav);
                               }),
          16);

    // 2. A load-more of ten, from the list of the ten newest.
    auto *history = new HistoryTableViewController;
    showAndPaint(window, nav, history);
    print("load more of ten, painted",
          BenchTiming::measure(
              runs, [] { DetectionHistory::sharedInstance()->restore(); },
              [&] {
                  history->loadMore();
                  window.repaint();
              }),
          16);
    popAll(nav);

    // 3. The detail screen of the newest detection (as the history opens it).
    const DetectResultModelPtr newest = KXDBManager::getLatestDetectResultForUser(kUser);
    print("detail screen shown",
          BenchTiming::measure(runs,
                               [&] {
                                   auto *detail = new ResultDetailsViewController;
                                   detail->setResultInfo(newest);
                                   showAndPaint(window, nav, detail);
                                   popAll(nav);
                               }),
          16);

    // 4. The trend screen of glucose, and the chart's drawing pass alone.
    print("trend screen shown (data and chart)",
          BenchTiming::measure(runs,
                               [&] {
                                   auto *trend = new SingleIndexViewController;
                                   trend->setDetectItemID(10);
                                   showAndPaint(window, nav, trend);
                                   popAll(nav);
                               }),
          16);
    auto *trend = new SingleIndexViewController;
    trend->setDetectItemID(10);
    showAndPaint(window, nav, trend);
    QImage canvas(trend->lineChart()->size() * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);
    print("one trend chart drawn",
          BenchTiming::measure(runs,
                               [&] {
                                   canvas.fill(Qt::white);
                                   trend->lineChart()->render(&canvas);
                               }),
          16);
    popAll(nav);

    // 5. The synchronisation of a 200-record reply, new cards every run.
    ScriptedHttpPeer peer;
    ServerConfig::setDetectServer(peer.baseUrl());
    UserInfoModel::sharedInstance()->token = QStringLiteral("bench");
    int serial = 0;
    bool allStored = true;
    const BenchTiming sync = BenchTiming::measure(
        runs,
        [&] {
            peer.enqueue(ScriptedHttpPeer::Reply::json(DetectionFixtures::historyReply(
                kUser, 200, QStringLiteral("A-SYNC-%1-").arg(serial++, 3, 10, QLatin1Char('0')))));
        },
        [&] {
            // Shared with the callback: a reply later than the wait finds it still there.
            auto taken = std::make_shared<std::optional<int>>();
            HistorySync::fetchHistoryItemsFromServer([taken](const HistorySync::Outcome &o) { *taken = o.taken; });
            ScriptedHttpPeer::waitUntil([taken] { return taken->has_value(); }, 10000);
            allStored &= *taken == 200;
        });
    print("sync of a 200-record reply", sync, 200);
    if (!allStored)
        std::printf("  (a run did not take all 200 records)\n");

    // 6. A 10,000-record reply: the whole sync, and how long the event loop stood still.
    const int longRuns = std::max(5, runs / 6);
    std::vector<double> gaps;
    const BenchTiming longSync = BenchTiming::measure(
        longRuns,
        [&] {
            peer.enqueue(ScriptedHttpPeer::Reply::json(DetectionFixtures::historyReply(
                kUser, 10000, QStringLiteral("A-LONG-%1-").arg(serial++, 3, 10, QLatin1Char('0')))));
        },
        [&] {
            EventLoopWatch watch;
            auto taken = std::make_shared<std::optional<int>>();
            HistorySync::fetchHistoryItemsFromServer([taken](const HistorySync::Outcome &o) { *taken = o.taken; });
            ScriptedHttpPeer::waitUntil([taken] { return taken->has_value(); }, 60000);
            allStored &= *taken == HistorySync::kMaxRecordsPerReply;
            gaps.push_back(double(watch.longestGapMs()));
        });
    print("sync of a 10,000-record reply", longSync, 5000);
    std::sort(gaps.begin(), gaps.end());
    std::printf("%-44s median %8.3f ms  (min %7.3f, max %8.3f)  target < 100 ms: %s\n",
                "  longest event-loop gap meanwhile", gaps[gaps.size() / 2], gaps.front(), gaps.back(),
                gaps[gaps.size() / 2] < 100 ? "met" : "MISSED");
    std::printf("stored detections of the user afterwards: %lld\n",
                qlonglong(DetectionFixtures::storedQRCodes(kUser).size()));
    return 0;
}
