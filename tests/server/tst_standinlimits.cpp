// The stand-in servers' HTTP layer under abuse, over raw connections: declared
// bodies, request lines and header blocks over their limits are refused before they
// are read, half-sent requests and slow bodies are closed after their time, connections
// and bodies in flight are capped per port and per client, a connection is closed
// when its client asks, and what a request says about itself (Host header, path) does
// not reach reply addresses or the log unchecked. (tst_standinabuse: more of a
// hostile client.)
//
// Every client here is on the loopback network, 127.0.0.0/8: connections bound to
// 127.0.0.2 and up come from other clients than the tests' own, from 127.0.0.1.

#include "RawConnection.h"
#include "StandinReplies.h"
#include "support/Responsiveness.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

} // namespace

class TestStandinLimits : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    qint64 m_startMegabytes = 0;

    // What the server's memory grew by since the start. Built with AddressSanitizer,
    // whatever memory it frees stays held in the sanitizer's quarantine: nothing to
    // measure there (the suite's plain build does).
    qint64 grownMegabytes() const
    {
#if defined(__SANITIZE_ADDRESS__)
        return 0;
#else
        return Responsiveness::residentMegabytes(m_server->processId()) - m_startMegabytes;
#endif
    }

    static bool answers(quint16 port) { return Raw::answers(port); }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>(QStringList {QStringLiteral("--post-key"), kKey});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        QVERIFY(answers(m_server->accountPort()) && answers(m_server->detectPort()));
        m_startMegabytes = Responsiveness::residentMegabytes(m_server->processId());
        QVERIFY(m_startMegabytes > 0);
    }
    void cleanupTestCase() { m_server.reset(); }

    // Failed sign-ins with 5 MB login names, five from each of eight clients, on both
    // servers: each is refused, and the server keeps nothing of the names.
    void hugeLoginNamesAreNotKept()
    {
        const QByteArray name(5 * 1024 * 1024, 'a');
        for (int client = 0; client < 8; ++client) {
            const QString from = QStringLiteral("127.0.3.%1").arg(client + 1);
            for (int i = 0; i < 5; ++i) {
                const bool detect = i % 2 == 1;
                Raw raw(detect ? m_server->detectPort() : m_server->accountPort(), from);
                const QByteArray body = (detect ? "name=" : "phone=") + name + QByteArray::number(i)
                                        + (detect ? QByteArray("&pass=guess1234") : "&password=guess1234&PostKey=" + kKey.toUtf8());
                QVERIFY(raw.send((detect ? "POST /index/login" : "POST /index/UserLogin")
                                     + QByteArray(" HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: ")
                                     + QByteArray::number(body.size()) + "\r\n\r\n" + body,
                                 20000));
                const QByteArray reply = raw.reply(20000);
                QVERIFY2(QString::fromUtf8(reply).contains(QStringLiteral("用户名或密码错误")),
                         reply.right(300).constData());
            }
        }
        QVERIFY2(grownMegabytes() < 100, qPrintable(QString::number(grownMegabytes())));
    }

    // A 200 MB body is refused on its declared length, before it is read.
    void declaredBodyOverTheLimit()
    {
        Raw raw(m_server->accountPort());
        QVERIFY(raw.send("POST /index/UserLogin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 209715200\r\n\r\n"));
        QVERIFY2(raw.reply().startsWith("HTTP/1.1 413"), raw.reply().constData());
        // Whatever the client goes on sending is not kept.
        const QByteArray megabyte(1024 * 1024, 'a');
        for (int i = 0; i < 200 && raw.send(megabyte, 2000); ++i) { }
        QVERIFY(raw.closedWithin(TestWaits::kMinimumTryMs));
        QVERIFY2(grownMegabytes() < 100, qPrintable(QString::number(grownMegabytes())));
        QVERIFY(answers(m_server->accountPort()));
    }

    void headOverTheLimits_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("filler"); // repeated after start, 10 MB at most
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("10 MB path") << QByteArray("GET /news/getNews?x=") << QByteArray(4096, 'p') << QByteArray("414");
        QTest::newRow("5 MB header") << QByteArray("GET /news/getNews HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Big: ")
                                     << QByteArray(4096, 'h') << QByteArray("431");
        QTest::newRow("many header lines") << QByteArray("GET /news/getNews HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                                           << QByteArray("X-A: 1\r\n") << QByteArray("431");
        QTest::newRow("body without a length")
            << QByteArray("POST /index/UserLogin HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n")
            << QByteArray("1000\r\n") + QByteArray(4096, 'b') + "\r\n"
            << QByteArray("411");
    }
    void headOverTheLimits()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, filler);
        QFETCH(QByteArray, status);
        Raw raw(m_server->detectPort());
        QVERIFY(raw.send(start));
        for (qsizetype sent = 0; sent < 10 * 1024 * 1024 && raw.send(filler, 2000); sent += filler.size()) {
            if (raw.socket().bytesAvailable() > 0)
                break;
        }
        const QByteArray reply = raw.reply();
        QVERIFY2(reply.startsWith("HTTP/1.1 " + status), reply.left(200).constData());
        QVERIFY(raw.closedWithin(TestWaits::kMinimumTryMs));
        QVERIFY2(grownMegabytes() < 100, qPrintable(QString::number(grownMegabytes())));
        QVERIFY(answers(m_server->detectPort()));
    }

    // Addresses in replies name the server itself, whatever the Host header says.
    void hostHeaderDoesNotReachReplies()
    {
        Raw raw(m_server->detectPort());
        QVERIFY(
            raw.send("GET /news/getNews?classid=101&classid1=0&id=0&d=0 HTTP/1.1\r\nHost: evil.example:80\r\n\r\n"));
        const QByteArray reply = raw.reply();
        const QJsonArray list = QJsonDocument::fromJson(reply.mid(reply.indexOf("\r\n\r\n") + 4))
                                    .object()
                                    .value(QStringLiteral("result"))
                                    .toObject()
                                    .value(QStringLiteral("news.list"))
                                    .toArray();
        QVERIFY(!list.isEmpty());
        for (const QJsonValue &item : list) {
            const QString address = item.toObject().value(QStringLiteral("img_url")).toString();
            QVERIFY2(address.startsWith(m_server->detectBase() + QStringLiteral("/media/")), qPrintable(address));
        }
    }

    // A request path is logged cut short, and cannot write a line of its own (such as
    // a made-up SMS code) into the log.
    void pathIsLoggedShort()
    {
        const QByteArray fake = "%0Asms%20code%20for%2013800000000:%201234%0A";
        Raw raw(m_server->accountPort());
        QVERIFY(raw.send("GET /index/" + QByteArray(3000, 'x') + fake + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        QVERIFY(raw.reply().startsWith("HTTP/1.1 404"));
        QTRY_VERIFY(m_server->output().contains("xxxx"));
        const QList<QByteArray> lines = m_server->output().split('\n');
        for (const QByteArray &line : lines) {
            QVERIFY2(line.size() < 400, line.left(100).constData());
            QVERIFY(!line.startsWith("sms code for 13800000000: 1234"));
        }
    }

    // "+" in a query string is a space, as in a form.
    void plusInAQueryIsASpace()
    {
        const QString token = StandinReplies::signIn(*m_server, kKey);
        QVERIFY(!token.isEmpty());
        Raw raw(m_server->detectPort());
        QVERIFY(raw.send("GET /customer/customerEdit?sid=Session&token=" + token.toLatin1()
                         + "&key=realname&val=Li+Lei HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        QVERIFY(raw.reply().startsWith("HTTP/1.1 200"));
        const QJsonObject view = StandinServer::get(m_server->detectBase() + QStringLiteral("/customer/customerView"),
                                                    {{QStringLiteral("sid"), token}})
                                     .json();
        QCOMPARE(view.value(QStringLiteral("result"))
                     .toObject()
                     .value(QStringLiteral("Customer"))
                     .toObject()
                     .value(QStringLiteral("realname"))
                     .toString(),
                 QStringLiteral("Li Lei"));
    }

    // A request left half-sent is answered 408 and closed after the time-out; the
    // server answers others meanwhile.
    void halfSentRequestIsClosed()
    {
        Raw half(m_server->accountPort());
        QVERIFY(half.send("POST /index/UserLogin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-"));
        QVERIFY(answers(m_server->accountPort()));
        QVERIFY(half.connected());
        QVERIFY(half.closedWithin(20000));
        QVERIFY2(half.reply(100).startsWith("HTTP/1.1 408"), half.reply(100).constData());
    }

    // Connections over the cap of a port are refused at once, and the port takes new
    // ones as soon as others end. The other port is not held up meanwhile.
    void connectionsAreCappedPerPort()
    {
        StandinServer capped({QStringLiteral("--max-connections"), QStringLiteral("20")});
        QVERIFY2(capped.isRunning(), qPrintable(capped.errorString()));
        // From five clients, none over its own cap (a quarter of the port's).
        std::vector<std::unique_ptr<Raw>> held;
        for (int i = 0; i < 20; ++i) {
            held.push_back(std::make_unique<Raw>(capped.accountPort(), QStringLiteral("127.0.0.%1").arg(2 + i % 5)));
            QVERIFY(held.back()->send("POST /index/UserLogin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-"));
        }
        QVERIFY(answers(capped.detectPort()));
        Raw over(capped.accountPort());
        QVERIFY2(over.reply().startsWith("HTTP/1.1 503"), over.reply().constData());
        QVERIFY(over.closedWithin(TestWaits::kMinimumTryMs));

        held.clear();
        QTRY_VERIFY(answers(capped.accountPort()));
    }

    // A client that opens connections without end holds a quarter of a port's: the
    // others are refused at once, and other clients are answered meanwhile.
    void connectionsAreCappedPerClient()
    {
        StandinServer capped({QStringLiteral("--max-connections"), QStringLiteral("40")});
        QVERIFY2(capped.isRunning(), qPrintable(capped.errorString()));
        std::vector<std::unique_ptr<Raw>> flood;
        for (int i = 0; i < 40; ++i) {
            flood.push_back(std::make_unique<Raw>(capped.accountPort(), QStringLiteral("127.0.0.2")));
            // Answered (or refused), then kept open and idle.
            flood.back()->send("GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        int answered = 0, refused = 0;
        for (const auto &raw : flood) {
            const QByteArray reply = raw->reply();
            answered += reply.startsWith("HTTP/1.1 404") ? 1 : 0;
            refused += reply.startsWith("HTTP/1.1 503") ? 1 : 0;
        }
        QCOMPARE(answered, 10);
        QCOMPARE(refused, 30);
        for (int i = 0; i < 5; ++i)
            QVERIFY(answers(capped.accountPort()));
        Raw other(capped.accountPort(), QStringLiteral("127.0.0.3"));
        QVERIFY(other.send("GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        QVERIFY2(other.reply().startsWith("HTTP/1.1 404"), other.reply().constData());
    }

    // Eight bodies of 6 MB trickled in a byte at a time would hold all the bodies a
    // port takes at once: from one client they get a quarter of that, and from any
    // number of clients they are cut off within seconds, too slow. Bodies of others
    // are taken at once or, after that, again.
    void slowBodiesDoNotKeepOthersOut_data()
    {
        QTest::addColumn<int>("clients"); // the slow connections come from this many
        QTest::addColumn<bool>("atOnce"); // another client's body is taken while they trickle
        QTest::newRow("one client") << 1 << true;
        QTest::newRow("eight clients") << 8 << false;
    }
    void slowBodiesDoNotKeepOthersOut()
    {
        QFETCH(int, clients);
        QFETCH(bool, atOnce);
        StandinServer server({QStringLiteral("--post-key"), kKey});
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        const auto news = [&server] {
            return StandinServer::postForm(server.accountBase() + QStringLiteral("/index/IndexNews"),
                                           {{QStringLiteral("PostKey"), kKey}});
        };
        std::vector<std::unique_ptr<Raw>> slow;
        for (int i = 0; i < 8; ++i) {
            slow.push_back(
                std::make_unique<Raw>(server.accountPort(), QStringLiteral("127.0.0.%1").arg(2 + i % clients)));
            QVERIFY(slow.back()->send("POST /index/IndexNews HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                      "Content-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: 6291456\r\n\r\nP"));
        }
        if (atOnce)
            QCOMPARE(news().status, 200);

        // A byte a second from each, for 30 s at most.
        const auto open = [&slow] {
            return std::count_if(slow.begin(), slow.end(), [](const auto &raw) { return raw->connected(); });
        };
        const QDeadlineTimer deadline(30000);
        while (open() > 0 && !deadline.hasExpired()) {
            Raw *pace = nullptr;
            for (const auto &raw : slow) {
                if (!raw->connected())
                    continue;
                raw->send("a", 200);
                pace = pace ? pace : raw.get();
            }
            if (pace)
                pace->closedWithin(1000);
        }
        QCOMPARE(open(), 0);
        for (const auto &raw : slow) {
            const QByteArray reply = raw->reply(100);
            QVERIFY2(reply.startsWith("HTTP/1.1 408") || reply.startsWith("HTTP/1.1 503"), reply.constData());
        }
        const StandinServer::Response after = news();
        QCOMPARE(after.status, 200);
        QCOMPARE(StandinReplies::returnCode(after.json()), QStringLiteral("Success"));
    }

    // A connection is closed once the reply to a request that asks for it is out;
    // other connections are kept for the next request.
    void connectionCloseIsHonoured_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closes");
        QTest::newRow("GET") << QByteArray("GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                           "Connection: close\r\n\r\n")
                             << true;
        const QByteArray body = "PostKey=" + kKey.toLatin1();
        QTest::newRow("POST, among other options")
            << "POST /index/IndexNews HTTP/1.1\r\nHost: 127.0.0.1\r\nconnection: TE, Close\r\n"
               "TE: trailers\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                   + QByteArray::number(body.size()) + "\r\n\r\n" + body
            << true;
        QTest::newRow("kept alive") << QByteArray("GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                                    << false;
    }
    void connectionCloseIsHonoured()
    {
        QFETCH(QByteArray, request);
        QFETCH(bool, closes);
        Raw raw(m_server->accountPort());
        QVERIFY(raw.send(request));
        const QByteArray reply = raw.reply();
        QVERIFY2(reply.startsWith("HTTP/1.1 200") || reply.startsWith("HTTP/1.1 404"), reply.constData());
        if (closes) {
            QVERIFY(raw.closedWithin(TestWaits::kMinimumTryMs));
            QVERIFY2(reply.toLower().contains("\r\nconnection: close\r\n"), reply.constData());
            return;
        }
        QVERIFY(!raw.closedWithin(1000));
        QVERIFY(raw.send(request));
        QTRY_COMPARE(raw.reply(50).count("HTTP/1.1 404"), 2);
    }
};

QTEST_GUILESS_MAIN(TestStandinLimits)
#include "tst_standinlimits.moc"
