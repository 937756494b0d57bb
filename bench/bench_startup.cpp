// Start-up time of the application, from starting its process to the first
// painted frame of the tab bar controller, offscreen; and its peak memory after a
// second of idling. Each run is a new process (the first one also copies the seed
// database and is reported on its own).
//
//   bench_startup [runs]     (default 9)
#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
struct Run
{
    bool ok = false;
    double firstFrameMs = 0;
    double peakMb = 0;
    double rssMb = 0;
};

Run runOnce(const QString &app, const QProcessEnvironment &env)
{
    Run run;
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    p.start(app, {QStringLiteral("--startup-probe")});
    if (!p.waitForStarted(10000))
        return run;
    QByteArray out;
    while (p.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
        p.waitForReadyRead(50);
        out += p.readAllStandardOutput();
        if (run.firstFrameMs == 0 && out.contains("first-frame\n"))
            run.firstFrameMs = timer.nsecsElapsed() / 1e6;
    }
    p.waitForFinished(5000);
    out += p.readAllStandardOutput();
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("vmhwm-kb="))
            run.peakMb = line.mid(9).toDouble() / 1024.0;
        else if (line.startsWith("vmrss-kb="))
            run.rssMb = line.mid(9).toDouble() / 1024.0;
    }
    run.ok = run.firstFrameMs > 0 && run.peakMb > 0;
    return run;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication qapp(argc, argv);
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        bool number = false;
        const int n = QString::fromLocal8Bit(argv[i]).toInt(&number);
        if (number && n > 0)
            runs = n; // other arguments (of other benchmarks) are ignored
    }
    const QString app = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/kelvura"));
    if (!QFileInfo(app).isExecutable()) {
        std::fprintf(stderr, "bench_startup: %s is not built\n", qPrintable(app));
        return 1;
    }
    QTemporaryDir home;
    AppEnvironment::setHomePath(home.path());
    UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
    UserDefaults::synchronize();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("KELVURA_HOME"), home.path());

    const Run first = runOnce(app, env);
    if (!first.ok) {
        std::fprintf(stderr, "bench_startup: the application did not report its first frame\n");
        return 1;
    }
    std::printf("first launch (copies the seed database): %.1f ms to the first tab-bar frame\n", first.firstFrameMs);

    QList<double> times;
    QList<double> peaks;
    QList<double> rss;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(app, env);
        if (!r.ok) {
            std::fprintf(stderr, "bench_startup: run %d failed\n", i + 1);
            return 1;
        }
        times << r.firstFrameMs;
        peaks << r.peakMb;
        rss << r.rssMb;
    }
    const double t = median(times);
    const double m = median(peaks);
    std::printf(
        "start-up to the first tab-bar frame: median %.1f ms over %d runs (min %.1f, max %.1f); target < 300 ms: %s\n",
        t, runs, *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
        t < 300 ? "met" : "MISSED");
    std::printf("peak memory at idle (VmHWM): median %.1f MB (resident now %.1f MB); target < 100 MB: %s\n", m,
                median(rss), m < 100 ? "met" : "MISSED");
    return 0;
}
