#include "support/ScriptedHttpPeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {
int g_unanswered = 0;
} // namespace

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::make(int status, const QByteArray &contentType, const QByteArray &body)
{
    Reply r;
    r.status = status;
    if (!contentType.isEmpty())
        r.headers.append({"Content-Type", contentType});
    r.body = body;
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::json(const QByteArray &body, int status)
{
    return make(status, "application/json; charset=utf-8", body);
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::raw(const QByteArray &bytes)
{
    Reply r;
    r.action = Raw;
    r.body = bytes;
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::close()
{
    Reply r;
    r.action = Close;
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::later(int msec, Reply reply)
{
    reply.delayMs = msec;
    return reply;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::neverAnswer()
{
    Reply r;
    r.action = NeverAnswer;
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::endless(const QByteArray &contentType, const QByteArray &start,
                                                         const QByteArray &filler, qint64 declaredLength)
{
    Reply r = make(200, contentType, start);
    r.action = Endless;
    r.filler = filler.isEmpty() ? QByteArray(" ") : filler;
    if (declaredLength > 0)
        r.headers.append({"Content-Length", QByteArray::number(declaredLength)});
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::endlessChunk(const QByteArray &contentType,
                                                              const QByteArray &chunkSizeHex, const QByteArray &filler)
{
    Reply r = endless(contentType, chunkSizeHex + "\r\n", filler);
    r.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::flooding(Reply endlessReply)
{
    endlessReply.flood = true;
    return endlessReply;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::redirect(int status, const QByteArray &location)
{
    Reply r = make(status, "text/html", "<a href=\"" + location + "\">moved</a>");
    r.headers.append({"Location", location});
    return r;
}

ScriptedHttpPeer::Reply ScriptedHttpPeer::Reply::trickle(const QByteArray &contentType, qint64 declaredLength,
                                                         int periodMs)
{
    Reply r = make(200, contentType, QByteArray());
    r.action = Trickle;
    r.headers.append({"Content-Length", QByteArray::number(declaredLength)});
    r.periodMs = qMax(1, periodMs);
    r.filler = "x";
    return r;
}

QVariantMap ScriptedHttpPeer::decodeFormText(const QByteArray &text, bool plusIsSpace)
{
    QVariantMap map;
    if (text.isEmpty())
        return map;
    for (const QByteArray &pair : text.split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        QByteArray key = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        if (plusIsSpace) {
            key.replace('+', ' ');
            value.replace('+', ' ');
        }
        map.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                   QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return map;
}

QVariantMap ScriptedHttpPeer::Request::queryItems() const
{
    return decodeFormText(rawQuery, true);
}

QVariantMap ScriptedHttpPeer::Request::formItems() const
{
    return decodeFormText(body, true);
}

QList<ScriptedHttpPeer::Request::Part> ScriptedHttpPeer::Request::multipartParts() const
{
    QList<Part> parts;
    const QByteArray type = headers.value("content-type");
    const int b = type.indexOf("boundary=");
    if (b < 0)
        return parts;
    QByteArray boundary = type.mid(b + 9);
    const int semi = boundary.indexOf(';');
    if (semi >= 0)
        boundary.truncate(semi);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;

    int pos = body.indexOf(delimiter);
    while (pos >= 0) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break;
        if (body.mid(pos, 2) == "\r\n")
            pos += 2;
        const int headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            break;
        const int next = body.indexOf("\r\n" + delimiter, headerEnd + 4);
        if (next < 0)
            break;
        Part part;
        const QList<QByteArray> lines = body.mid(pos, headerEnd - pos).split('\n');
        for (QByteArray line : lines) {
            line = line.trimmed();
            const int colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                static const QRegularExpression nameRe(QStringLiteral("\\bname=\"([^\"]*)\""));
                static const QRegularExpression fileRe(QStringLiteral("filename=\"([^\"]*)\""));
                const QString v = QString::fromUtf8(value);
                const auto n = nameRe.match(v);
                if (n.hasMatch())
                    part.name = n.captured(1);
                const auto f = fileRe.match(v);
                if (f.hasMatch())
                    part.fileName = f.captured(1);
            }
        }
        part.data = body.mid(headerEnd + 4, next - headerEnd - 4);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}

bool ScriptedHttpPeer::waitUntil(const std::function<bool()> &done, int timeoutMsec)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer tick; // a wake-up now and then, also when nothing else happens
    tick.start(10);
    while (!done()) {
        if (elapsed.elapsed() > TestWaits::tryTimeout(timeoutMsec))
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

int ScriptedHttpPeer::unansweredRequests()
{
    return g_unanswered;
}

ScriptedHttpPeer::ScriptedHttpPeer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_default = Reply::make(404, "text/plain", "not scripted");
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpPeer::onNewConnection);
}

ScriptedHttpPeer::ScriptedHttpPeer(const QString &address, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_default = Reply::make(404, "text/plain", "not scripted");
    m_server->listen(QHostAddress(address), 0);
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedHttpPeer::onNewConnection);
}

ScriptedHttpPeer::~ScriptedHttpPeer()
{
    const auto sockets = m_buffers.keys();
    for (QTcpSocket *s : sockets) {
        s->disconnect(this);
        // A reply already written goes out before the connection ends: a test that saw
        // its request may end before the event loop has handed the reply to the network,
        // and the client would then fail on a reply the test meant it to have.
        s->flush();
        s->abort();
    }
}

bool ScriptedHttpPeer::isListening() const
{
    return m_server->isListening();
}

quint16 ScriptedHttpPeer::port() const
{
    return m_server->serverPort();
}

QString ScriptedHttpPeer::baseUrl() const
{
    return QStringLiteral("http://%1:%2").arg(m_server->serverAddress().toString()).arg(port());
}

void ScriptedHttpPeer::enqueue(const Reply &reply)
{
    m_queue.append(reply);
}

void ScriptedHttpPeer::setDefaultReply(const Reply &reply)
{
    m_default = reply;
}

void ScriptedHttpPeer::close()
{
    m_server->close();
}

void ScriptedHttpPeer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_buffers.insert(socket, QByteArray());
        m_mostOpen = qMax(m_mostOpen, ++m_open);
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedHttpPeer::onReadyRead(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        if (lines.isEmpty())
            return;
        const QList<QByteArray> first = lines.first().trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        const int q = request.target.indexOf('?');
        request.path = QUrl::fromPercentEncoding(q < 0 ? request.target : request.target.left(q));
        request.rawQuery = q < 0 ? QByteArray() : request.target.mid(q + 1);
        m_requests.append(request);
        answer(socket, request);
        if (!m_buffers.contains(socket))
            return;
    }
}

void ScriptedHttpPeer::enqueueFor(const QString &path, const Reply &reply)
{
    m_pathQueues[path].append(reply);
}

void ScriptedHttpPeer::setDefaultReplyFor(const QString &path, const Reply &reply)
{
    m_pathDefaults.insert(path, reply);
}

void ScriptedHttpPeer::answer(QTcpSocket *socket, const Request &request)
{
    Reply reply;
    if (!m_pathQueues.value(request.path).isEmpty())
        reply = m_pathQueues[request.path].takeFirst();
    else if (m_pathDefaults.contains(request.path))
        reply = m_pathDefaults.value(request.path);
    else
        reply = m_queue.isEmpty() ? m_default : m_queue.takeFirst();
    if (reply.delayMs > 0) {
        const int delay = reply.delayMs;
        reply.delayMs = 0;
        QPointer<QTcpSocket> later(socket);
        QTimer::singleShot(delay, this, [this, later, reply] {
            if (later)
                respond(later, reply);
        });
        return;
    }
    respond(socket, reply);
}

void ScriptedHttpPeer::respond(QTcpSocket *socket, const Reply &reply)
{
    switch (reply.action) {
    case Reply::NeverAnswer:
        // Counted until the connection goes (closed by the client or with this peer).
        ++g_unanswered;
        connect(socket, &QObject::destroyed, [] { --g_unanswered; });
        return;
    case Reply::Close:
        m_buffers.remove(socket);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    case Reply::Raw:
        socket->write(reply.body);
        break;
    case Reply::Endless:
        m_buffers.remove(socket);
        socket->disconnect(this);
        sendEndless(socket, reply);
        return;
    case Reply::Trickle:
        m_buffers.remove(socket);
        socket->disconnect(this);
        sendTrickle(socket, reply);
        return;
    case Reply::Respond: {
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
        for (const auto &h : reply.headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += reply.body;
        socket->write(out);
        break;
    }
    }
    m_buffers.remove(socket);
    socket->disconnect(this);
    socket->disconnectFromHost();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() == QAbstractSocket::UnconnectedState)
        socket->deleteLater();
}

void ScriptedHttpPeer::sendEndless(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    m_endlessBytes += reply.body.size();
    ++m_endlessRunning;

    // Sends at most kEndlessPieceBytes every kEndlessPeriodMs (about 64 MB/s, a fast
    // network, never faster), keeping no more than a megabyte queued on the socket,
    // so the peer itself stays small however long the client goes on. At loopback
    // speed the network layer, on its own thread, would take a chunked body faster
    // than any event loop hands it on: what piles up then is in the network layer,
    // and the client's limits are what is being tried here.
    QByteArray chunk;
    while (chunk.size() < kEndlessPieceBytes)
        chunk += reply.filler;
    const auto more = [this, socket, chunk] {
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 1024 * 1024) {
            socket->write(chunk);
            m_endlessBytes += chunk.size();
        }
    };
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        socket->disconnect(this);
        --m_endlessRunning;
        socket->deleteLater();
    });
    if (reply.flood) {
        // Whenever the connection has taken some: as fast as the client's side
        // of the connection has room, whatever the client does.
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
        return;
    }
    auto *pace = new QTimer(socket);
    connect(pace, &QTimer::timeout, socket, more);
    pace->start(kEndlessPeriodMs);
}

void ScriptedHttpPeer::sendTrickle(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    for (const auto &h : reply.headers)
        head += h.first + ": " + h.second + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + reply.body);
    auto *timer = new QTimer(socket);
    const QByteArray byte = reply.filler.left(1);
    connect(timer, &QTimer::timeout, socket, [socket, byte] {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write(byte);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    timer->start(reply.periodMs);
}

ScriptedHttpPeerThread::ScriptedHttpPeerThread(const ScriptedHttpPeer::Reply &reply)
    : m_thread(new QThread)
    , m_context(new QObject)
{
    m_context->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(
        m_context,
        [this, reply] {
            m_peer = new ScriptedHttpPeer;
            m_peer->setDefaultReply(reply);
            m_baseUrl = m_peer->baseUrl();
        },
        Qt::BlockingQueuedConnection);
}

ScriptedHttpPeerThread::~ScriptedHttpPeerThread()
{
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_peer;
            delete m_context;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

qint64 ScriptedHttpPeerThread::endlessBytesSent() const
{
    return m_peer->endlessBytesSent();
}

int ScriptedHttpPeerThread::endlessRepliesRunning() const
{
    return m_peer->endlessRepliesRunning();
}
