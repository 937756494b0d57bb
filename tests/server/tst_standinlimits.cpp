// The stand-in servers' HTTP layer under abuse, over raw connections: declared
// bodies, request lines and header blocks over their limits are refused before they
// are read, half-sent requests and slow bodies are closed after their time, connections
// and bodies in flight are capped per port and per client, a connection is closed
// when its client asks, and what a request says about itself (Host header, path) does
// not reach reply addresses or the log unchecked. Replies a client does not read are
// not piled up, a head framed in an odd way cannot hide a body, pictures cut short
// cost no decoding, and a reply a client takes slowly reaches it whole.
//
// Every client here is on the loopback network, 127.0.0.0/8: connections bound to
// 127.0.0.2 and up come from other clients than the tests' own, from 127.0.0.1.

#include "StandinReplies.h"
#include "support/Responsiveness.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QBuffer>
#include <QImage>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// One raw connection to a port of the stand-in.
class Raw
{
public:
    // From `from` when given (a loopback address), otherwise from 127.0.0.1.
    explicit Raw(quint16 port, const QString &from = {})
    {
        if (!from.isEmpty())
            m_socket.bind(QHostAddress(from));
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        m_socket.waitForConnected(TestWaits::kMinimumTryMs);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    // Writes as much as the peer takes within the time; false once it stopped taking.
    bool send(const QByteArray &bytes, int ms = TestWaits::kMinimumTryMs)
    {
        if (!connected() || m_socket.write(bytes) != bytes.size())
            return false;
        QDeadlineTimer deadline(ms);
        while (m_socket.bytesToWrite() > 0 && connected() && !deadline.hasExpired())
            m_socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        return m_socket.bytesToWrite() == 0 && connected();
    }
    // What came back within the time (until the header block and its declared body are in).
    QByteArray reply(int ms = TestWaits::kMinimumTryMs)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            m_received += m_socket.readAll();
            const qsizetype end = m_received.indexOf("\r\n\r\n");
            if (end >= 0) {
                const qsizetype at = m_received.toLower().indexOf("content-length:");
                const qsizetype length =
                    at < 0 ? 0
                           : m_received.mid(at + 15, m_received.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                if (m_received.size() >= end + 4 + length)
                    break;
            }
            if (!connected() && m_socket.bytesAvailable() == 0)
                break;
            m_socket.waitForReadyRead(50);
        }
        return m_received;
    }
    // True once the server closed the connection within the time.
    bool closedWithin(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (connected() && !deadline.hasExpired()) {
            m_socket.waitForReadyRead(50);
            m_received += m_socket.readAll();
        }
        return !connected();
    }
    QTcpSocket &socket() { return m_socket; }
    // Reads at most `bytes` of what has arrived (a client that reads slowly).
    void take(qint64 bytes)
    {
        m_socket.waitForReadyRead(50);
        m_received += m_socket.read(bytes);
    }
    const QByteArray &received() const { return m_received; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

// A multipart upload of one picture to the account/content server's public upload.
QByteArray pictureUpload(const QByteArray &picture, const QByteArray &type)
{
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"updoimgfile\"; filename=\"a.png\"\r\n"
                            "Content-Type: "
                            + type + "\r\n\r\n" + picture + "\r\n--XyZ--\r\n";
    return "POST /fileupload/douploadimg/client HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A picture of noise, some megabyte stored as JPEG: its address on the server.
QString uploadNoise(const StandinServer &server)
{
    QImage noise(1024, 1024, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 95);
    return StandinReplies::returnInfo(
               StandinServer::postMultipart(server.accountBase() + QStringLiteral("/fileupload/douploadimg/client"), {},
                                            QStringLiteral("updoimgfile"), QStringLiteral("noise.jpg"), "image/jpeg",
                                            jpeg)
                   .json())
        .value(QStringLiteral("file_path"))
        .toString();
}

// The statuses of the complete replies in `bytes`, in order.
QList<QByteArray> statusesOf(const QByteArray &bytes)
{
    QList<QByteArray> statuses;
    qsizetype at = 0;
    while (true) {
        const qsizetype end = bytes.indexOf("\r\n\r\n", at);
        if (end < 0)
            break;
        const QByteArray head = bytes.mid(at, end - at).toLower();
        const qsizetype lengthAt = head.indexOf("content-length:");
        const qsizetype length = lengthAt < 0 ? 0
                                              : head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15)
                                                    .trimmed()
                                                    .toLongLong();
        if (bytes.size() < end + 4 + length)
            break;
        statuses.append(head.mid(9, 3));
        at = end + 4 + length;
    }
    return statuses;
}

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

    // True when a plain request to the port is answered (both servers serve pictures).
    static bool answers(quint16 port)
    {
        Raw raw(port);
        raw.send("GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return raw.reply().startsWith("HTTP/1.1 404");
    }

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

    // 64 connections of one client each ask 60 times for a picture of some megabyte
    // and never read: a connection's next request is read only once the reply before
    // it is sent, so what waits is what the system's socket buffers take, not the
    // server's memory, and another client is answered meanwhile.
    void unreadRepliesAreNotPiledUp()
    {
        const QString address = uploadNoise(*m_server);
        QVERIFY2(!address.isEmpty(), "the picture was not taken");
        const QByteArray path = QUrl(address).path().toLatin1();
        const qint64 before = m_server->output().count(path);
        std::vector<std::unique_ptr<Raw>> readers;
        const QByteArray get = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (int i = 0; i < 64; ++i) {
            readers.push_back(std::make_unique<Raw>(m_server->accountPort(), QStringLiteral("127.0.4.1")));
            readers.back()->socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            QVERIFY(readers.back()->send(get.repeated(60)));
        }
        QTRY_VERIFY(m_server->output().count(path) - before >= 64);
        QVERIFY(answers(m_server->accountPort()));
        QVERIFY(!StandinReplies::signIn(*m_server, kKey).isEmpty());
        QVERIFY2(m_server->output().count(path) - before < 64 * 60 / 2,
                 qPrintable(QString::number(m_server->output().count(path) - before)));
        QVERIFY2(grownMegabytes() < 200, qPrintable(QString::number(grownMegabytes())));
    }

    // Heads the parser frames otherwise than a careless reader would, each before a
    // body of 7 MB that ends in a request of its own: the body is refused or read as
    // (refused) requests, never taken past the limit, and the request in it is not
    // answered.
    void oddHeadsHideNoBody_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QList<QByteArray>>("statuses");
        const QByteArray start = "POST /index/IndexNews HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        QTest::newRow("length in a folded line")
            << start + "X-Note: a\r\n Content-Length: %1\r\n\r\n" << QList<QByteArray> {"200", "414"};
        QTest::newRow("header name with a space")
            << start + "Bad Name: 1\r\nContent-Length: %1\r\n\r\n" << QList<QByteArray> {"400"};
        QTest::newRow("length continued on the next line")
            << start + "Content-Length: 5\r\n 6\r\n\r\n" << QList<QByteArray> {"400"};
        QTest::newRow("two lengths") << start + "Content-Length: 5\r\nContent-Length: %1\r\n\r\n"
                                     << QList<QByteArray> {"400"};
    }
    void oddHeadsHideNoBody()
    {
        QFETCH(QByteArray, head);
        QFETCH(QList<QByteArray>, statuses);
        const QByteArray hidden = "GET /index/HiddenRequest HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const QByteArray body = QByteArray(7 * 1024 * 1024, 'a') + "\r\n\r\n" + hidden;
        Raw raw(m_server->accountPort());
        raw.send(head.replace("%1", QByteArray::number(body.size())));
        for (qsizetype at = 0; at < body.size() && raw.send(body.mid(at, 256 * 1024), 2000); at += 256 * 1024) { }
        QVERIFY(raw.closedWithin(TestWaits::kMinimumTryMs));
        QCOMPARE(statusesOf(raw.reply(100)), statuses);
        QVERIFY(answers(m_server->accountPort()));
        QVERIFY(!m_server->output().contains("HiddenRequest"));
        QVERIFY2(grownMegabytes() < 100, qPrintable(QString::number(grownMegabytes())));
    }

    // PNGs that declare 4096 x 4096 pixels and are cut short, 16 at once from each of
    // four clients: refused on their bytes, before any decoding, so a sign-in of
    // another client beside them is checked, not turned away as busy.
    void picturesCutShortCostNoDecoding()
    {
        QImage white(4096, 4096, QImage::Format_RGB32);
        white.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        white.save(&buffer, "PNG");
        const QByteArray upload = pictureUpload(png.left(png.size() * 9 / 10), "image/png");
        std::vector<std::unique_ptr<Raw>> uploads;
        for (int i = 0; i < 64; ++i) {
            uploads.push_back(
                std::make_unique<Raw>(m_server->accountPort(), QStringLiteral("127.0.5.%1").arg(1 + i % 4)));
            QVERIFY(uploads.back()->send(upload));
        }
        const QJsonObject signIn = StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/UserLogin"),
                                                           {{QStringLiteral("phone"), StandinServer::demoPhone()},
                                                            {QStringLiteral("password"), StandinServer::demoPassword()},
                                                            {QStringLiteral("PostKey"), kKey}})
                                       .json();
        QCOMPARE(StandinReplies::returnCode(signIn), QStringLiteral("Success"));
        for (const auto &raw : uploads) {
            const QByteArray reply = raw->reply();
            QVERIFY2(QString::fromUtf8(reply).contains(QStringLiteral("图片格式不正确")), reply.right(200).constData());
        }
    }

    // A client that takes a large reply slowly, over longer than a connection may be
    // idle, gets all of it: the idle time counts from the reply, not the request.
    void slowReaderGetsItsWholeReply()
    {
        const QString address = uploadNoise(*m_server);
        QVERIFY2(!address.isEmpty(), "the picture was not taken");
        const QByteArray path = QUrl(address).path().toLatin1();
        const QByteArray picture = StandinServer::get(address).body;
        QVERIFY(picture.size() > 100000);
        Raw raw(m_server->accountPort());
        raw.socket().setReadBufferSize(4096);
        raw.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        QVERIFY(raw.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        // The whole of it over some 35 s.
        const qint64 step = picture.size() / 70 + 1;
        while (raw.received().size() < picture.size() && (raw.connected() || raw.socket().bytesAvailable() > 0)) {
            raw.take(step);
            QTest::qWait(450);
        }
        QVERIFY2(raw.received().endsWith(picture), qPrintable(QStringLiteral("%1 of %2 bytes")
                                                                   .arg(raw.received().size())
                                                                   .arg(picture.size())));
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
