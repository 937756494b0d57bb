// Start-up time of the application, from starting its process to the first
// painted frame of the tab bar controller, offscreen; and its peak memory after a
// second of idling. Each run is a new process (the first one also copies the seed
// database and is reported on its own).
//
// Three homes: a fresh one (nobody signed in, nothing stored), and two full ones:
// the demo account of the stand-in signed in with 10,000 and with 100,000 stored
// detections and a full news cache (every list's ten articles), the stand-in
// answering the home page's requests. Start-up must not grow with the stored rows.
//
//   bench_startup [runs]     (default 9)
#include "model/BriefInformationList.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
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

// Every news list of the cache full: its ten articles with pictures on the stand-in.
void fillNewsCache(const QString &pictureBase)
{
    constexpr int kTypes = 5;
    constexpr int kPerType = 10;
    for (int type = 0; type < kTypes; ++type) {
        BriefInformationList list;
        for (int i = 0; i < kPerType; ++i) {
            BriefInformationModel article;
            article.ID = type * 100 + i + 1;
            article.title = QStringLiteral("缓存的文章 %1").arg(article.ID);
            article.content = QStringLiteral("一段摘要，说明这篇文章讲的是什么。");
            article.publish_date = QStringLiteral("2024-07-21");
            article.img_url = QStringLiteral("%1/media/article_%2_%3.png").arg(pictureBase).arg(type % 3).arg(i % 3);
            list.newsList.append(article);
        }
        KXDBManager::updateInformationListWithList(list, type);
    }
}

struct Series
{
    bool ok = false;
    double first = 0; // the first run's time
    QList<double> times, peaks, rss;
};

Series runSeries(const QString &app, const QProcessEnvironment &env, int runs)
{
    Series series;
    const Run first = runOnce(app, env);
    if (!first.ok)
        return series;
    series.first = first.firstFrameMs;
    for (int i = 0; i < runs; ++i) {
        const Run r = runOnce(app, env);
        if (!r.ok)
            return series;
        series.times << r.firstFrameMs;
        series.peaks << r.peakMb;
        series.rss << r.rssMb;
    }
    series.ok = true;
    return series;
}

void report(const char *home, const Series &s)
{
    const double t = median(s.times);
    const double m = median(s.peaks);
    std::printf("%s: start-up to the first tab-bar frame: median %.1f ms over %lld runs (min %.1f, max %.1f); "
                "target < 300 ms: %s\n",
                home, t, qlonglong(s.times.size()), *std::min_element(s.times.begin(), s.times.end()),
                *std::max_element(s.times.begin(), s.times.end()), t < 300 ? "met" : "MISSED");
    std::printf("%s: peak memory at idle (VmHWM): median %.1f MB (resident now %.1f MB); target < 100 MB: %s\n", home,
                m, median(s.rss), m < 100 ? "met" : "MISSED");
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // A fresh home: the first launch copies the seed database.
    Series fresh;
    {
        TestHome home;
        UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        UserDefaults::synchronize();
        env.insert(QStringLiteral("KELVURA_HOME"), home.path());
        fresh = runSeries(app, env, runs);
    }
    if (!fresh.ok) {
        std::fprintf(stderr, "bench_startup: the application did not report its first frame\n");
        return 1;
    }
    std::printf("first launch (copies the seed database): %.1f ms to the first tab-bar frame\n", fresh.first);
    report("fresh home", fresh);

    // Full homes: signed in, 10,000 and then 100,000 stored detections, a full news
    // cache: start-up must not grow with the stored rows.
    StandinServer server;
    if (!server.isRunning()) {
        std::fprintf(stderr, "bench_startup: the stand-in did not start: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    ServerConfig::setAccountServer(server.accountBase());
    ServerConfig::setDetectServer(server.detectBase());
    for (const int detections : {10000, 100000}) {
        TestHome home;
        home.installSeedDatabase();
        UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        UserDefaults::synchronize();
        QString error;
        if (!DetectionFixtures::signInDemo(&error) || !UserInfoModel::sharedInstance()->saveOrUpdate()) {
            std::fprintf(stderr, "bench_startup: the demo account did not sign in: %s\n", qPrintable(error));
            return 1;
        }
        if (!DetectionFixtures::fillDetections(UserInfoModel::sharedInstance()->ID, detections)) {
            std::fprintf(stderr, "bench_startup: cannot fill the database\n");
            return 1;
        }
        fillNewsCache(server.detectBase());
        env.insert(QStringLiteral("KELVURA_HOME"), home.path());
        env.insert(QStringLiteral("KELVURA_ACCOUNT_SERVER"), server.accountBase());
        env.insert(QStringLiteral("KELVURA_DETECT_SERVER"), server.detectBase());
        const Series full = runSeries(app, env, runs);
        if (!full.ok) {
            std::fprintf(stderr, "bench_startup: the application did not report its first frame in the full home\n");
            return 1;
        }
        report(qPrintable(QStringLiteral("%L1 detections, full news cache, signed in").arg(detections)), full);
    }
    return 0;
}
