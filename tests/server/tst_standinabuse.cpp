// The stand-in against a hostile client, over raw connections: replies a client does
// not read are not piled up, a head framed in an odd way cannot hide a body, pictures
// cut short cost no decoding, and a reply a client takes slowly reaches it whole.
//
// Every client here is on the loopback network, 127.0.0.0/8: connections bound to
// 127.0.0.2 and up come from other clients than the tests' own, from 127.0.0.1.

#include "RawConnection.h"
#include "StandinReplies.h"
#include "support/Responsiveness.h"

#include <QJsonObject>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

} // namespace

class TestStandinAbuse : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    qint64 m_startMegabytes = 0;

    // What the server's memory grew by since the start (nothing to measure with
    // AddressSanitizer, whose quarantine keeps freed memory).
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
        QVERIFY(answers(m_server->accountPort()));
        m_startMegabytes = Responsiveness::residentMegabytes(m_server->processId());
        QVERIFY(m_startMegabytes > 0);
    }
    void cleanupTestCase() { m_server.reset(); }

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

};

QTEST_GUILESS_MAIN(TestStandinAbuse)
#include "tst_standinabuse.moc"
