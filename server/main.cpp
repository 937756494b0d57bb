// kelvura-standin: local stand-in of the account/content server and the
// customer/detection server, for tests and local runs.
//
//   kelvura-standin --data DIR [--account-port N] [--detect-port M] [--host 127.0.0.1]
//                   [--post-key KEY] [--sms-app-key KEY] [--test-hooks] [--max-connections N]
//                   [--daily-detections N] [--daily-records N] [--daily-bytes N]
//
// After listening it prints "account-port=N" and "detect-port=M" (one line each)
// to stdout. On first start it seeds DIR with the demo account (telephone
// "13800000000", password "kelvura123"; a local demo account, not one of any
// deployment) and the content of the home page, news and knowledge lists.

#include "AccountFlows.h"
#include "AccountServer.h"
#include "Checkpoints.h"
#include "DetectServer.h"
#include "SeedContent.h"
#include "SignInGuard.h"
#include "SmsService.h"
#include "StandinStore.h"
#include "Uploads.h"
#include "Workers.h"
#include "WriteGate.h"

#include "KelvuraConfig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostAddress>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include <csignal>

#include <sys/stat.h>

namespace {

bool parsePort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

// A positive whole number of an option, into *out; false when it is something else.
bool parseCount(const QString &text, qint64 *out)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 1)
        return false;
    *out = value;
    return true;
}

int fail(const QString &message)
{
    std::fprintf(stderr, "kelvura-standin: %s\n", qPrintable(message));
    return 1;
}

} // namespace

// The data folder holds password hashes, sessions and health data: only its owner
// reads it, also what earlier versions left readable.
void keepPrivate(const QString &dataDir)
{
    ::umask(077);
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile::setPermissions(dataDir, owner | QFileDevice::ExeOwner);
    const QStringList entries = QDir(dataDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : entries) {
        const QFileInfo entry(dataDir + QLatin1Char('/') + name);
        if (!entry.isSymLink())
            QFile::setPermissions(entry.filePath(), entry.isDir() ? owner | QFileDevice::ExeOwner : owner);
    }
}

int main(int argc, char *argv[])
{
    ::umask(077);
    // A file grown past the limit of file sizes fails its write (the write is refused
    // like any on a full disk) instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    // Pictures are drawn with QPainter; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kelvura-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in of the account/content and customer/detection servers, on 127.0.0.1.\n"
                       "Prints \"account-port=N\" and \"detect-port=M\" once listening (port 0 picks a free port).\n"
                       "A fresh data folder is seeded with the demo account: telephone %1, password %2.")
            .arg(QString::fromLatin1(SeedContent::kDemoPhone), QString::fromLatin1(SeedContent::kDemoPassword)));
    parser.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of the server's state."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption accountOption(QStringLiteral("account-port"),
                                           QStringLiteral("Port of the account/content server (default 8090)."),
                                           QStringLiteral("N"), QStringLiteral("8090"));
    const QCommandLineOption detectOption(QStringLiteral("detect-port"),
                                          QStringLiteral("Port of the customer/detection server (default 9001)."),
                                          QStringLiteral("M"), QStringLiteral("9001"));
    const QCommandLineOption hostOption(QStringLiteral("host"),
                                        QStringLiteral("Loopback address to listen on (default 127.0.0.1)."),
                                        QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption keyOption(
        QStringLiteral("post-key"),
        QStringLiteral("Request key expected as \"PostKey\" (default: the compiled-in key)."), QStringLiteral("KEY"));
    const QCommandLineOption smsKeyOption(
        QStringLiteral("sms-app-key"),
        QStringLiteral("Application key of the SMS service (default: the compiled-in key)."), QStringLiteral("KEY"));
    const QCommandLineOption hooksOption(
        QStringLiteral("test-hooks"),
        QStringLiteral("Serve GET /sms/lastCode, /test/advanceClock and /test/counters for tests."));
    const QCommandLineOption connectionsOption(
        QStringLiteral("max-connections"),
        QStringLiteral("Open connections per port (default: as many as the limit of open files allows)."),
        QStringLiteral("N"));
    const DailyWriteBudget defaultBudget;
    const QCommandLineOption detectionsOption(
        QStringLiteral("daily-detections"),
        QStringLiteral("Detections one account may upload in a day (default %1).").arg(defaultBudget.detections),
        QStringLiteral("N"), QString::number(defaultBudget.detections));
    const QCommandLineOption recordsOption(
        QStringLiteral("daily-records"),
        QStringLiteral("Records one account may add in a day (default %1).").arg(defaultBudget.records),
        QStringLiteral("N"), QString::number(defaultBudget.records));
    const QCommandLineOption bytesOption(
        QStringLiteral("daily-bytes"),
        QStringLiteral("Bytes of detections and records one account may add in a day (default %1).")
            .arg(defaultBudget.bytes),
        QStringLiteral("N"), QString::number(defaultBudget.bytes));
    parser.addOptions({dataOption, accountOption, detectOption, hostOption, keyOption, smsKeyOption, hooksOption,
                       connectionsOption, detectionsOption, recordsOption, bytesOption});
    parser.process(app);

    if (!parser.isSet(dataOption))
        return fail(QStringLiteral("--data DIR is required (see --help)"));
    quint16 accountPort = 0, detectPort = 0;
    if (!parsePort(parser.value(accountOption), &accountPort) || !parsePort(parser.value(detectOption), &detectPort))
        return fail(QStringLiteral("ports must be numbers from 0 to 65535"));
    const QHostAddress host(parser.value(hostOption));
    if (host.isNull() || !host.isLoopback())
        return fail(QStringLiteral("--host must be a loopback address"));

    DailyWriteBudget budget;
    if (!parseCount(parser.value(detectionsOption), &budget.detections)
        || !parseCount(parser.value(recordsOption), &budget.records)
        || !parseCount(parser.value(bytesOption), &budget.bytes))
        return fail(QStringLiteral("--daily-detections, --daily-records and --daily-bytes must be positive numbers"));

    const QString dataDir = QDir(parser.value(dataOption)).absolutePath();
    StandinContext context;
    context.mediaDir = dataDir + QStringLiteral("/media");
    context.faceDir = dataDir + QStringLiteral("/FacePic");
    context.postKey = parser.isSet(keyOption) ? parser.value(keyOption) : QStringLiteral(KELVURA_POST_KEY);
    if (!QDir().mkpath(dataDir) || !QDir().mkpath(context.mediaDir) || !QDir().mkpath(context.faceDir))
        return fail(QStringLiteral("cannot create the data folder %1").arg(dataDir));
    keepPrivate(dataDir);

    StandinStore store;
    store.setDailyBudget(budget);
    if (!store.open(dataDir + QStringLiteral("/standin.sqlite")))
        return fail(QStringLiteral("cannot open the state database in %1").arg(dataDir));
    if (store.isEmpty()) {
        if (!SeedContent::seed(store, context.mediaDir))
            return fail(QStringLiteral("seeding the data folder failed"));
        qInfo().noquote() << "Seeded" << dataDir << "with the demo account" << SeedContent::kDemoPhone;
    } else if (!SeedContent::ensurePictures(context.mediaDir)) {
        return fail(QStringLiteral("cannot draw the pictures in %1").arg(context.mediaDir));
    }

    SmsService sms(parser.isSet(smsKeyOption) ? parser.value(smsKeyOption) : QStringLiteral(KELVURA_SMS_APP_KEY),
                   parser.isSet(hooksOption));
    Checkpoints checkpoints(dataDir + QStringLiteral("/standin.sqlite"));
    // Writes wait for the write lock off the event loop (WriteGate); the event loop's
    // own connection waits only a moment, for a lock that was free just before.
    WriteGate writes(store.database(), dataDir + QStringLiteral("/standin.sqlite"));
    store.database().setBusyTimeout(250);
    // A thread for password hashing and pictures on each processor (they run below
    // the event loop's priority): the event loop stays free.
    const int workerThreads = qMax(2, QThread::idealThreadCount());
    Workers workers(workerThreads, 32 * workerThreads);
    SignInGuard signIns;
    AccountFlows accounts(store, sms, workers, signIns, writes);
    Uploads uploads(store, workers, context.faceDir);
    context.store = &store;
    context.sms = &sms;
    context.accounts = &accounts;
    context.uploads = &uploads;
    context.writes = &writes;

    AccountServer account(context);
    DetectServer detect(context);
    ConnectionLimits limits;
    limits.maxConnections = connectionCapFor(2);
    if (parser.isSet(connectionsOption)) {
        bool ok = false;
        const int wanted = parser.value(connectionsOption).toInt(&ok);
        if (!ok || wanted < 1)
            return fail(QStringLiteral("--max-connections must be a positive number"));
        limits.maxConnections = qMin(wanted, limits.maxConnections);
    }
    // One client may hold a quarter of a port's connections, as it may a quarter of the
    // bodies in flight: one flood of slow connections leaves room for everyone else.
    limits.maxClientConnections = qMax(1, limits.maxConnections / 4);
    const quint16 realAccountPort = account.start(host, accountPort, limits);
    if (realAccountPort == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(host.toString()).arg(accountPort));
    const quint16 realDetectPort = detect.start(host, detectPort, limits);
    if (realDetectPort == 0)
        return fail(QStringLiteral("cannot listen on %1:%2").arg(host.toString()).arg(detectPort));

    // What tests read of the servers: the longest the event loop was away since the
    // last look (a timer meant to fire every 20 ms), and the most bytes one client
    // held at once on each port.
    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    QTimer ticks;
    if (parser.isSet(hooksOption)) {
        sinceTick.start();
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longestGapMs = qMax(longestGapMs, sinceTick.restart());
        });
        ticks.start(20);
        account.route(QStringLiteral("/test/counters"), "GET", [&](const Request &) {
            const qint64 gap = qMax(longestGapMs, sinceTick.elapsed());
            longestGapMs = 0;
            const HttpEngine::Peaks a = account.enginePeaks();
            const HttpEngine::Peaks d = detect.enginePeaks();
            return Reply::json(QJsonObject {{QStringLiteral("loopGapMs"), gap},
                                            {QStringLiteral("accountClientBodies"), a.clientBodies},
                                            {QStringLiteral("accountClientReplies"), a.clientReplies},
                                            {QStringLiteral("detectClientBodies"), d.clientBodies},
                                            {QStringLiteral("detectClientReplies"), d.clientReplies},
                                            {QStringLiteral("loopLockWaits"), store.database().lockWaits()},
                                            {QStringLiteral("workerThreads"), workerThreads}});
        });
    }

    uploads.setServerBases({account.baseAddress(), detect.baseAddress()});
    uploads.queueOrphans();
    uploads.sweep();
    QTimer sweeps;
    QObject::connect(&sweeps, &QTimer::timeout, [&uploads] { uploads.sweep(); });
    sweeps.start(10 * 60 * 1000);

    std::printf("account-port=%u\ndetect-port=%u\n", unsigned(realAccountPort), unsigned(realDetectPort));
    std::fflush(stdout);
    return app.exec();
}
