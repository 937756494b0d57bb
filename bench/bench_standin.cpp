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
//   bench_standin attacks [seconds]
//                 (default 10, at most 120: each attack's length)
//
// "attacks" measures, instead, how long the event loop is held by requests meant to
// hold it: a probe reads the news list again and again on a connection of its own, and
// its longest wait under each attack is (about) the loop's longest gap. The attacks:
// two connections of one client posting forms of 650,000 fields (6 MB) in a loop, to a
// path no route takes and to the sign-in; another program taking the state's write lock
// for 200 ms at a time, 10 ms apart, while 16 clients sign out in a loop; 2,048
// connections of four clients each asking once for a picture of about a megabyte and
// never reading (the server's memory too); 80 clients of their own accounts signing in
// again 100 to 300 ms after each answer (how many are answered busy); and ten sign-ins
// of one account at once, 30 times over (how many are told of failures).
// KELVURA_STANDIN=PATH runs another build of the server.
//
// Figures of `attacks 10` (8 processors, shared: load average 77 to 79 throughout, so
// the sign-in figures mostly tell how little time the workers got; before: the server
// as it was, with two password workers at nice +5 (after: eight, one a processor,
// 256 jobs waiting instead of 64), every form parsed before routing,
// bodies counted only while they arrived and writes woken all at once; after: as it is).
// Longest probe wait, ms (server memory, MB):
//                                          before            after
//   no attack                                  42 (38)           96 (39)
//   forms of 650,000 fields, no path        3,782 (203)         120 (51)
//   forms of 650,000 fields, sign-in        4,336 (209)          55 (56)
//     (probe reads in the 10 s: 500 and 3 before, 11,321 and 6,212 after)
//   write lock in bursts, 16 writers        1,268 (119)          29 (39)
//   2,048 unread pictures of 858 KB         2,010 (at most 215)  1,242 (at most 109)
// Sign-ins, signed in / busy / told of too many failures / no answer in 20 s:
//   80 clients, 100 to 300 ms apart         306 / 1,045 / 0 / 80    639 / 725 / 0 / 80
//   10 right ones at once, 30 times          50 / 250 / 0 / 0        60 / 240 / 0 / 0
// After, again once the write gate held the lock for each write, load average 19:
// probe 18 / 38 / 22 / 29 / 599 ms (server at most 106 MB); sign-ins 1,060 / 140 / 0 /
// 80 and 157 / 143 / 0 / 0. In both builds each of the 80 sign-in clients saw one
// sign-in go unanswered for 20 s (not looked into further).
// On the same machine less loaded (load average about 50), before the pauses between
// sign-ins: 10 right ones at once, 30 times: 146 / 17 / 137 / 0 before, 300 / 0 / 0 / 0
// after.

#include "platform/SqliteDatabase.h"
#include "server/RawConnection.h"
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

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/resource.h>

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

// ---- attacks ----

QByteArray formPost(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Sends a request on a blocking connection (opened again when the server closed it)
// and reads its reply whole; the reply's body, or nothing when none came.
std::optional<QByteArray> exchange(QTcpSocket &socket, quint16 port, const QString &from, const QByteArray &request,
                    int ms = 60000)
{
    if (socket.state() != QAbstractSocket::ConnectedState) {
        socket.abort();
        if (!from.isEmpty())
            socket.bind(QHostAddress(from));
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket.waitForConnected(5000))
            return std::nullopt;
    }
    socket.write(request);
    QDeadlineTimer deadline(ms);
    QByteArray received;
    while (!deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(qMin<qint64>(100, deadline.remainingTime()))) && socket.bytesAvailable() == 0
            && socket.state() != QAbstractSocket::ConnectedState)
            break;
        received += socket.readAll();
        const qsizetype end = received.indexOf("\r\n\r\n");
        if (end < 0)
            continue;
        const QByteArray head = received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        if (received.size() >= end + 4 + length) {
            if (head.contains("connection: close"))
                socket.disconnectFromHost();
            return received.mid(end + 4, length);
        }
    }
    socket.abort();
    return std::nullopt;
}

// Threads that run the same work again and again until they end.
class Loops
{
public:
    void add(std::function<void(const std::atomic<bool> &)> work)
    {
        m_threads.emplace_back([this, work = std::move(work)] {
            while (!m_stop)
                work(m_stop);
        });
    }
    ~Loops()
    {
        m_stop = true;
        for (auto &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop {false};
    std::vector<std::thread> m_threads;
};

// Reads the news list back to back on one kept-alive connection while it lives.
class Probe
{
public:
    explicit Probe(quint16 detectPort)
    {
        m_loops.add([this, detectPort](const std::atomic<bool> &) {
            thread_local QTcpSocket socket;
            QElapsedTimer timer;
            timer.start();
            const std::optional<QByteArray> body = exchange(socket, detectPort, {},
                                             "GET /news/getNews?classid=101&classid1=0&id=0&d=0 HTTP/1.1\r\n"
                                             "Host: 127.0.0.1\r\n\r\n");
            const std::lock_guard lock(m_mutex);
            m_times.push_back(double(timer.nsecsElapsed()) / 1e6);
            m_lost += body ? 0 : 1;
        });
    }
    QString summary()
    {
        const std::lock_guard lock(m_mutex);
        return QStringLiteral("probe: %1 reads, p50 %2 ms, longest %3 ms%4")
            .arg(m_times.size())
            .arg(percentile(m_times, 0.5), 0, 'f', 1)
            .arg(percentile(m_times, 1.0), 0, 'f', 1)
            .arg(m_lost ? QStringLiteral(", %1 unanswered").arg(m_lost) : QString());
    }

private:
    std::mutex m_mutex;
    std::vector<double> m_times;
    int m_lost = 0;
    Loops m_loops; // ends first
};

void sleepFor(int seconds, const std::function<void()> &meanwhile = {})
{
    const QDeadlineTimer deadline(seconds * 1000);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (meanwhile)
            meanwhile();
        QThread::msleep(50);
    }
}


QByteArray signInBody(const QString &phone, const QString &password)
{
    return query({{QStringLiteral("phone"), phone},
                  {QStringLiteral("password"), password},
                  {QStringLiteral("PostKey"), kPostKey}});
}

// Sign-ins on threads, each signing in again once it is answered (after 100 to 300 ms
// with pauseMs 100); the answers by what they said.
QString signInLoad(const StandinServer &server, const QList<QPair<QString, QString>> &logins, int rounds,
                   int seconds, int pauseMs)
{
    std::atomic<int> signedIn {0}, busy {0}, tooMany {0}, other {0};
    std::vector<std::thread> threads;
    const QDeadlineTimer deadline(seconds * 1000);
    for (const auto &[phone, password] : logins) {
        threads.emplace_back([&, phone = phone, password = password] {
            QTcpSocket socket;
            for (int i = 0; i < rounds && !deadline.hasExpired(); ++i) {
                const QString text = QString::fromUtf8(
                    exchange(socket, server.accountPort(), {},
                             formPost("/index/UserLogin", signInBody(phone, password)), 20000)
                        .value_or(QByteArray()));
                if (text.contains(QStringLiteral("\"Success\"")))
                    ++signedIn;
                else if (text.contains(QStringLiteral("服务器繁忙")))
                    ++busy;
                else if (text.contains(QStringLiteral("登录失败次数过多")))
                    ++tooMany;
                else
                    ++other;
                if (pauseMs > 0)
                    QThread::msleep(ulong(pauseMs + QRandomGenerator::global()->bounded(2 * pauseMs)));
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    return QStringLiteral("%1 signed in, %2 busy, %3 told of too many failures, %4 other")
        .arg(signedIn.load())
        .arg(busy.load())
        .arg(tooMany.load())
        .arg(other.load());
}

int runAttacks(int seconds)
{
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = qMin<rlim_t>(files.rlim_max, 16384);
        setrlimit(RLIMIT_NOFILE, &files);
    }
    QTemporaryDir data;
    const QStringList arguments {QStringLiteral("--data"), data.path()};
    StandinServer server(arguments);
    if (!server.isRunning()) {
        std::fprintf(stderr, "bench_standin: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QList<QPair<QString, qint64>> accounts = registerAccounts(server, 80);
    const qint64 pid = server.processId();
    const auto report = [&](const char *attack, const QString &line) {
        std::printf("%-34s %s (server %.0f MB)\n", attack, qPrintable(line), double(residentKb(pid)) / 1024);
        std::fflush(stdout);
    };
    {
        Probe probe(server.detectPort());
        sleepFor(qMin(seconds, 3));
        report("no attack", probe.summary());
    }
    {
        QList<QPair<QString, QString>> logins;
        for (const auto &account : accounts)
            logins.append({account.first, kPassword});
        report("80 clients signing in", signInLoad(server, logins, 100000, seconds, 100));
        server.advanceClock(3600);
        logins.clear();
        for (int i = 0; i < 10; ++i)
            logins.append({QStringLiteral("13800000000"), QStringLiteral("kelvura123")});
        report("10 right sign-ins at once, 30 times", signInLoad(server, logins, 30, 120, 0));
    }
    QByteArray fields;
    for (int i = 0; i < 650000; ++i)
        fields += 'k' + QByteArray::number(i) + "=&";
    for (const QByteArray &path : {QByteArray("/nothing"), QByteArray("/index/UserLogin")}) {
        const QByteArray post = formPost(path, fields);
        Loops posters;
        for (int i = 0; i < 2; ++i) {
            posters.add([&server, post](const std::atomic<bool> &) {
                QTcpSocket socket;
                exchange(socket, server.accountPort(), QStringLiteral("127.0.8.1"), post, 30000);
            });
        }
        Probe probe(server.detectPort());
        sleepFor(seconds);
        report(path == "/nothing" ? "forms of 650,000 fields, no path" : "forms of 650,000 fields, sign-in",
               probe.summary());
    }
    {
        Loops load;
        const QString path = data.path() + QStringLiteral("/standin.sqlite");
        load.add([path](const std::atomic<bool> &stop) {
            SqliteDatabase db(path, SqliteDatabase::ReadWrite);
            db.setBusyTimeout(5000);
            while (!stop) {
                if (db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                    QThread::msleep(200);
                    db.exec(QStringLiteral("ROLLBACK"));
                }
                QThread::msleep(10);
            }
        });
        for (int i = 0; i < 16; ++i) {
            load.add([&server](const std::atomic<bool> &) {
                thread_local QTcpSocket socket;
                exchange(socket, server.accountPort(), QStringLiteral("127.0.8.2"),
                         formPost("/index/OutLogin", "PostKey=" + kPostKey.toLatin1() + "&token=none"), 10000);
            });
        }
        Probe probe(server.detectPort());
        sleepFor(seconds);
        report("write lock in bursts, 16 writers", probe.summary());
    }
    {
        const QString address = uploadNoise(server);
        const QByteArray get = "GET " + QUrl(address).path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const qint64 size = StandinServer::get(address).body.size();
        std::vector<std::unique_ptr<QTcpSocket>> readers;
        qint64 largestKb = residentKb(pid);
        {
            Probe probe(server.detectPort());
            for (int i = 0; i < 2048; ++i) {
                auto socket = std::make_unique<QTcpSocket>();
                socket->bind(QHostAddress(QStringLiteral("127.0.9.%1").arg(1 + i % 4)));
                socket->setReadBufferSize(4096);
                socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
                socket->connectToHost(QStringLiteral("127.0.0.1"), server.accountPort());
                QTcpSocket *raw = socket.get();
                QObject::connect(raw, &QTcpSocket::connected, raw, [raw, get] { raw->write(get); });
                readers.push_back(std::move(socket));
                if (i % 64 == 63)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            }
            sleepFor(seconds, [&] { largestKb = qMax(largestKb, residentKb(pid)); });
            report(qPrintable(QStringLiteral("2,048 unread pictures of %1 KB").arg(size / 1024)),
                   probe.summary() + QStringLiteral(", server at most %1 MB").arg(double(largestKb) / 1024, 0, 'f', 0));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "attacks")
        return runAttacks(argc > 2 ? qBound(1, QString::fromLocal8Bit(argv[2]).toInt(), 120) : 10);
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
