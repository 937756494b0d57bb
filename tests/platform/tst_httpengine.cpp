// The HTTP engine and the main thread: a name lookup that takes a minute holds
// nothing (abort, a time-out, a picture's time limit, a closed loader, the engine's
// end and quitting all return while it runs), loopback never goes through a proxy
// while other hosts follow the environment's, and a peer sending as fast as
// loopback allows is read a share at a time, the event loop turning in between.
//
// This executable answers name lookups itself (getaddrinfo below, which libcurl's
// resolver threads call in place of the C library's):
//  - NAME.slow-dns.invalid: no answer for kSlowLookupSeconds, then "no such name";
//  - NAME.no-such-host.invalid: "no such name" at once;
//  - NAME.loopback.invalid: 127.0.0.1;
//  - any other name: the C library's answer.
#include "platform/HttpClient.h"
#include "platform/HttpTransfer.h"
#include "platform/ImageLoader.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <netdb.h>
#include <optional>
#include <thread>

namespace {
// Long enough that a call that waited for the lookup cannot pass for one that did not,
// however loaded the machine: the checks allow half of it.
constexpr int kSlowLookupSeconds = 60;
constexpr qint64 kAtOnceMs = kSlowLookupSeconds * 1000 / 2;

std::atomic<int> g_slowLookups {0};

bool endsWith(const char *name, const char *suffix)
{
    const size_t n = std::strlen(name);
    const size_t s = std::strlen(suffix);
    return n >= s && strcasecmp(name + n - s, suffix) == 0;
}
} // namespace

extern "C" int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                           struct addrinfo **result)
{
    using Real = int (*)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && endsWith(node, ".slow-dns.invalid")) {
        ++g_slowLookups;
        std::this_thread::sleep_for(std::chrono::seconds(kSlowLookupSeconds));
        return EAI_NONAME;
    }
    if (node && endsWith(node, ".no-such-host.invalid"))
        return EAI_NONAME;
    if (node && endsWith(node, ".loopback.invalid"))
        return real("127.0.0.1", service, hints, result);
    return real(node, service, hints, result);
}

namespace {
constexpr char kQuitDuringLookup[] = "KELVURA_TEST_QUIT_DURING_LOOKUP";

// Sets the proxy variables libcurl reads for the life of the object, every other one
// unset, and puts them all back as they were.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(const QList<QPair<QByteArray, QByteArray>> &values)
    {
        for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"}) {
            m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
            qunsetenv(name);
        }
        for (const auto &[name, value] : values)
            qputenv(name.constData(), value);
    }
    ~ProxyEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }

private:
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Notes the longest time between two firings of a 10 ms timer.
class LoopGaps
{
public:
    LoopGaps()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_since.start();
        m_timer.start();
    }
    qint64 longestMs() const { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Waits until a lookup of a slow name has begun (so the resolver is at work), or fails.
bool lookupBegun(int before)
{
    return TestWaits::waitFor([before] { return g_slowLookups.load() > before; });
}

// The child process of quittingDuringLookup(): asks a slow name, says when its lookup
// runs, and quits.
int quitDuringLookup(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestHome home;
    auto *client = new HttpClient;
    client->GET(QUrl(QStringLiteral("http://server.slow-dns.invalid/detect")), {}, [](const HttpResponse &) {},
                [](const HttpError &) {});
    auto *picture = new HttpTransfer(&app);
    HttpTransfer::Request request;
    request.url = QUrl(QStringLiteral("http://pictures.slow-dns.invalid/a.png"));
    request.maxBodyBytes = 1024;
    picture->start(request, [](HttpTransfer::Reply &) {});
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (g_slowLookups < 2)
            return;
        poll.stop();
        std::printf("looking up\n");
        std::fflush(stdout);
        app.quit();
    });
    poll.start(10);
    return app.exec();
}

ScriptedHttpPeer::Reply flood(const QByteArray &contentType)
{
    // One chunk declared larger than any memory, sent as fast as loopback takes it.
    return ScriptedHttpPeer::Reply::flooding(
        ScriptedHttpPeer::Reply::endlessChunk(contentType, "4000000000000000", QByteArray(4096, 'x')));
}
} // namespace

class TestHttpEngine : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    // --- a name lookup that takes a minute ---

    void abortAndDeleteReturnDuringLookup_data()
    {
        QTest::addColumn<bool>("deleteIt");
        QTest::newRow("aborted") << false;
        QTest::newRow("deleted") << true;
    }
    void abortAndDeleteReturnDuringLookup()
    {
        QFETCH(bool, deleteIt);
        LoopGaps gaps;
        const int before = g_slowLookups;
        auto *transfer = new HttpTransfer;
        bool finished = false;
        HttpTransfer::Request request;
        request.url = QUrl(QStringLiteral("http://server.slow-dns.invalid/x?token=T"));
        request.maxBodyBytes = 1024;
        transfer->start(request, [&finished](HttpTransfer::Reply &) { finished = true; });
        QVERIFY(lookupBegun(before));

        QElapsedTimer call;
        call.start();
        if (deleteIt) {
            delete transfer;
        } else {
            transfer->abort();
            QVERIFY(!transfer->isRunning());
            delete transfer;
        }
        qInfo("%s during the lookup: %lld ms", deleteIt ? "deleted" : "aborted", call.elapsed());
        QVERIFY2(call.elapsed() < kAtOnceMs, qPrintable(QStringLiteral("took %1 ms").arg(call.elapsed())));
        QVERIFY(HttpTransfer::runningTransfers().isEmpty());
        QTest::qWait(100);
        QVERIFY(!finished);
        QVERIFY2(gaps.longestMs() < kAtOnceMs, qPrintable(QStringLiteral("gap %1 ms").arg(gaps.longestMs())));
    }

    // The client's time-out fails the request at its time, as "request timed out".
    void clientTimeOutIsReportedDuringLookup()
    {
        LoopGaps gaps;
        const int before = g_slowLookups;
        QElapsedTimer clock;
        clock.start();
        std::optional<HttpError> error;
        auto *client = new HttpClient;
        client->setTimeout(300);
        client->GET(QUrl(QStringLiteral("http://api.slow-dns.invalid/detect/getDetect")), {{"token", "T"}},
                    [](const HttpResponse &) { QFAIL("no reply was expected"); },
                    [&error](const HttpError &e) { error = e; });
        QTRY_VERIFY(error.has_value());
        const qint64 reported = clock.elapsed();
        qInfo("a 300 ms time-out reported after %lld ms, longest gap of a 10 ms timer %lld ms", reported,
              gaps.longestMs());
        QVERIFY(g_slowLookups > before); // the lookup was under way
        QCOMPARE(error->kind, HttpError::TimedOut);
        QCOMPARE(error->description, HttpClient::describe(HttpError::TimedOut));
        QVERIFY2(reported < kAtOnceMs, qPrintable(QStringLiteral("reported after %1 ms").arg(reported)));
        QVERIFY2(gaps.longestMs() < kAtOnceMs, qPrintable(QStringLiteral("gap %1 ms").arg(gaps.longestMs())));
    }

    // A picture out of time fails at its time; a loader that goes (a page closed with
    // its pictures loading) goes at once.
    void picturesEndDuringLookup_data()
    {
        QTest::addColumn<bool>("closeLoader");
        QTest::newRow("time limit") << false;
        QTest::newRow("loader closed") << true;
    }
    void picturesEndDuringLookup()
    {
        QFETCH(bool, closeLoader);
        LoopGaps gaps;
        const int before = g_slowLookups;
        auto *loader = new ImageLoader;
        loader->setPictureTimeLimit(closeLoader ? 3600 * 1000 : 300);
        QObject page;
        std::optional<QImage> shown;
        QElapsedTimer clock;
        clock.start();
        for (const char *address : {"http://img.slow-dns.invalid/a.png", "http://img2.slow-dns.invalid/b.png"})
            loader->fetchImage(&page, QUrl(QString::fromLatin1(address)),
                               [&shown](const QImage &image, const QUrl &) { shown = image; });
        QVERIFY(TestWaits::waitFor([before] { return g_slowLookups.load() >= before + 2; }));
        if (closeLoader) {
            QElapsedTimer call;
            call.start();
            delete loader;
            QVERIFY2(call.elapsed() < kAtOnceMs, qPrintable(QStringLiteral("took %1 ms").arg(call.elapsed())));
            QVERIFY(HttpTransfer::runningTransfers().isEmpty());
        } else {
            QTRY_VERIFY(shown.has_value());
            QVERIFY(shown->isNull());
            QVERIFY2(clock.elapsed() < kAtOnceMs, qPrintable(QStringLiteral("failed after %1 ms").arg(clock.elapsed())));
            QTRY_VERIFY(HttpTransfer::runningTransfers().isEmpty());
            delete loader;
        }
        QVERIFY2(gaps.longestMs() < kAtOnceMs, qPrintable(QStringLiteral("gap %1 ms").arg(gaps.longestMs())));
    }

    // The engine's connections go at once (the application's end), requests resolving.
    void engineEndsDuringLookup()
    {
        const int before = g_slowLookups;
        std::optional<HttpError> error;
        auto *client = new HttpClient;
        client->GET(QUrl(QStringLiteral("http://api.slow-dns.invalid/x")), {}, [](const HttpResponse &) {},
                    [&error](const HttpError &e) { error = e; });
        QVERIFY(lookupBegun(before));
        QPointer<QObject> engine = HttpTransfer::engine();
        QElapsedTimer call;
        call.start();
        delete engine.data();
        qInfo("the engine went in %lld ms", call.elapsed());
        QVERIFY2(call.elapsed() < kAtOnceMs, qPrintable(QStringLiteral("took %1 ms").arg(call.elapsed())));
        QVERIFY(!error); // a request that ends with the engine calls nobody back
        // A new engine serves the next request.
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"ok":1})"));
        bool answered = false;
        auto *next = new HttpClient;
        next->GET(QUrl(peer.url("/x")), {}, [&answered](const HttpResponse &) { answered = true; },
                  [](const HttpError &e) { QFAIL(qPrintable(e.description)); });
        QTRY_VERIFY(answered);
    }

    // An application that quits with lookups under way ends at once.
    void quittingDuringLookup()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kQuitDuringLookup), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QVERIFY(TestWaits::waitFor([&child] {
            return child.readAllStandardOutput().contains("looking up") || child.state() == QProcess::NotRunning;
        }));
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(child.waitForFinished(int(kAtOnceMs)), "the application waited for its lookups");
        qInfo("the application ended %lld ms after it quit", clock.elapsed());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // A name that does not exist fails as before: "cannot connect to the server".
    void failedLookupIsCannotConnect()
    {
        std::optional<HttpError> error;
        auto *client = new HttpClient;
        client->GET(QUrl(QStringLiteral("http://api.no-such-host.invalid/x")), {}, [](const HttpResponse &) {},
                    [&error](const HttpError &e) { error = e; });
        QTRY_VERIFY(error.has_value());
        QCOMPARE(error->kind, HttpError::CannotConnect);
        QCOMPARE(error->description, HttpClient::describe(HttpError::CannotConnect));
    }

    // --- proxies ---

    // Loopback never goes through a proxy, whichever variable names one.
    void loopbackNeverGoesThroughAProxy_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QString>("address"); // of the server
        QTest::addColumn<QString>("host");    // as the request names it
        for (const char *variable : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
            QTest::addRow("%s, 127.0.0.1", variable) << QByteArray(variable) << "127.0.0.1" << "127.0.0.1";
            QTest::addRow("%s, 127.0.0.2", variable) << QByteArray(variable) << "127.0.0.2" << "127.0.0.2";
            QTest::addRow("%s, localhost", variable) << QByteArray(variable) << "127.0.0.1" << "localhost";
        }
    }
    void loopbackNeverGoesThroughAProxy()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QString, address);
        QFETCH(QString, host);
        ScriptedHttpPeer proxy;
        proxy.setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"from":"proxy"})"));
        ScriptedHttpPeer server(address);
        QVERIFY(server.isListening());
        server.setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"from":"server"})"));
        const ProxyEnvironment environment({{variable, proxy.baseUrl().toLatin1()}});

        QUrl url(server.url("/detect/getDetect"));
        url.setHost(host);
        std::optional<HttpResponse> response;
        auto *client = new HttpClient;
        client->GET(url, {{"token", "SECRET"}}, [&response](const HttpResponse &r) { response = r; },
                    [](const HttpError &e) { QFAIL(qPrintable(e.description)); });
        QTRY_VERIFY(response.has_value());
        QCOMPARE(response->json.toObject().value("from").toString(), QStringLiteral("server"));
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(proxy.requests().isEmpty());

        // Pictures too.
        std::optional<QImage> shown;
        ImageLoader loader;
        QObject page;
        QUrl picture(server.url("/p.png"));
        picture.setHost(host);
        loader.fetchImage(&page, picture, [&shown](const QImage &image, const QUrl &) { shown = image; });
        QTRY_VERIFY(shown.has_value());
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(proxy.requests().isEmpty());
    }

    // Any other host follows the environment: its proxy, unless no_proxy names the host.
    void otherHostsFollowTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<bool>("viaProxy");
        QTest::newRow("proxy") << QByteArray() << true;
        QTest::newRow("no_proxy names the domain") << QByteArray("example.org,loopback.invalid") << false;
        QTest::newRow("no_proxy names another") << QByteArray("example.org") << true;
    }
    void otherHostsFollowTheEnvironment()
    {
        QFETCH(QByteArray, noProxy);
        QFETCH(bool, viaProxy);
        ScriptedHttpPeer proxy;
        proxy.setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"from":"proxy"})"));
        ScriptedHttpPeer server;
        server.setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"from":"server"})"));
        QList<QPair<QByteArray, QByteArray>> variables {{"http_proxy", proxy.baseUrl().toLatin1()}};
        if (!noProxy.isEmpty())
            variables.append({"no_proxy", noProxy});
        const ProxyEnvironment environment(variables);

        const QString address = QStringLiteral("http://api.loopback.invalid:%1/x").arg(server.port());
        std::optional<HttpResponse> response;
        auto *client = new HttpClient;
        client->GET(QUrl(address), {}, [&response](const HttpResponse &r) { response = r; },
                    [](const HttpError &e) { QFAIL(qPrintable(e.description)); });
        QTRY_VERIFY(response.has_value());
        const QString from = response->json.toObject().value("from").toString();
        if (viaProxy) {
            QCOMPARE(from, QStringLiteral("proxy"));
            QCOMPARE(proxy.requests().size(), 1);
            QCOMPARE(proxy.lastRequest().target, address.toLatin1());
            QVERIFY(server.requests().isEmpty());
        } else {
            QCOMPARE(from, QStringLiteral("server"));
            QCOMPARE(server.requests().size(), 1);
            QVERIFY(proxy.requests().isEmpty());
        }
    }

    // --- a peer as fast as loopback ---

    // A reply sent as fast as the link allows is taken a share at a time, the event
    // loop turning between shares: between two turns (a zero timer's firings) the
    // transfers take at most a few shares, and the loop turns many times before the
    // limit cuts the reply off.
    void floodYieldsToTheEventLoop_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::newRow("JSON reply") << false;
        QTest::newRow("picture") << true;
    }
    void floodYieldsToTheEventLoop()
    {
        QFETCH(bool, picture);
        ScriptedHttpPeerThread peer(flood(picture ? "image/png" : "application/json"));
        qint64 mostPerTurn = 0;
        qint64 turns = 0;
        qint64 last = HttpTransfer::bytesHeld();
        QTimer turn;
        turn.setInterval(0);
        connect(&turn, &QTimer::timeout, this, [&] {
            const qint64 now = HttpTransfer::bytesHeld();
            mostPerTurn = qMax(mostPerTurn, now - last);
            last = now;
            ++turns;
        });
        LoopGaps gaps;
        turn.start();
        bool done = false;
        std::optional<HttpError> error;
        ImageLoader loader;
        QObject page;
        if (picture) {
            loader.fetchImage(&page, QUrl(peer.url("/a.png")), [&done](const QImage &, const QUrl &) { done = true; });
        } else {
            auto *client = new HttpClient;
            client->GET(QUrl(peer.url("/list")), {}, [](const HttpResponse &) {},
                        [&done, &error](const HttpError &e) {
                            error = e;
                            done = true;
                        });
        }
        QTRY_VERIFY(done);
        turn.stop();
        if (!picture)
            QCOMPARE(error->kind, HttpError::TooLarge);
        const qint64 limit = picture ? loader.maxDownloadBytes() : HttpClient::kMaxJsonReplyBytes;
        qInfo("%lld turns of the event loop, at most %lld bytes taken in one, longest gap of a 10 ms timer %lld ms",
              turns, mostPerTurn, gaps.longestMs());
        QVERIFY2(mostPerTurn <= 4 * HttpTransfer::kBytesPerTurn,
                 qPrintable(QStringLiteral("%1 bytes in one turn").arg(mostPerTurn)));
        QVERIFY(turns >= limit / (4 * HttpTransfer::kBytesPerTurn));
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(kQuitDuringLookup))
        return quitDuringLookup(argc, argv);
    QApplication app(argc, argv);
    TestHttpEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_httpengine.moc"
