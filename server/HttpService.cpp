#include "HttpService.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace {

constexpr qsizetype kMaxBody = 8 * 1024 * 1024;
constexpr qsizetype kLoggedPath = 100;

QByteArray headerValue(const QHttpServerRequest &request, const QByteArray &name)
{
    const auto headers = request.headers();
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return {};
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

QString decodeComponent(QByteArray part, bool plusIsSpace)
{
    if (plusIsSpace)
        part.replace('+', ' ');
    return QUrl::fromPercentEncoding(part);
}

// Parameter value of a header such as: form-data; name="x"; filename="y"
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> pieces = header.split(';');
    for (const QByteArray &raw : pieces) {
        const QByteArray piece = raw.trimmed();
        const int eq = piece.indexOf('=');
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// "a=1; b=2": the cookies a client sends back, by name (the first of a name counts).
QHash<QString, QString> parseCookies(const QByteArray &header)
{
    QHash<QString, QString> cookies;
    const QList<QByteArray> pairs = header.split(';');
    for (const QByteArray &raw : pairs) {
        const QByteArray pair = raw.trimmed();
        const int eq = pair.indexOf('=');
        if (eq <= 0)
            continue;
        const QString name = QString::fromLatin1(pair.left(eq).trimmed());
        if (!cookies.contains(name))
            cookies.insert(name, QString::fromLatin1(pair.mid(eq + 1).trimmed()));
    }
    return cookies;
}

} // namespace

Reply Reply::json(const QJsonObject &object, int status)
{
    return Reply {status, "application/json", QJsonDocument(object).toJson(QJsonDocument::Compact), {}};
}

Reply Reply::html(const QString &page, int status)
{
    return Reply {status, "text/html; charset=utf-8", page.toUtf8(), {}};
}

Reply Reply::bytes(const QByteArray &contentType, const QByteArray &data, int status)
{
    return Reply {status, contentType, data, {}};
}

QMap<QString, QString> parseFormEncoded(const QByteArray &body, bool plusIsSpace)
{
    QMap<QString, QString> result;
    const QList<QByteArray> pairs = body.split('&');
    for (const QByteArray &pair : pairs) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        const QString key = decodeComponent(eq < 0 ? pair : pair.left(eq), plusIsSpace);
        const QString value = eq < 0 ? QString() : decodeComponent(pair.mid(eq + 1), plusIsSpace);
        if (!key.isEmpty())
            result.insert(key, value);
    }
    return result;
}

bool parseMultipart(const QByteArray &body, const QByteArray &boundary, QMap<QString, QString> &fields,
                    QHash<QString, UploadedFile> &files)
{
    if (boundary.isEmpty() || boundary.size() > 200)
        return false;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    int parts = 0;
    while (pos >= 0 && parts < 64) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return false;
        const QList<QByteArray> headerLines = body.mid(pos, headerEnd - pos).split('\n');
        QByteArray disposition, contentType;
        for (const QByteArray &raw : headerLines) {
            const QByteArray line = raw.trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-disposition")
                disposition = line.mid(colon + 1).trimmed();
            else if (name == "content-type")
                contentType = line.mid(colon + 1).trimmed();
        }
        const qsizetype contentStart = headerEnd + 4;
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0)
            return false;
        const QByteArray content = body.mid(contentStart, next - contentStart);
        const QString name = QString::fromUtf8(headerParameter(disposition, "name"));
        if (name.isEmpty())
            return false;
        const QByteArray fileName = headerParameter(disposition, "filename");
        if (disposition.contains("filename=")) {
            files.insert(name, UploadedFile {QString::fromUtf8(fileName), contentType, content});
        } else {
            fields.insert(name, QString::fromUtf8(content));
        }
        ++parts;
        pos = next + 2;
    }
    return false;
}

HttpService::HttpService(QString name, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_name(std::move(name))
{ }

void HttpService::route(const QString &path, const QByteArray &methods, Handler handler)
{
    routeAsync(path, methods,
               [handler = std::move(handler)](const Request &r, const Respond &respond) { respond(handler(r)); });
}

void HttpService::routeAsync(const QString &path, const QByteArray &methods, AsyncHandler handler)
{
    m_routes.insert(path, Route {methods, std::move(handler)});
}

void HttpService::routePrefix(const QString &prefix, Handler handler)
{
    m_prefixes.append({prefix, std::move(handler)});
}

quint16 HttpService::start(const QHostAddress &address, quint16 port, const ConnectionLimits &limits)
{
    const QString name = m_name;
    auto *server = new GuardedTcpServer(
        limits,
        [name](int status, const QByteArray &reason) {
            qInfo().noquote() << name << "refused" << status << QString::fromLatin1(reason);
        },
        this);
    // Connections waiting to be accepted: as many as may be open, so that a burst of
    // them is not dropped by the system and tried again a second later.
    server->setListenBacklogSize(limits.maxConnections);
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    m_port = server->serverPort();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    m_base = QStringLiteral("http://%1:%2").arg(host).arg(m_port);
    return m_port;
}

void HttpService::dispatch(const Request &request, const Respond &respond)
{
    const auto it = m_routes.constFind(request.path);
    if (it != m_routes.constEnd()) {
        const QList<QByteArray> allowed = it->methods.split(',');
        if (!allowed.contains(request.method)) {
            respond(Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("method not allowed")}}, 405));
            return;
        }
        it->handler(request, respond);
        return;
    }
    for (const auto &prefix : m_prefixes) {
        if (request.path.startsWith(prefix.first)) {
            if (request.method != "GET")
                respond(
                    Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("method not allowed")}}, 405));
            else
                respond(prefix.second(request));
            return;
        }
    }
    if (m_notFound)
        respond(m_notFound(request));
    else
        respond(Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("not found")}}, 404));
}

QString loggablePath(const QString &path)
{
    QString shown;
    shown.reserve(qMin(path.size(), kLoggedPath) + 24);
    for (const QChar c : QStringView(path).left(kLoggedPath))
        shown += (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Separator_Line
                  || c.category() == QChar::Separator_Paragraph)
                     ? QLatin1Char('?')
                     : c;
    if (path.size() > kLoggedPath)
        shown += QStringLiteral("...(%1 characters)").arg(path.size());
    return shown;
}

bool HttpService::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    Request request;
    request.method = methodName(httpRequest.method());
    request.path = httpRequest.url().path();
    request.base = m_base;
    request.client = httpRequest.remoteAddress().toString();
    request.params = parseFormEncoded(httpRequest.url().query(QUrl::FullyEncoded).toLatin1(), true);
    request.cookies = parseCookies(headerValue(httpRequest, "cookie"));

    // The reply may come later: it is written only while the client is still there, and
    // only after the replies of the requests before it on the connection.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(httpRequest, socket));
    const QPointer<QTcpSocket> connection(socket);
    std::shared_ptr<ReplyOrder> &order = m_replyOrders[socket];
    if (!order) {
        order = std::make_shared<ReplyOrder>();
        connect(socket, &QObject::destroyed, this, [this, socket] { m_replyOrders.remove(socket); });
    }
    const std::weak_ptr<ReplyOrder> queue = order;
    const quint64 position = order->requests++;
    QElapsedTimer taken;
    taken.start();
    // A client that asks for the connection to be closed has it closed after the reply.
    bool closeAfterReply = false;
    for (const QByteArray &option : headerValue(httpRequest, "connection").split(','))
        closeAfterReply = closeAfterReply || option.trimmed().compare("close", Qt::CaseInsensitive) == 0;
    const Respond respond = [name = m_name, method = request.method, path = loggablePath(request.path), responder,
                             connection, queue, position, taken, closeAfterReply](const Reply &reply) {
        qInfo().noquote() << name << method << path << "->" << reply.status
                          << QStringLiteral("(%1 ms)").arg(double(taken.nsecsElapsed()) / 1e6, 0, 'f', 1);
        const std::shared_ptr<ReplyOrder> order = queue.lock();
        if (!order || !connection || connection->state() != QAbstractSocket::ConnectedState)
            return;
        order->ready.emplace(position, [reply, responder, closeAfterReply] {
            const auto status = QHttpServerResponder::StatusCode(reply.status);
            if (reply.headers.isEmpty() && !closeAfterReply) {
                responder->write(reply.body, reply.contentType, status);
                return;
            }
            responder->writeStatusLine(status);
            responder->writeHeader("Content-Type", reply.contentType);
            responder->writeHeader("Content-Length", QByteArray::number(reply.body.size()));
            for (const auto &header : reply.headers)
                responder->writeHeader(header.first, header.second);
            if (closeAfterReply)
                responder->writeHeader("Connection", "close");
            responder->writeBody(reply.body);
        });
        // The replies that are next in turn go out; one that closes the connection is
        // the last.
        while (!order->closed && !order->ready.empty() && order->ready.begin()->first == order->written) {
            auto next = order->ready.extract(order->ready.begin());
            next.mapped()();
            ++order->written;
            if (next.key() == order->closeAt) {
                order->closed = true;
                connection->disconnectFromHost(); // once the reply is out
            }
        }
    };
    if (closeAfterReply && order->closeAt > position)
        order->closeAt = position;

    const QByteArray body = httpRequest.body();
    if (body.size() > kMaxBody) {
        respond(Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("request too large")}}, 413));
        return true;
    }
    const QByteArray contentType = headerValue(httpRequest, "content-type");
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    if (request.method == "POST" && mime == "multipart/form-data") {
        QMap<QString, QString> fields;
        if (parseMultipart(body, headerParameter(contentType, "boundary"), fields, request.files)) {
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                request.params.insert(it.key(), it.value());
        } else {
            request.malformedBody = true;
        }
    } else if (request.method == "POST"
               && (mime == "application/x-www-form-urlencoded" || (mime.isEmpty() && !body.isEmpty()))) {
        const QMap<QString, QString> fields = parseFormEncoded(body, true);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            request.params.insert(it.key(), it.value());
    } else if (request.method == "POST" && !body.isEmpty()) {
        request.malformedBody = true;
    }
    dispatch(request, respond);
    return true;
}

void HttpService::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}
