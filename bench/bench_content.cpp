// The home page and the content lists:
//  1. the home page of a signed-in user shown from its caches (banner addresses, hot
//     news, pictures on disk, the stored detection) with the stand-in servers down:
//     from creating the page to its first painted frame; target median < 50 ms;
//  2. a list of 1,000 articles (a knowledge list after many pages) shown, then
//     scrolled from top to bottom a finger's flick at a time, each step painted:
//     target no frame over 16 ms;
//  3. the image loader's memory cache after loading 500 different pictures: its
//     bytes stay within the budget (ImageLoader::kDefaultMemoryBudget, 32 MiB),
//     with the process's resident memory before and after;
//  4. a summary cell given a 14 MB summary and one given a 1 KB summary: the time to
//     set its article and paint it, and to paint it again, side by side in the same
//     run; target the 14 MB one within twice the 1 KB one;
//  5. hostile article pages (nested tables, wide spans, many cells, deep lists and
//     emphasis) in a web view: from loading the page to its first painted frame;
//  6. a peer on a thread of its own sending a JSON reply, then a picture, in one chunk
//     declared larger than any memory as fast as loopback allows, for 10 s each,
//     while the main thread is busy 200 ms at a time (each reply cut off is asked
//     for again): the process's resident memory before and at most, and the longest
//     call that was to run the event loop for 20 ms; then for 10 s more with the main
//     thread only running its event loop: the longest gap between two firings of a
//     10 ms timer. A process that passes 2 GB is stopped there and says so;
//  7. the pages of a hostile content server (support/HostilePages.h) shown as the
//     user opens them, as an article and as an item explanation, each in a process
//     of its own under a 4 GB address space and a time limit (BENCH_PAGE_LIMIT
//     seconds, default 120): the longest the main thread did not answer from pushing
//     the screen to the page laid out to its end, beside the same for a page of
//     ordinary paragraphs of the same length; from pushing the screen to its text
//     painted, and to every picture settled and painted, with the process's peak
//     resident memory. BENCH_PAGES=text: only the pages whose name holds text.
// Offscreen.
//
//   bench_content [runs]     (default 21 showings of the home page)
//   bench_content flood      (section 6 only)
//   bench_content pages      (section 7 only)
#include "BenchTiming.h"
#include "app/AppScenes.h"
#include "home/MainPageTableViewController.h"
#include "home/MedicalKnowledgeTableViewController.h"
#include "home/SummaryTableViewCell.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/HttpClient.h"
#include "platform/ImageLoader.h"
#include "platform/Reachability.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/NobodyListens.h"
#include "support/Responsiveness.h"
#include "support/HostilePages.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"
#include "util/ServerConfig.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <memory>

namespace {

double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().split(' ').value(0))
                                          : QStringLiteral("?");
}

void closeAlerts()
{
    for (AlertView *a : AlertView::visibleAlerts())
        a->clickButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Shows a new home page as the root of the window and paints it once.
void showHome(Window &window)
{
    auto *home = new MainPageTableViewController;
    window.setRootViewController(new NavigationController(home));
    QApplication::processEvents();
    window.repaint();
}

int benchHome(int runs)
{
    // Fill every cache with the stand-in up: the home page of the signed-in demo
    // account once, until its pictures are on disk.
    {
        DetectionFixtures::SignedInStandin standin;
        if (!standin.errorString().isNull()) {
            std::printf("home page: the stand-in did not start (%s)\n", qPrintable(standin.errorString()));
            return 1;
        }
        UserInfoModel::sharedInstance()->saveOrUpdate();
        Window window;
        window.resize(375, 667);
        window.show();
        showHome(window);
        ScriptedHttpPeer::waitUntil(
            [] {
                return ImageLoader::sharedLoader()->downloadsStarted() >= 5
                       && !ImageLoader::sharedLoader()->downloadsRunning();
            },
            10000);
        ScriptedHttpPeer::waitUntil([] { return false; }, 500);
        window.setRootViewController(nullptr);
    } // the stand-in stops here
    const NobodyListens nobody;
    ServerConfig::setAccountServer(nobody.baseUrl());
    ServerConfig::setDetectServer(nobody.baseUrl());
    const int detections = int(KXDBManager::getLatestDetectResults(10, UserInfoModel::sharedInstance()->ID).size());
    const int news = int(KXDBManager::getInformationListWithTypeID(0).size());

    Window window;
    window.resize(375, 667);
    window.show();
    QApplication::processEvents();
    const BenchTiming t = BenchTiming::measure(runs, [&] {
        ImageLoader::sharedLoader()->clearMemory(); // a new run: pictures from disk
        showHome(window);
    });
    // The pages' failed requests come back (each banner failure with its alert).
    ScriptedHttpPeer::waitUntil([] { return false; }, 1000);
    closeAlerts();
    std::printf("home page from the caches, servers down (%d stored detections, %d cached articles): median %.2f ms "
                "over %d runs (min %.2f, max %.2f); target < 50 ms: %s\n",
                detections, news, t.median, runs, t.low, t.high, t.median < 50 ? "met" : "MISSED");
    window.setRootViewController(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return t.median < 50 ? 0 : 1;
}

int benchLongList()
{
    // Pictures of a few addresses, as the server's lists have, served once.
    ScriptedHttpPeer peer;
    peer.setDefaultReply(
        ScriptedHttpPeer::Reply::make(200, "image/png", TestPictures::png(Qt::darkCyan, QSize(240, 180))));
    QList<BriefInformationModel> articles;
    for (int i = 0; i < 1000; ++i) {
        BriefInformationModel m;
        m.ID = 5000 - i;
        m.title = QStringLiteral("第%1篇：尿常规检查的十二个项目分别代表什么").arg(i + 1);
        m.content = QStringLiteral("蛋白质、潜血、白细胞、亚硝酸盐、葡萄糖……一张卡片读懂每一项的意义与正常范围。");
        m.img_url = peer.url(QStringLiteral("/media/a%1.png").arg(i % 3));
        articles.append(m);
    }
    const NobodyListens nobody;
    ServerConfig::setDetectServer(nobody.baseUrl());
    Window window;
    window.resize(375, 667);
    auto *list = new MedicalKnowledgeTableViewController;
    list->setType(1);
    window.setRootViewController(new NavigationController(list));
    window.show();
    QApplication::processEvents();
    TableView *table = list->tableView();

    QElapsedTimer shown;
    shown.start();
    list->setMedicalKnowledgeData(articles);
    table->reloadData();
    QApplication::processEvents();
    window.repaint();
    const double showMs = double(shown.nsecsElapsed()) / 1e6;
    ScriptedHttpPeer::waitUntil([] { return !ImageLoader::sharedLoader()->downloadsRunning(); }, 5000);

    QScrollBar *bar = table->verticalScrollBar();
    constexpr int kStep = 90; // about three quarters of a row a frame
    // Each frame's time on the clock and the main thread's own processor time: on a
    // machine shared with other work the clock also counts waiting for a processor.
    QList<double> frames;
    QList<double> cpuFrames;
    for (int y = 0; y <= bar->maximum() + kStep; y += kStep) {
        QElapsedTimer frame;
        const double cpuStart = threadCpuMs();
        frame.start();
        bar->setValue(std::min(y, bar->maximum()));
        const double afterScroll = double(frame.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        const double afterEvents = double(frame.nsecsElapsed()) / 1e6;
        window.repaint();
        frames.append(double(frame.nsecsElapsed()) / 1e6);
        cpuFrames.append(threadCpuMs() - cpuStart);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE") && frames.last() > 16)
            std::printf("  slow frame at y=%d of %d: %.1f ms (processor %.1f ms; scroll %.1f, events %.1f)\n", y,
                        bar->maximum(), frames.last(), cpuFrames.last(), afterScroll, afterEvents - afterScroll);
    }
    std::sort(frames.begin(), frames.end());
    std::sort(cpuFrames.begin(), cpuFrames.end());
    const auto over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.0; });
    const auto cpuOver = std::count_if(cpuFrames.begin(), cpuFrames.end(), [](double ms) { return ms > 16.0; });
    // The machine's own noise: as many frames of plain busy work as long as the
    // median frame, timed the same way.
    const double medianMs = frames.value(frames.size() / 2);
    int noise = 0;
    double noiseWorst = 0;
    volatile double sink = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        QElapsedTimer frame;
        frame.start();
        while (double(frame.nsecsElapsed()) / 1e6 < medianMs)
            sink = sink + 1;
        const double ms = double(frame.nsecsElapsed()) / 1e6;
        noise += ms > 16.0 ? 1 : 0;
        noiseWorst = std::max(noiseWorst, ms);
    }
    std::printf("1,000 articles: shown in %.1f ms; scrolled end to end in %lld frames: clock median %.2f ms, 99th "
                "percentile %.2f ms, worst %.2f ms, %lld over 16 ms; main-thread processor time median %.2f ms, worst "
                "%.2f ms, %lld over 16 ms; target none over 16 ms: %s\n",
                showMs, qlonglong(frames.size()), medianMs, frames.value(frames.size() * 99 / 100),
                frames.value(frames.size() - 1), qlonglong(over), cpuFrames.value(cpuFrames.size() / 2),
                cpuFrames.value(cpuFrames.size() - 1), qlonglong(cpuOver), over == 0 ? "met" : "MISSED");
    std::printf("  this machine (load average %s): %lld frames of plain busy work of %.2f ms each: %d over 16 ms, "
                "worst %.2f ms\n",
                qPrintable(loadAverage()), qlonglong(frames.size()), medianMs, noise, noiseWorst);
    window.setRootViewController(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return over == 0 ? 0 : 1;
}

int benchImageMemory()
{
    ScriptedHttpPeer peer;
    peer.setDefaultReply(
        ScriptedHttpPeer::Reply::make(200, "image/png", TestPictures::png(Qt::darkRed, QSize(240, 180))));
    ImageLoader loader;
    const double before = residentMb();
    QObject context;
    int done = 0;
    int pictures = 0;
    constexpr int kPictures = 500;
    for (int i = 0; i < kPictures; ++i) {
        loader.fetchImage(&context, QUrl(peer.url(QStringLiteral("/p/%1.png").arg(i))),
                          [&](const QImage &image, const QUrl &) {
                              ++done;
                              pictures += image.isNull() ? 0 : 1;
                          });
        // A list's worth at a time, as scrolling asks for them.
        if (i % 10 == 9)
            ScriptedHttpPeer::waitUntil([&] { return done > i - 10; }, 10000);
    }
    ScriptedHttpPeer::waitUntil([&] { return done == kPictures; }, 30000);
    const double after = residentMb();
    const double decodedMb = kPictures * 240.0 * 180 * 4 / (1024 * 1024);
    const bool within = loader.memoryCost() <= loader.memoryBudget();
    std::printf(
        "image cache after %d different pictures (%d loaded, %.1f MB decoded in all): %.1f MB in memory in %d "
        "pictures, budget %.1f MB: %s; disk cache %.1f MB (limit %.0f MB); resident memory %.1f MB -> %.1f MB\n",
        kPictures, pictures, decodedMb, loader.memoryCost() / 1048576.0, loader.memoryCount(),
        loader.memoryBudget() / 1048576.0, within ? "within" : "OVER", loader.diskCacheSize() / 1048576.0,
        ImageLoader::kDefaultDiskBudget / 1048576.0, before, after);
    return within ? 0 : 1;
}

int benchSummaryCell(int runs)
{
    const auto summaryOf = [](qsizetype size) {
        QString text;
        while (text.size() < size)
            text += QStringLiteral("很长的摘要 averyveryverylongword 1234567890 ");
        return text.left(size);
    };
    struct Measured
    {
        BenchTiming set;
        BenchTiming paint;
    };
    const auto measure = [&](const QString &summary) {
        BriefInformationModel m;
        m.ID = 1;
        m.title = QStringLiteral("尿常规检查的十二个项目分别代表什么");
        m.content = summary;
        SummaryTableViewCell cell(QStringLiteral("bench"));
        cell.resize(375, 79);
        cell.show();
        QApplication::processEvents();
        Measured r;
        r.set = BenchTiming::measure(runs, [&] {
            cell.setCellModel(m);
            cell.repaint();
        });
        r.paint = BenchTiming::measure(runs, [&] { cell.repaint(); });
        return r;
    };
    // 14 MB of JSON text, as the largest reply carries it (about 11 million characters).
    const Measured small = measure(summaryOf(1024));
    const Measured huge = measure(summaryOf(11'200'000));
    const double setRatio = huge.set.median / std::max(small.set.median, 1e-3);
    const double paintRatio = huge.paint.median / std::max(small.paint.median, 1e-3);
    const bool met = setRatio < 2 && paintRatio < 2;
    std::printf("summary cell, 1 KB summary: set and painted median %.3f ms, painted again %.3f ms; 14 MB summary: "
                "%.3f ms, %.3f ms; ratio %.2f and %.2f over %d runs; target under 2: %s (load average %s)\n",
                small.set.median, small.paint.median, huge.set.median, huge.paint.median, setRatio, paintRatio, runs,
                met ? "met" : "MISSED", qPrintable(loadAverage()));
    return met ? 0 : 1;
}

int benchHostilePages()
{
    const auto repeated = [](const QString &part, int times) {
        QString s;
        for (int i = 0; i < times; ++i)
            s += part;
        return s;
    };
    QList<QPair<QString, QString>> pages;
    pages.append({QStringLiteral("22 nested tables"), repeated(QStringLiteral("<table><tr><td>x"), 22)
                                                          + repeated(QStringLiteral("</td></tr></table>"), 22)});
    pages.append({QStringLiteral("6000 nested tables"), repeated(QStringLiteral("<table><tr><td>x"), 6000)
                                                            + repeated(QStringLiteral("</td></tr></table>"), 6000)});
    pages.append({QStringLiteral("colspan 100000 x 1000 rows"),
                  QStringLiteral("<table>") + repeated(QStringLiteral("<tr><td colspan=\"100000\">x</td></tr>"), 1000)
                      + QStringLiteral("</table>")});
    pages.append({QStringLiteral("20000 cells"), QStringLiteral("<table><tr>")
                                                     + repeated(QStringLiteral("<td>x</td>"), 20000)
                                                     + QStringLiteral("</tr></table>")});
    for (const char *tag : {"ol", "ul", "b", "div"}) {
        const QString t = QString::fromLatin1(tag);
        const QString item = t == u"ol" || t == u"ul" ? QStringLiteral("<li>x") : QStringLiteral("x");
        pages.append({QStringLiteral("3000 nested %1").arg(t), repeated(QStringLiteral("<%1>%2").arg(t, item), 3000)
                                                                   + repeated(QStringLiteral("</%1>").arg(t), 3000)});
    }
    Window window;
    window.resize(375, 667);
    window.show();
    QApplication::processEvents();
    for (const auto &[name, html] : pages) {
        WebView view;
        view.resize(375, 600);
        view.show();
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        view.loadHTMLString(html);
        view.repaint();
        std::printf("hostile page %s (%lld characters): shown in %.1f ms\n", qPrintable(name), qlonglong(html.size()),
                    double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("  (load average %s)\n", qPrintable(loadAverage()));
    return 0;
}

double peakResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// A page of ordinary paragraphs of the given length.
HostilePages::Page plainPageOfLength(qsizetype length)
{
    HostilePages::Page page;
    page.name = QStringLiteral("a plain page of %1 characters").arg(length);
    const QString sentence = QStringLiteral("An ordinary sentence of an article about health, 一句普通的话。 ");
    QString html = QStringLiteral("<p>");
    while (html.size() < length - 4) {
        html += sentence;
        if (html.size() % 600 < sentence.size())
            html += QStringLiteral("</p><p>");
    }
    page.html = html.left(length - 4) + QStringLiteral("</p>");
    return page;
}

// In the child: shows one page (or, plain, an ordinary page of the same length) on
// one screen and says how long it took and the longest time the main thread did
// not answer meanwhile.
int showHostilePage(int index, int screen, bool plain)
{
    ScriptedHttpPeer peer;
    const QList<HostilePages::Page> pages = HostilePages::pages(peer.url(QStringLiteral("/m/")));
    const HostilePages::Page page = plain ? plainPageOfLength(pages.at(index).html.size()) : pages.at(index);
    const auto kind = HostilePages::Shown::Screen(screen);
    QElapsedTimer timer;
    timer.start();
    EventLoopWatch watch;
    HostilePages::Shown shown(kind, peer, page);
    ScriptedHttpPeer::waitUntil([&] { return shown.textShown(); }, 600'000);
    shown.screen()->window()->repaint();
    const double textMs = double(timer.nsecsElapsed()) / 1e6;
    // The layout finished (it goes on in steps after the first screenful).
    ScriptedHttpPeer::waitUntil(
        [&] {
            const QTextBlock last = shown.webView()->document()->lastBlock();
            return last.layout() && last.layout()->lineCount() > 0;
        },
        600'000);
    QCoreApplication::processEvents();
    const qint64 stallMs = watch.longestGapMs();
    WebView *view = shown.webView();
    int failed = 0;
    QObject::connect(view, &WebView::imageLoaded, view, [&failed](const QUrl &, bool ok) { failed += ok ? 0 : 1; });
    double picturesMs = 0;
    if (page.pictures > 0) {
        ScriptedHttpPeer::waitUntil(
            [&] {
                if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                    std::printf("%lld ms: %d pending, %d downloads\n", timer.elapsed(), view->pendingImageCount(),
                                ImageLoader::sharedLoader()->downloadsRunning());
                return view->pendingImageCount() == 0;
            },
            600'000);
        // The last batch of pictures shown.
        QElapsedTimer batch;
        batch.start();
        while (batch.elapsed() < 2 * WebView::kPictureBatchMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        shown.screen()->window()->repaint();
        picturesMs = double(timer.nsecsElapsed()) / 1e6 - 2 * WebView::kPictureBatchMs;
    }
    std::printf("%s | %s: longest stall %lld ms, text painted in %.0f ms",
                qPrintable(HostilePages::Shown::nameOf(kind)), qPrintable(page.name), stallMs, textMs);
    if (page.pictures > 0)
        std::printf(", pictures settled and painted in %.0f ms (%d held, %.1f MB; %d left out, %d failed; %d "
                    "layouts for %d batches)",
                    picturesMs, view->picturesHeld(), view->pictureBytes() / 1048576.0, view->picturesLeftOut(),
                    failed, view->pictureLayouts(), view->pictureBatches());
    std::printf("; document %d blocks, %.0f px high; peak resident %.0f MB\n", view->document()->blockCount(),
                view->document()->size().height(), peakResidentMb());
    return 0;
}

int benchPagesAsShown()
{
    const int limit = qEnvironmentVariableIntValue("BENCH_PAGE_LIMIT") > 0
                          ? qEnvironmentVariableIntValue("BENCH_PAGE_LIMIT")
                          : 120;
    // BENCH_PAGES: only the pages whose name contains it.
    const QString only = qEnvironmentVariable("BENCH_PAGES");
    const QList<HostilePages::Page> pages = HostilePages::pages(QStringLiteral("http://127.0.0.1/"));
    for (int screen : {int(HostilePages::Shown::Article), int(HostilePages::Shown::Explanation)}) {
        for (int run = 0; run < 2 * int(pages.size()); ++run) {
            // Each page, then a plain page of the same length.
            const int i = run / 2;
            const bool plain = run % 2;
            if (!only.isEmpty() && !pages.at(i).name.contains(only))
                continue;
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.setChildProcessModifier([] {
                const rlimit space {4ULL << 30, 4ULL << 30};
                setrlimit(RLIMIT_AS, &space);
            });
            QElapsedTimer timer;
            timer.start();
            child.start(QCoreApplication::applicationFilePath(),
                        {plain ? QStringLiteral("plain") : QStringLiteral("page"), QString::number(i),
                         QString::number(screen)});
            const bool ended = child.waitForFinished(limit * 1000);
            const QByteArray said = child.readAllStandardOutput().trimmed();
            if (ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 && !said.isEmpty()) {
                std::printf("%s\n", said.constData());
            } else {
                if (!ended) {
                    child.kill();
                    child.waitForFinished(20000);
                }
                std::printf("%s | %s%s: %s after %.0f s\n",
                            qPrintable(HostilePages::Shown::nameOf(HostilePages::Shown::Screen(screen))),
                            plain ? "a plain page as long as " : "", qPrintable(pages.at(i).name),
                            ended ? "ENDED (crashed or out of memory)" : "NOT SHOWN, stopped",
                            double(timer.elapsed()) / 1000);
            }
            std::fflush(stdout);
        }
    }
    std::printf("  (load average %s)\n", qPrintable(loadAverage()));
    return 0;
}

} // namespace

// Section 6. A watchdog thread samples the resident memory every 5 ms; past 2 GB it
// ends the process, so a network layer that piles up what the peer sends cannot take
// the machine with it.
int benchFloodMemory()
{
    std::atomic<bool> stop {false};
    std::atomic<qint64> peakMb {0};
    std::thread watchdog([&stop, &peakMb] {
        QElapsedTimer since;
        since.start();
        while (!stop) {
            const qint64 mb = Responsiveness::residentMegabytes();
            peakMb = qMax(peakMb.load(), mb);
            if (mb > 2048) {
                std::printf("flood: resident memory passed 2 GB (%lld MB) after %.1f s; stopped\n", qlonglong(mb),
                            since.elapsed() / 1000.0);
                std::fflush(stdout);
                std::_Exit(3);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto flood = [&peakMb](const char *name, const QByteArray &type,
                                 const std::function<void(const QUrl &, std::shared_ptr<bool>)> &ask) {
        ScriptedHttpPeerThread peer(ScriptedHttpPeer::Reply::flooding(
            ScriptedHttpPeer::Reply::endlessChunk(type, "4000000000000000", "\x01\x02\x03{\"id\":1},")));
        const qint64 before = Responsiveness::residentMegabytes();
        peakMb = before;
        QElapsedTimer clock;
        clock.start();
        int asked = 0;
        auto done = std::make_shared<bool>(true);
        const auto askAgain = [&] {
            if (*done) {
                done = std::make_shared<bool>(false);
                ask(QUrl(peer.url(QStringLiteral("/flood?n=%1").arg(++asked))), done);
            }
        };
        qint64 longestTurn = 0;
        while (clock.elapsed() < 10000) {
            askAgain();
            QThread::msleep(200);
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            longestTurn = qMax(longestTurn, turn.elapsed());
        }
        std::printf("flood of %s for 10 s: resident %lld MB before, %lld MB at most; %lld MB sent by the peer, %d "
                    "replies asked for; longest processEvents(20 ms) %lld ms\n",
                    name, qlonglong(before), qlonglong(peakMb.load()), qlonglong(peer.endlessBytesSent() >> 20),
                    asked, qlonglong(longestTurn));
        std::fflush(stdout);
        // Then the main thread only runs its event loop for 10 s, asking again as each
        // reply is cut off: the longest time between two firings of a 10 ms timer.
        const int askedBefore = asked;
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer tick;
        tick.setInterval(10);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = qMax(longestGap, sinceTick.restart());
            askAgain();
        });
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        sinceTick.start();
        tick.start();
        loop.exec();
        tick.stop();
        std::printf("flood of %s for 10 s, the main thread only running its event loop: longest gap of a 10 ms "
                    "timer %lld ms, %d replies asked for\n",
                    name, qlonglong(qMax(longestGap, sinceTick.elapsed())), asked - askedBefore);
        std::fflush(stdout);
        // What is still running ends with the peer.
    };
    flood("a JSON reply", "application/json", [](const QUrl &url, std::shared_ptr<bool> done) {
        auto *client = new HttpClient;
        client->setAcceptableContentTypes({QStringLiteral("application/json")});
        client->GET(
            url, {}, [done](const HttpResponse &) { *done = true; }, [done](const HttpError &) { *done = true; });
    });
    QObject context;
    flood("a picture", "image/png", [&context](const QUrl &url, std::shared_ptr<bool> done) {
        ImageLoader::sharedLoader()->fetchImage(&context, url, [done](const QImage &, const QUrl &) { *done = true; });
    });
    stop = true;
    watchdog.join();
    return 0;
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 21;
    bool floodOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "flood")
            floodOnly = true;
        bool number = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&number);
        if (number && n > 0)
            runs = n;
    }
    UIAnimations::setEnabled(false);
    AppScenes::registerAll();
    Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
    TestHome home;
    home.installSeedDatabase();
    if (floodOnly)
        return benchFloodMemory();
    const QStringList args = app.arguments();
    if (args.size() == 4 && (args.at(1) == u"page" || args.at(1) == u"plain"))
        return showHostilePage(args.at(2).toInt(), args.at(3).toInt(), args.at(1) == u"plain");
    if (args.contains(QStringLiteral("pages")))
        return benchPagesAsShown();
    int failed = 0;
    // The memory first, while the process is small.
    failed += benchImageMemory();
    failed += benchHome(runs);
    failed += benchLongList();
    failed += benchSummaryCell(runs);
    failed += benchHostilePages();
    failed += benchFloodMemory();
    failed += benchPagesAsShown();
    return failed ? 1 : 0;
}
