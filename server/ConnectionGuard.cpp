#include "ConnectionGuard.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/resource.h>

namespace {

// How often a body being received is looked at: its pauses, its rate and its deadline.
constexpr int kBodyCheckMs = 500;

QByteArray statusLine(int status)
{
    switch (status) {
    case 400:
        return "400 Bad Request";
    case 408:
        return "408 Request Timeout";
    case 411:
        return "411 Length Required";
    case 413:
        return "413 Payload Too Large";
    case 414:
        return "414 URI Too Long";
    case 431:
        return "431 Request Header Fields Too Large";
    default:
        return "503 Service Unavailable";
    }
}

// The whole answer of a refused request; the connection is closed after it.
QByteArray refusal(int status, const QByteArray &reason)
{
    const QByteArray body = "{\"error\":\"" + reason + "\"}";
    return "HTTP/1.1 " + statusLine(status) + "\r\nContent-Type: application/json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A connection whose bytes are looked at by a reader of the HTTP framing before the
// HTTP server reads them (see ConnectionGuard.h).
class GuardedSocket : public QTcpSocket
{
public:
    GuardedSocket(GuardedTcpServer *server)
        : m_server(server)
        , m_limits(server->limits())
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { timedOut(); });
        QObject::connect(this, &QAbstractSocket::disconnected, this, [this] {
            releaseReserved();
            releaseCount();
        });
        // Connected before the HTTP server connects its own reader, so this one runs
        // first on every arrival. The HTTP server reads everything there is each time,
        // so what is available here has just arrived.
        QObject::connect(this, &QIODevice::readyRead, this, [this] { arrived(); });
        wait(Waiting::Head, m_limits.headTimeoutMs);
    }
    ~GuardedSocket() override
    {
        releaseReserved();
        releaseCount();
    }

    // The client (address) the connection counts against, once it is accepted.
    void setCounted(const QHostAddress &client)
    {
        m_client = client;
        m_counted = true;
    }

    // Answers and closes at once (a connection over the cap).
    void refuseNow(int status, const QByteArray &reason)
    {
        m_refused = true;
        m_answer = refusal(status, reason);
        closeRefused();
    }

private:
    // Linger: a refused request's answer is out; what the client still sends is read
    // and dropped for a moment, so that the answer is not lost to a reset connection.
    enum class Waiting { Head, Body, NextRequest, Linger, Closing };

    void arrived()
    {
        const qint64 count = bytesAvailable();
        if (m_refused) {
            drop(count);
            return;
        }
        if (count <= 0)
            return;
        // Within a body only the count matters.
        if (m_waiting == Waiting::Body && count < m_bodyLeft) {
            m_bodyLeft -= count;
            m_lastArrivalMs = m_bodyClock.elapsed();
            return;
        }
        const QByteArray bytes = peek(count);
        if (!take(bytes.constData(), bytes.size())) {
            // Nothing of a refused request reaches the HTTP server.
            drop(count);
            closeRefused();
        }
    }

    // Reads and forgets, through one small buffer: the HTTP server's read transaction
    // (which would keep everything read) is ended first.
    void drop(qint64 count)
    {
        if (isTransactionStarted())
            commitTransaction();
        char sink[16384];
        while (count > 0) {
            const qint64 got = read(sink, qMin<qint64>(count, sizeof sink));
            if (got <= 0)
                break;
            count -= got;
        }
    }

    void wait(Waiting what, int ms)
    {
        m_waiting = what;
        m_timer.start(ms);
    }

    // Follows the framing over the bytes just read; false when the request is refused.
    bool take(const char *data, qint64 count)
    {
        while (count > 0) {
            if (m_waiting == Waiting::NextRequest)
                wait(Waiting::Head, m_limits.headTimeoutMs);
            if (m_waiting == Waiting::Body) {
                const qint64 part = qMin(count, m_bodyLeft);
                m_bodyLeft -= part;
                data += part;
                count -= part;
                if (m_bodyLeft == 0)
                    requestDone();
                else
                    m_lastArrivalMs = m_bodyClock.elapsed();
                continue;
            }
            // The header block: kept until its blank line, within its limits.
            const qsizetype limit = m_limits.maxRequestLine + m_limits.maxHeaderBytes + 4;
            const qsizetype before = m_head.size();
            const qsizetype part = qsizetype(qMin<qint64>(count, limit - before + 1));
            m_head.append(data, part);
            const qsizetype end = m_head.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
            if (end < 0) {
                const qsizetype lineEnd = m_head.indexOf("\r\n");
                if ((lineEnd < 0 && m_head.size() > m_limits.maxRequestLine) || lineEnd > m_limits.maxRequestLine)
                    return refuse(414, "request line too long");
                if (m_head.size() >= limit)
                    return refuse(431, "header block too large");
                data += part;
                count -= part;
                continue;
            }
            const qsizetype used = end + 4 - before;
            m_head.truncate(end + 4);
            if (!headerBlockRead())
                return false;
            m_head.clear();
            data += used;
            count -= used;
        }
        return true;
    }

    // Checks the complete header block in m_head and expects its body.
    bool headerBlockRead()
    {
        const QList<QByteArray> lines = m_head.left(m_head.size() - 4).split('\n');
        if (lines.first().size() > m_limits.maxRequestLine + 1)
            return refuse(414, "request line too long");
        if (m_head.size() - lines.first().size() > m_limits.maxHeaderBytes)
            return refuse(431, "header block too large");
        if (lines.size() - 1 > m_limits.maxHeaderLines)
            return refuse(431, "too many header lines");
        qint64 length = 0;
        bool lengthSeen = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "transfer-encoding")
                return refuse(411, "a body needs a Content-Length");
            if (name != "content-length")
                continue;
            bool ok = value.size() <= 18 && !value.isEmpty();
            for (char c : value)
                ok = ok && c >= '0' && c <= '9';
            const qint64 declared = ok ? value.toLongLong(&ok) : -1;
            if (!ok || (lengthSeen && declared != length))
                return refuse(400, "bad Content-Length");
            length = declared;
            lengthSeen = true;
        }
        if (length > m_limits.maxBody)
            return refuse(413, "request body too large");
        if (length == 0) {
            requestDone();
            return true;
        }
        if (!m_server)
            return refuse(503, "server busy");
        const QByteArray busy = m_server->reserveBody(m_client, length);
        if (!busy.isEmpty())
            return refuse(503, busy);
        m_reserved = length;
        m_bodyLength = length;
        m_bodyLeft = length;
        m_bodyClock.start();
        m_lastArrivalMs = 0;
        wait(Waiting::Body, kBodyCheckMs);
        return true;
    }

    // Why the body being received is refused now, or empty while it is on time.
    QByteArray bodyLate() const
    {
        const qint64 elapsed = m_bodyClock.elapsed();
        if (elapsed - m_lastArrivalMs >= m_limits.bodyStallMs)
            return "request body stalled";
        if (elapsed >= m_limits.bodyTimeoutMs)
            return "request body not complete in time";
        const qint64 received = m_bodyLength - m_bodyLeft;
        if (elapsed > m_limits.bodyGraceMs
            && received < m_limits.minBodyRate * (elapsed - m_limits.bodyGraceMs) / 1000)
            return "request body too slow";
        return {};
    }

    void requestDone()
    {
        releaseReserved();
        wait(Waiting::NextRequest, m_limits.idleTimeoutMs);
    }

    void releaseCount()
    {
        if (m_counted && m_server)
            m_server->connectionEnded(m_client);
        m_counted = false;
    }

    void releaseReserved()
    {
        if (m_reserved && m_server)
            m_server->releaseBody(m_client, m_reserved);
        m_reserved = 0;
    }

    bool refuse(int status, const QByteArray &reason)
    {
        m_refused = true;
        m_answer = refusal(status, reason);
        if (m_server)
            m_server->refused(status, reason);
        return false;
    }

    void closeRefused()
    {
        releaseReserved();
        releaseCount();
        if (state() != ConnectedState) {
            closeSoon();
            return;
        }
        write(m_answer);
        wait(Waiting::Linger, 1000);
    }

    // Closes the connection, and removes the socket once it is closed: after a request
    // it cannot parse, the HTTP server lets go of the socket without removing it.
    void closeSoon()
    {
        releaseCount();
        disconnectFromHost();
        wait(Waiting::Closing, 2000);
    }

    void timedOut()
    {
        switch (m_waiting) {
        case Waiting::Linger:
            closeSoon();
            return;
        case Waiting::Closing:
            if (state() != UnconnectedState)
                abort();
            deleteLater();
            return;
        case Waiting::NextRequest:
            closeSoon(); // an idle kept-alive connection ends quietly
            return;
        case Waiting::Head:
        case Waiting::Body: {
            if (state() != ConnectedState) {
                closeSoon();
                return;
            }
            const QByteArray late = m_waiting == Waiting::Head ? "request head not complete in time" : bodyLate();
            if (late.isEmpty()) {
                m_timer.start(kBodyCheckMs);
                return;
            }
            refuse(408, late);
            closeRefused();
            return;
        }
        }
    }

    QPointer<GuardedTcpServer> m_server;
    const ConnectionLimits m_limits;
    QTimer m_timer;
    Waiting m_waiting = Waiting::Head;
    QByteArray m_head;
    QHostAddress m_client;
    QElapsedTimer m_bodyClock;  // from the end of the body's header block
    qint64 m_lastArrivalMs = 0; // on m_bodyClock
    qint64 m_bodyLength = 0;
    qint64 m_bodyLeft = 0;
    qint64 m_reserved = 0;
    bool m_refused = false;
    bool m_counted = false;
    QByteArray m_answer;
};

} // namespace

GuardedTcpServer::GuardedTcpServer(ConnectionLimits limits, std::function<void(int, const QByteArray &)> log,
                                   QObject *parent)
    : QTcpServer(parent)
    , m_limits(limits)
    , m_log(std::move(log))
{
    // Out of file handles, the system refuses to accept and Qt stops listening: try
    // again a little later instead of staying deaf.
    connect(this, &QTcpServer::acceptError, this,
            [this](QAbstractSocket::SocketError) { QTimer::singleShot(200, this, [this] { resumeAccepting(); }); });
}

QByteArray GuardedTcpServer::reserveBody(const QHostAddress &client, qint64 bytes)
{
    if (m_bodiesInFlight + bytes > m_limits.maxBodiesInFlight)
        return "server busy";
    Share &share = m_clients[client];
    if (share.bodies + bytes > m_limits.maxClientBodies)
        return "too many bodies from one client";
    share.bodies += bytes;
    m_bodiesInFlight += bytes;
    return {};
}

void GuardedTcpServer::releaseBody(const QHostAddress &client, qint64 bytes)
{
    m_bodiesInFlight -= bytes;
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    it->bodies -= bytes;
    forgetIfIdle(client);
}

void GuardedTcpServer::connectionEnded(const QHostAddress &client)
{
    --m_connections;
    const auto it = m_clients.find(client);
    if (it == m_clients.end())
        return;
    --it->connections;
    forgetIfIdle(client);
}

void GuardedTcpServer::forgetIfIdle(const QHostAddress &client)
{
    const auto it = m_clients.find(client);
    if (it != m_clients.end() && it->connections <= 0 && it->bodies <= 0)
        m_clients.erase(it);
}

void GuardedTcpServer::refused(int status, const QByteArray &reason) const
{
    if (m_log)
        m_log(status, reason);
}

void GuardedTcpServer::incomingConnection(qintptr handle)
{
    auto *socket = new GuardedSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // Replies go out whole at once; waiting to fill segments would only delay them.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QHostAddress client = socket->peerAddress();
    const QByteArray full = m_connections >= m_limits.maxConnections ? QByteArray("too many connections")
                            : m_clients.value(client).connections >= m_limits.maxClientConnections
                                ? QByteArray("too many connections from one client")
                                : QByteArray();
    if (!full.isEmpty()) {
        refused(503, full);
        socket->refuseNow(503, full);
        return;
    }
    ++m_connections;
    ++m_clients[client].connections;
    socket->setCounted(client);
    addPendingConnection(socket);
}

int connectionCapFor(int servers)
{
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 64;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = qMin<rlim_t>(files.rlim_max, 8192);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    // Leave room for the state database, pictures being read and the process's own.
    const qint64 available = qint64(files.rlim_cur) - 64;
    return int(qBound(qint64(16), available / qMax(1, servers), qint64(1024)));
}
