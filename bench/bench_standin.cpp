// The stand-in servers under a heavy family or clinic: 50 clients on 127.0.0.1, each on
// one kept-alive connection, for 30 s against a state of 100,000 detections. Each client
// signs in (10 % of its requests), uploads a detection, reads its history or reads the
// news list (30 % each), then waits 100 to 300 ms. Prints the latency of each kind
// (p50, p99, largest) as the clients saw it and as the server took it (from its log),
// the size of the state's write-ahead log during the load (largest, every 50 ms; it
// must stay under 64 MB), the server's memory before and after the load; then kills the
// server (kill -9) at once, starts it again on the same state, prints how long that
// took, and the uploads sent, acknowledged and then found stored. Between the load and
// the kill, a soak: every client uploads detections back to back, each as soon as the
// one before is answered, the write-ahead log's worst case. The numbers depend on what
// else the machine runs: the load average is worth noting next to them.
//
//   bench_standin [seconds] [clients] [soak seconds]
//                 (defaults 30, 50 and 20; at most 600 s, 200 clients, 600 s)
//
// Bounds: every client stops after the time or 10,000 requests, whichever comes first;
// a request without a reply within 10 s counts as lost.

#include "platform/SqliteDatabase.h"
#include "support/StandinServer.h"

#include "KelvuraConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDetections = 100000;
constexpr int kMaxRequestsPerClient = 10000;
constexpr int kReplyTimeoutMs = 10000;
constexpr qint64 kLogBound = 64 * 1024 * 1024;
const QString kPostKey = QStringLiteral(KELVURA_POST_KEY);
const QString kSmsKey = QStringLiteral(KELVURA_SMS_APP_KEY);
const QString kPassword = QStringLiteral("bench1234");

enum Kind { SignIn, Upload, History, News, KindCount };
const char *const kKindNames[KindCount] = {"sign-in", "upload", "history", "news"};

qint64 residentKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

QByteArray query(const QList<QPair<QString, QString>> &params)
{
    QByteArray out;
    for (const auto &[key, value] : params)
        out += (out.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
    return out;
}

QString valueJson(int i)
{
    return QStringLiteral("{\"id\":0,\"standard_id\":%1,\"value_r\":%2,\"value_g\":150,\"value_b\":%3,\"spot\":0}")
        .arg(i * 10 + 2)
        .arg(100 + i)
        .arg(200 - i);
}

// Registers `count` accounts through the SMS code (the stand-in's test hook tells the
// code); their telephone numbers and ids. One client gets 20 codes an hour: the
// stand-in's clock moves on a day after every 20.
QList<QPair<QString, qint64>> registerAccounts(const StandinServer &server, int count)
{
    QList<QPair<QString, qint64>> accounts;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && i % 20 == 0 && !server.advanceClock(24 * 3600))
            break;
        const QString phone = QStringLiteral("1370000%1").arg(i, 4, 10, QLatin1Char('0'));
        const QJsonObject reply = StandinServer::postForm(server.accountBase() + QStringLiteral("/index/UserReg"),
                                                          {{QStringLiteral("phone"), phone},
                                                           {QStringLiteral("password"), kPassword},
                                                           {QStringLiteral("PostKey"), kPostKey}},
                                                          server.proveNumber(phone, kSmsKey))
                                      .json();
        const qint64 id = reply.value(QStringLiteral("return_info")).toObject().value(QStringLiteral("id")).toInteger();
        if (id > 0)
            accounts.append({phone, id});
    }
    return accounts;
}

// Fills the state file up to kDetections detections, spread over the accounts, in one
// transaction (the server is stopped meanwhile).
bool fillDetections(const QString &path, const QList<QPair<QString, qint64>> &accounts)
{
    SqliteDatabase db(path, SqliteDatabase::ReadWrite);
    if (!db.isOpen())
        return false;
    if (!db.begin())
        return false;
    SqliteStatement detect = db.prepare(QStringLiteral(
        "INSERT INTO Detection(account_id, user_id, home_id, score, qualified, product_id, detect_age_month,"
        " detect_date, qrcode, detail, received) VALUES (?1, ?1, 1, 80, 0, 1, 400, ?2, ?3, 'PellundDetail', ?2)"));
    SqliteStatement value = db.prepare(
        QStringLiteral("INSERT INTO DetectValue(detection_id, position, standard_id, value_r, value_g, value_b, spot)"
                       " VALUES (?, ?, ?, ?, 150, ?, 0)"));
    const QDateTime start(QDate(2020, 1, 1), QTime(8, 0));
    for (int n = 0; n < kDetections; ++n) {
        const qint64 account = accounts.at(n % accounts.size()).second;
        detect.reset();
        detect.bind(1, account);
        detect.bind(2, start.addSecs(qint64(n) * 600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        detect.bind(3, QStringLiteral("FILL%1XXXXXXXXXXXX").arg(n));
        if (!detect.exec())
            return false;
        const qint64 id = db.lastInsertRowId();
        for (int i = 1; i <= 12; ++i) {
            value.reset();
            value.bind(1, id);
            value.bind(2, i);
            value.bind(3, i * 10 + 2);
            value.bind(4, 100 + i);
            value.bind(5, 200 - i);
            if (!value.exec())
                return false;
        }
    }
    return db.commit();
}

struct Sample
{
    Kind kind;
    double ms;
};

// One client: one kept-alive connection to each port, one request at a time. A soaking
// client only uploads, without waiting between them.
class Client
{
public:
    Client(int index, quint16 accountPort, quint16 detectPort, QString phone, qint64 id, QString token,
           QDeadlineTimer deadline, std::vector<Sample> &samples, std::function<void()> finished, bool soak = false)
        : m_index(index)
        , m_soak(soak)
        , m_phone(std::move(phone))
        , m_id(id)
        , m_token(std::move(token))
        , m_deadline(deadline)
        , m_samples(samples)
        , m_finished(std::move(finished))
        , m_random(quint32(1000 + index))
    {
        m_ports[&m_account] = accountPort;
        m_ports[&m_detect] = detectPort;
        for (QTcpSocket *socket : {&m_account, &m_detect})
            QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket] { read(socket); });
        m_timeout.setSingleShot(true);
        QObject::connect(&m_timeout, &QTimer::timeout, &m_timeout, [this] {
            ++lost;
            finish();
        });
        QTimer::singleShot(int(m_random.bounded(300)), &m_timeout, [this] { next(); });
    }

    int uploadsSent = 0;
    int uploadsAcknowledged = 0;
    // The session the client signed in to last; an account keeps only its 20 newest.
    const QString &token() const { return m_token; }
    int failures = 0; // answered, but not with success
    int lost = 0;     // no answer in time
    bool done = false;

private:
    void next()
    {
        if (m_deadline.hasExpired() || m_requests >= kMaxRequestsPerClient) {
            finish();
            return;
        }
        ++m_requests;
        const quint32 roll = m_random.bounded(10);
        m_kind = m_soak ? Upload : roll == 0 ? SignIn : roll <= 3 ? Upload : roll <= 6 ? History : News;
        QByteArray request;
        QTcpSocket *socket = &m_detect;
        switch (m_kind) {
        case SignIn: {
            const QByteArray body = query({{QStringLiteral("phone"), m_phone},
                                           {QStringLiteral("password"), kPassword},
                                           {QStringLiteral("PostKey"), kPostKey}});
            request = "POST /index/UserLogin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            socket = &m_account;
            break;
        }
        case Upload: {
            QList<QPair<QString, QString>> params {
                {QStringLiteral("sid"), QStringLiteral("Session")},
                {QStringLiteral("token"), m_token},
                {QStringLiteral("user_id"), QString::number(m_id)},
                {QStringLiteral("home_id"), QStringLiteral("1")},
                {QStringLiteral("score"), QStringLiteral("88")},
                {QStringLiteral("qualified"), QStringLiteral("0")},
                {QStringLiteral("product_id"), QStringLiteral("1")},
                {QStringLiteral("detect_age_month"), QStringLiteral("460")},
                {QStringLiteral("detect_date"),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                {QStringLiteral("qrcode"), QStringLiteral("BENCH%1%2%3XXXXXXXXXXXX")
                                                  .arg(m_index)
                                                  .arg(m_soak ? QLatin1Char('S') : QLatin1Char('C'))
                                                  .arg(m_requests)},
                {QStringLiteral("detail"), QStringLiteral("PellundDetail")}};
            for (int i = 1; i <= 12; ++i)
                params.append({QStringLiteral("value_%1").arg(i), valueJson(i)});
            request = "GET /detect/receiveDetect?" + query(params) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            ++uploadsSent;
            break;
        }
        case History:
            request = "GET /detect/getDetect?"
                      + query({{QStringLiteral("sid"), QStringLiteral("Session")},
                               {QStringLiteral("token"), m_token},
                               {QStringLiteral("user_id"), QString::number(m_id)}})
                      + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            break;
        default:
            request = "GET /news/getNews?classid=101&classid1=0&id=0&d=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
            break;
        }
        m_received.clear();
        m_waitingOn = socket;
        m_timer.start();
        m_timeout.start(kReplyTimeoutMs);
        // As a browser or the application's HTTP client: a connection the server has
        // closed (idle for a while) is opened again.
        if (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::ConnectingState) {
            socket->abort();
            socket->connectToHost(QStringLiteral("127.0.0.1"), m_ports.value(socket));
        }
        socket->write(request);
    }

    void read(QTcpSocket *socket)
    {
        if (socket != m_waitingOn) {
            socket->readAll();
            return;
        }
        m_received += socket->readAll();
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = m_received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        if (m_received.size() < end + 4 + length)
            return;
        m_timeout.stop();
        m_waitingOn = nullptr;
        m_samples.push_back({m_kind, double(m_timer.nsecsElapsed()) / 1e6});
        const QByteArray body = m_received.mid(end + 4, length);
        // Sign-ins and uploads are read whole; the history and the news only by their
        // code, which both servers write first (the large replies are not parsed here).
        const QJsonObject reply =
            m_kind == SignIn || m_kind == Upload ? QJsonDocument::fromJson(body).object() : QJsonObject();
        bool success = false;
        switch (m_kind) {
        case SignIn: {
            const QString token =
                reply.value(QStringLiteral("return_info")).toObject().value(QStringLiteral("token")).toString();
            success = !token.isEmpty();
            if (success)
                m_token = token;
            break;
        }
        case Upload:
            success = reply.value(QStringLiteral("code")).toString() == QLatin1String("10000");
            uploadsAcknowledged += success ? 1 : 0;
            break;
        case History:
            success = body.startsWith("{\"code\":\"10000\"") && body.endsWith("]}}");
            break;
        default:
            success = body.startsWith("{\"code\":\"200\"") && body.endsWith("}}");
            break;
        }
        failures += success ? 0 : 1;
        QTimer::singleShot(m_soak ? 0 : 100 + int(m_random.bounded(200)), &m_timeout, [this] { next(); });
    }

    void finish()
    {
        if (done)
            return;
        done = true;
        m_account.disconnectFromHost();
        m_detect.disconnectFromHost();
        m_finished();
    }

    int m_index;
    bool m_soak;
    QString m_phone;
    qint64 m_id;
    QString m_token;
    QDeadlineTimer m_deadline;
    std::vector<Sample> &m_samples;
    std::function<void()> m_finished;
    QRandomGenerator m_random;
    QTcpSocket m_account;
    QTcpSocket m_detect;
    QTcpSocket *m_waitingOn = nullptr;
    QHash<QTcpSocket *, quint16> m_ports;
    QTimer m_timeout;
    QElapsedTimer m_timer;
    QByteArray m_received;
    Kind m_kind = News;
    int m_requests = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? qBound(1, QString::fromLocal8Bit(argv[1]).toInt(), 600) : 30;
    const int clients = argc > 2 ? qBound(1, QString::fromLocal8Bit(argv[2]).toInt(), 200) : 50;
    const int soakSeconds = argc > 3 ? qBound(1, QString::fromLocal8Bit(argv[3]).toInt(), 600) : 20;

    QTemporaryDir data;
    const QStringList arguments {QStringLiteral("--data"), data.path()};
    QList<QPair<QString, qint64>> accounts;
    {
        StandinServer seeding(arguments);
        if (!seeding.isRunning()) {
            std::fprintf(stderr, "bench_standin: %s\n", qPrintable(seeding.errorString()));
            return 1;
        }
        accounts = registerAccounts(seeding, clients);
    }
    if (accounts.size() != clients) {
        std::fprintf(stderr, "bench_standin: registered %lld of %d accounts\n", qlonglong(accounts.size()), clients);
        return 1;
    }
    QElapsedTimer filling;
    filling.start();
    if (!fillDetections(data.path() + QStringLiteral("/standin.sqlite"), accounts)) {
        std::fprintf(stderr, "bench_standin: filling the state failed\n");
        return 1;
    }
    std::printf("state: %d accounts, %d detections (%lld ms to fill)\n", clients, kDetections,
                qlonglong(filling.elapsed()));

    auto server = std::make_unique<StandinServer>(arguments);
    if (!server->isRunning()) {
        std::fprintf(stderr, "bench_standin: %s\n", qPrintable(server->errorString()));
        return 1;
    }
    QStringList tokens;
    for (const auto &[phone, id] : accounts) {
        tokens.append(StandinServer::postForm(server->accountBase() + QStringLiteral("/index/UserLogin"),
                                              {{QStringLiteral("phone"), phone},
                                               {QStringLiteral("password"), kPassword},
                                               {QStringLiteral("PostKey"), kPostKey}})
                          .json()
                          .value(QStringLiteral("return_info"))
                          .toObject()
                          .value(QStringLiteral("token"))
                          .toString());
    }
    const qint64 rssBefore = residentKb(server->processId());
    const qsizetype logBefore = server->output().size();
    std::printf("server: process %lld\n", qlonglong(server->processId()));
    std::fflush(stdout);

    std::vector<Sample> samples;
    samples.reserve(size_t(clients) * 200);
    std::vector<std::unique_ptr<Client>> running;
    int finished = 0;
    const QDeadlineTimer deadline(seconds * 1000);
    // The write-ahead log of the state, looked at every 50 ms.
    const QString logPath = data.path() + QStringLiteral("/standin.sqlite-wal");
    qint64 largestLog = 0;
    QTimer logWatch;
    QObject::connect(&logWatch, &QTimer::timeout,
                     [&] { largestLog = qMax(largestLog, QFileInfo(logPath).size()); });
    logWatch.start(50);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < clients; ++i) {
        running.push_back(std::make_unique<Client>(i, server->accountPort(), server->detectPort(), accounts.at(i).first,
                                                   accounts.at(i).second, tokens.at(i), deadline, samples,
                                                   [&] { ++finished; }));
    }
    while (finished < clients)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const qint64 wallMs = wall.elapsed();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    const qint64 rssAfter = residentKb(server->processId());
    const QByteArray serverLog = server->output().mid(logBefore);
    const qint64 largestLoadLog = qMax(largestLog, QFileInfo(logPath).size());

    std::vector<Sample> soakSamples;
    std::vector<std::unique_ptr<Client>> soaking;
    finished = 0;
    largestLog = 0;
    const QDeadlineTimer soakDeadline(soakSeconds * 1000);
    QElapsedTimer soakWall;
    soakWall.start();
    for (int i = 0; i < clients; ++i) {
        soaking.push_back(std::make_unique<Client>(i, server->accountPort(), server->detectPort(), accounts.at(i).first,
                                                   accounts.at(i).second, running.at(i)->token(), soakDeadline, soakSamples,
                                                   [&] { ++finished; }, true));
    }
    while (finished < clients)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const qint64 soakMs = soakWall.elapsed();
    logWatch.stop();
    const qint64 logAtEnd = QFileInfo(logPath).size();
    const qint64 largestSoakLog = qMax(largestLog, logAtEnd);

    // kill -9, then a start on the same state: it reads what is left in the log.
    server.reset();
    QElapsedTimer restart;
    restart.start();
    server = std::make_unique<StandinServer>(arguments);
    const qint64 restartMs = restart.elapsed();
    if (!server->isRunning()) {
        std::fprintf(stderr, "bench_standin: no restart after kill -9: %s\n", qPrintable(server->errorString()));
        return 1;
    }

    int sent = 0, acknowledged = 0, failures = 0, lost = 0;
    running.insert(running.end(), std::make_move_iterator(soaking.begin()), std::make_move_iterator(soaking.end()));
    for (const auto &client : running) {
        sent += client->uploadsSent;
        acknowledged += client->uploadsAcknowledged;
        failures += client->failures;
        lost += client->lost;
    }
    qint64 stored = 0;
    {
        SqliteDatabase db(data.path() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
        db.setBusyTimeout(5000);
        SqliteStatement count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Detection WHERE qrcode LIKE 'BENCH%'"));
        if (count.step() == SqliteStatement::Row)
            stored = count.columnInt64(0);
    }

    std::printf("load: %d clients for %.1f s, %lld requests (%.0f a second)\n", clients, double(wallMs) / 1000,
                qlonglong(samples.size()), double(samples.size()) * 1000 / double(qMax<qint64>(1, wallMs)));
    std::printf("%-8s %8s %10s %10s %10s\n", "kind", "count", "p50 ms", "p99 ms", "max ms");
    for (int kind = 0; kind < KindCount; ++kind) {
        std::vector<double> times;
        for (const Sample &sample : samples) {
            if (sample.kind == kind)
                times.push_back(sample.ms);
        }
        std::printf("%-8s %8lld %10.2f %10.2f %10.2f\n", kKindNames[kind], qlonglong(times.size()),
                    percentile(times, 0.5), percentile(times, 0.99), percentile(times, 1.0));
    }
    // The same requests as the server saw them: from reading the request to writing
    // the reply (its log gives the time of each).
    std::vector<double> taken[KindCount];
    const QList<QByteArray> lines = serverLog.split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype open = line.lastIndexOf(" (");
        if (open < 0 || !line.endsWith(" ms)"))
            continue;
        const double ms = line.mid(open + 2, line.size() - open - 6).toDouble();
        const int kind = line.contains("/index/UserLogin")        ? SignIn
                         : line.contains("/detect/receiveDetect") ? Upload
                         : line.contains("/detect/getDetect")     ? History
                         : line.contains("/news/getNews")         ? News
                                                                  : -1;
        if (kind >= 0)
            taken[kind].push_back(ms);
    }
    std::printf("in the server: ");
    for (int kind = 0; kind < KindCount; ++kind)
        std::printf("%s p50 %.2f p99 %.2f max %.1f ms%s", kKindNames[kind], percentile(taken[kind], 0.5),
                    percentile(taken[kind], 0.99), percentile(taken[kind], 1.0), kind + 1 < KindCount ? "; " : "\n");
    std::vector<double> soakTimes;
    for (const Sample &sample : soakSamples)
        soakTimes.push_back(sample.ms);
    std::printf("soak: %d clients uploading back to back for %.1f s, %lld uploads (%.0f a second), p50 %.2f p99 %.2f "
                "max %.2f ms\n",
                clients, double(soakMs) / 1000, qlonglong(soakTimes.size()),
                double(soakTimes.size()) * 1000 / double(qMax<qint64>(1, soakMs)), percentile(soakTimes, 0.5),
                percentile(soakTimes, 0.99), percentile(soakTimes, 1.0));
    std::printf("write-ahead log: largest %.1f MB during the load, %.1f MB during the soak (bound %lld MB), %.1f MB at "
                "its end\n",
                double(largestLoadLog) / (1024 * 1024), double(largestSoakLog) / (1024 * 1024),
                qlonglong(kLogBound / (1024 * 1024)), double(logAtEnd) / (1024 * 1024));
    std::printf("restart after kill -9: %lld ms\n", qlonglong(restartMs));
    std::printf("uploads: sent %d, acknowledged %d, stored after kill -9 and restart %lld\n", sent, acknowledged,
                qlonglong(stored));
    std::printf("answers other than success: %d, requests without an answer: %d\n", failures, lost);
    std::printf("server memory: %.1f MB before the load, %.1f MB after (growth %.1f MB)\n", double(rssBefore) / 1024,
                double(rssAfter) / 1024, double(rssAfter - rssBefore) / 1024);
    return sent == acknowledged && acknowledged == stored && lost == 0 && qMax(largestLoadLog, largestSoakLog) <= kLogBound
               ? 0
               : 2;
}
