// Memory of a user's whole journey (support/Journey.h: the application as the entry
// point starts it, offscreen, against the stand-in, driven by taps and typing): the
// resident memory at the end of the journey's eight steps, and after repeating steps
// 3 to 6 (a sign-in on the scan tab, a new card scanned, the results read, an article
// and its share sheet, the personal centre and sign-out) fifty times in the same
// process. Target: growth under 10 MB.
//
// The journey ends on the second phone, which has not used its camera yet: the first
// round's scan brings the camera's frame buffers (the preview's last frame and the
// picture camera's prepared frame, 1920 x 1080 each), which stay while the scan tab
// lives. The growth over the repetitions is therefore counted from the end of the
// first round; the growth from the journey's end is printed too.
//
//   bench_journey [rounds]     (default 50)
#include "support/Journey.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
double mb(qint64 kb)
{
    return double(kb) / 1024.0;
}

// The resident memory the process holds on to: what the allocator keeps free for
// later is handed back first, so that the figure counts memory in use.
qint64 residentKb()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return Journey::residentKb();
}

bool run(Journey &journey, const std::function<bool()> &step)
{
    if (step())
        return true;
    std::fprintf(stderr, "bench_journey: %s\n", qPrintable(journey.error()));
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 50;
    for (int i = 1; i < argc; ++i) {
        bool number = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&number);
        if (number && n > 0)
            rounds = n; // other arguments (of other benchmarks) are ignored
    }

    Journey journey;
    QElapsedTimer clock;
    clock.start();
    const std::function<bool()> steps[] = {
        [&] { return journey.prepare(); },
        [&] { return journey.firstLaunch(); },
        [&] { return journey.registerFromTheScanTab(); },
        [&] { return journey.scanACard(); },
        [&] { return journey.readTheResults(); },
        [&] { return journey.readAnArticle(); },
        [&] { return journey.personalCentreAndSignOut(); },
        [&] { return journey.restart(); },
        [&] { return journey.secondPhone(); },
    };
    for (const auto &step : steps) {
        if (!run(journey, step))
            return 1;
    }
    const qint64 atEnd = residentKb();
    std::printf("the journey (steps 1 to 8, %.1f s): resident memory at its end %.1f MB\n", clock.elapsed() / 1000.0,
                mb(atEnd));
    std::fflush(stdout);

    clock.restart();
    qint64 afterFirst = 0;
    for (int round = 1; round <= rounds; ++round) {
        if (!run(journey, [&] { return journey.signInAgain(); }) || !run(journey, [&] { return journey.scanACard(); })
            || !run(journey, [&] { return journey.readTheResults(); })
            || !run(journey, [&] { return journey.readAnArticle(); })
            || !run(journey, [&] { return journey.personalCentreAndSignOut(); })) {
            std::fprintf(stderr, "bench_journey: round %d of steps 3 to 6 failed\n", round);
            return 1;
        }
        if (round == 1) {
            afterFirst = residentKb();
            std::printf("  after the first round (the camera's first use on this phone): %.1f MB\n", mb(afterFirst));
            std::fflush(stdout);
        } else if (round % 10 == 0) {
            std::printf("  after %d rounds: %.1f MB\n", round, mb(residentKb()));
            std::fflush(stdout);
        }
    }
    const qint64 after = residentKb();
    const double growth = mb(after - afterFirst);
    std::printf("steps 3 to 6 repeated %d times (%.1f s): resident memory %.1f MB; growth from the journey's end "
                "%.1f MB, over the repetitions after the first %.1f MB; target < 10 MB: %s\n",
                rounds, clock.elapsed() / 1000.0, mb(after), mb(after - atEnd), growth,
                growth < 10.0 ? "met" : "MISSED");
    journey.quit();
    return 0;
}
