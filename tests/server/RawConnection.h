#pragma once

// Raw connections to the stand-in, for its tests of the HTTP layer, and what they send
// and read.

#include "StandinReplies.h"
#include "support/TestWaits.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QImage>
#include <QRandomGenerator>
#include <QTcpSocket>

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
    // True when a plain request to the port is answered (both servers serve pictures).
    static bool answers(quint16 port)
    {
        Raw raw(port);
        raw.send("GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return raw.reply().startsWith("HTTP/1.1 404");
    }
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
inline QByteArray pictureUpload(const QByteArray &picture, const QByteArray &type)
{
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"updoimgfile\"; filename=\"a.png\"\r\n"
                            "Content-Type: "
                            + type + "\r\n\r\n" + picture + "\r\n--XyZ--\r\n";
    return "POST /fileupload/douploadimg/client HTTP/1.1\r\nHost: 127.0.0.1\r\n"
           "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A picture of noise, some megabyte stored as JPEG: its address on the server.
inline QString uploadNoise(const StandinServer &server)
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

// The replies in `bytes`, as (status line, body) pairs, while they are complete; the
// status lines in small letters.
inline QList<QPair<QByteArray, QByteArray>> splitReplies(const QByteArray &bytes)
{
    QList<QPair<QByteArray, QByteArray>> replies;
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
        replies.append({head.left(head.indexOf("\r\n")), bytes.mid(end + 4, length)});
        at = end + 4 + length;
    }
    return replies;
}

// The statuses ("200") of the complete replies in `bytes`, in order.
inline QList<QByteArray> statusesOf(const QByteArray &bytes)
{
    QList<QByteArray> statuses;
    for (const auto &reply : splitReplies(bytes))
        statuses.append(reply.first.mid(9, 3));
    return statuses;
}

