/*
 * Turns each request the HTTP engine frames into a call to a registered handler, on this object's
 * thread. A framed request is queued over from the engine's thread to handle(), which looks up an
 * exact route or else the first matching prefix, checks the method, counts and decodes the query,
 * cookies and an urlencoded or multipart body, and may wait on a write gate before calling the
 * handler. The respond function it builds logs the status and the time since framing, and hands
 * the reply back through the engine's answer.
 */
#include "HttpService.h"

#include "WriteGate.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QUrl>

#include <memory>

namespace {

// Paths longer than this many characters are cut in the log and their length added.
constexpr qsizetype kLoggedPath = 100;
// Fields of a request's query and form body together: far more than any form here
// has, few enough that taking them apart costs nothing worth noticing.
constexpr qsizetype kMaxFields = 1024;

// The fields "a=1&b=2" would make at most.
qsizetype fieldsIn(const QByteArray &form)
{
    // An upper bound, as empty pairs count too: "a=1&&" gives 3, though parseFormEncoded keeps
    // only one field.
    return form.isEmpty() ? 0 : form.count('&') + 1;
}

// Plus signs are replaced before percent-decoding, so an encoded plus stays a plus: "a+b%2B"
// becomes "a b+".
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
        // Pieces without '=' or with an empty name, such as the leading "form-data", are skipped;
        // names are lowercased before comparing, so `name` must be given in lower case.
        if (eq <= 0 || piece.left(eq).trimmed().toLower() != name)
            continue;
        QByteArray value = piece.mid(eq + 1).trimmed();
        // Quotes are stripped only when both ends have one; nothing inside them is unescaped.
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
        // Latin-1, so each byte of a name or value becomes one character.
        const QString name = QString::fromLatin1(pair.left(eq).trimmed());
        // The first of a name is kept: "a=1; a=2" gives a as "1".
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
    qsizetype from = 0;
    // Pairs are viewed in place between '&'s; `from` steps past each '&', and the empty pairs of
    // "&&" are skipped.
    while (from < body.size()) {
        qsizetype end = body.indexOf('&', from);
        if (end < 0)
            end = body.size();
        const QByteArrayView pair(body.constData() + from, end - from);
        from = end + 1;
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        // A pair without '=' gives its key a null value; a key empty after decoding ("=x") is
        // dropped, and a later key of the same name replaces the earlier: "a=1&a=2" gives a as
        // "2".
        const QString key = decodeComponent((eq < 0 ? pair : pair.first(eq)).toByteArray(), plusIsSpace);
        const QString value = eq < 0 ? QString() : decodeComponent(pair.sliced(eq + 1).toByteArray(), plusIsSpace);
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
    // Anything before the first delimiter is skipped.
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return false;
    int parts = 0;
    // At most 64 parts: once the count is reached the loop ends and the body is refused, as it is
    // whenever no closing delimiter is found.
    while (pos >= 0 && parts < 64) {
        pos += delimiter.size();
        // Two dashes right after a delimiter close the body, even one with no parts.
        if (body.mid(pos, 2) == "--")
            return true; // closing delimiter
        if (body.mid(pos, 2) != "\r\n")
            return false;
        pos += 2;
        const qsizetype headerEnd = body.indexOf("\r\n\r\n", pos);
        if (headerEnd < 0)
            return false;
        // Lines are split on '\n' and trimmed, which also drops the '\r' ending each.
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
        // A part's content ends at the CRLF before the next delimiter; stepping 2 past it puts
        // `pos` on that delimiter for the next round.
        const qsizetype next = body.indexOf("\r\n" + delimiter, contentStart);
        if (next < 0)
            return false;
        const QByteArray content = body.mid(contentStart, next - contentStart);
        const QString name = QString::fromUtf8(headerParameter(disposition, "name"));
        // One part without a name refuses the whole body.
        if (name.isEmpty())
            return false;
        const QByteArray fileName = headerParameter(disposition, "filename");
        // Decided by "filename=" being present, so filename="" still makes a file with an empty
        // name; a later part of the same name replaces an earlier one.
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
    : QObject(parent)
    , m_name(std::move(name))
{ }

// The engine's thread ends first: nothing is handed over afterwards.
HttpService::~HttpService() = default;

void HttpService::route(const QString &path, const QByteArray &methods, Handler handler, Access access)
{
    // Each synchronous handler is wrapped to respond at once, so handle() calls every route the
    // same way.
    routeAsync(
        path, methods, [handler = std::move(handler)](const Request &r, const Respond &respond) { respond(handler(r)); },
        access);
}

void HttpService::routeAsync(const QString &path, const QByteArray &methods, AsyncHandler handler, Access access)
{
    m_routes.insert(path, Route {methods, std::move(handler), access});
}

void HttpService::setWriteGate(WriteGate *gate, std::function<Reply(const Request &)> busy)
{
    m_writeGate = gate;
    m_busy = std::move(busy);
}

void HttpService::routePrefix(const QString &prefix, Handler handler)
{
    // Prefixes are tried in the order added, and the first that matches takes the request.
    m_prefixes.append({prefix, std::move(handler)});
}

quint16 HttpService::start(const QHostAddress &address, quint16 port, const ConnectionLimits &limits)
{
    // A copy, so the refusal callback does not refer to this object.
    const QString name = m_name;
    // Each framed request comes over to this object's thread, in turn.
    auto engine = std::make_unique<HttpEngine>(
        limits,
        [this](FramedRequest request, HttpEngine::Answer answer) {
            // Queued, so handle() runs on this object's thread, one request after another.
            QMetaObject::invokeMethod(
                this, [this, request = std::move(request), answer = std::move(answer)] { handle(request, answer); },
                Qt::QueuedConnection);
        },
        [name](int status, const QByteArray &reason) {
            qInfo().noquote() << name << "refused" << status << QString::fromLatin1(reason);
        });
    const quint16 bound = engine->listen(address, port);
    // On failure the engine is destroyed here, and m_engine and m_base stay as they were.
    if (bound == 0)
        return 0;
    m_engine = std::move(engine);
    // An IPv6 address is bracketed so the port stays apart from it: "[::1]:8080".
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    m_base = QStringLiteral("http://%1:%2").arg(host).arg(bound);
    return bound;
}

QString loggablePath(const QString &path)
{
    QString shown;
    shown.reserve(qMin(path.size(), kLoggedPath) + 24);
    // Control characters, DEL and line or paragraph separators become '?', so a path cannot break
    // a log line: "a\nb" is shown as "a?b".
    for (const QChar c : QStringView(path).left(kLoggedPath))
        shown += (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Separator_Line
                  || c.category() == QChar::Separator_Paragraph)
                     ? QLatin1Char('?')
                     : c;
    // A 150-character path is shown as its first 100 characters and "...(150 characters)"; the 24
    // reserved characters are for that suffix.
    if (path.size() > kLoggedPath)
        shown += QStringLiteral("...(%1 characters)").arg(path.size());
    return shown;
}

void HttpService::handle(const FramedRequest &framed, const HttpEngine::Answer &answer)
{
    Request request;
    request.method = framed.method;
    const qsizetype queryAt = framed.target.indexOf('?');
    // Split at the first '?' before decoding, so an encoded "%3F" stays in the path: "/a%3Fb?x=1"
    // gives the path "/a?b".
    request.path = QUrl::fromPercentEncoding(queryAt < 0 ? framed.target : framed.target.left(queryAt));
    request.base = m_base;
    request.client = QString::fromLatin1(framed.client);

    // Everything is captured by value, so respond can be called after handle() returns, by an
    // async handler or the write gate; the logged time runs from framing, queueing included.
    const Respond respond = [name = m_name, method = request.method, path = loggablePath(request.path), answer,
                             taken = framed.framed](const Reply &reply) {
        qInfo().noquote() << name << method << path << "->" << reply.status
                          << QStringLiteral("(%1 ms)").arg(double(taken.nsecsElapsed()) / 1e6, 0, 'f', 1);
        answer(FramedReply {reply.status, reply.contentType, reply.body, reply.headers});
    };
    const auto methodNotAllowed = [&respond] {
        respond(Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("method not allowed")}}, 405));
    };

    // Routed on the path and the method alone: nothing of the request is taken apart
    // for a path no route takes, nor a body for a route that takes none.
    const auto route = m_routes.constFind(request.path);
    // Requests for a prefix are GET only, with parameters from the query alone; their cookies and
    // body are not read.
    if (route == m_routes.constEnd()) {
        for (const auto &prefix : m_prefixes) {
            if (!request.path.startsWith(prefix.first))
                continue;
            if (request.method != "GET") {
                methodNotAllowed();
                return;
            }
            if (queryAt >= 0)
                request.params = parseFormEncoded(framed.target.mid(queryAt + 1), true);
            respond(prefix.second(request));
            return;
        }
        if (m_notFound)
            respond(m_notFound(request));
        else
            respond(Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("not found")}}, 404));
        return;
    }
    // The route's methods are a comma-separated list compared exactly, so a space after a comma
    // becomes part of the next method.
    if (!route->methods.split(',').contains(request.method)) {
        methodNotAllowed();
        return;
    }

    const QByteArray query = queryAt < 0 ? QByteArray() : framed.target.mid(queryAt + 1);
    const QByteArray &body = framed.body;
    const QByteArray &contentType = framed.contentType;
    // The media type is what comes before any ';', trimmed and lowercased.
    const QByteArray mime = contentType.split(';').first().trimmed().toLower();
    const bool post = request.method == "POST";
    // A POST with no content type but a body is taken as an urlencoded form.
    const bool form = post && (mime == "application/x-www-form-urlencoded" || (mime.isEmpty() && !body.isEmpty()));
    // Counted before anything is decoded: a request of more fields than any form has
    // is refused at once.
    if (fieldsIn(query) + (form ? fieldsIn(body) : 0) > kMaxFields) {
        respond(Reply::json(QJsonObject {{QStringLiteral("error"), QStringLiteral("too many fields")}}, 413));
        return;
    }
    // Query fields go in first, so a body field of the same name replaces one from the query.
    request.params = parseFormEncoded(query, true);
    request.cookies = parseCookies(framed.cookie);
    if (post && mime == "multipart/form-data") {
        QMap<QString, QString> fields;
        if (parseMultipart(body, headerParameter(contentType, "boundary"), fields, request.files)) {
            for (auto it = fields.cbegin(); it != fields.cend(); ++it)
                request.params.insert(it.key(), it.value());
        } else {
            // The handler is still called and left to decide what a malformed body means.
            request.malformedBody = true;
        }
    } else if (form) {
        const QMap<QString, QString> fields = parseFormEncoded(body, true);
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            request.params.insert(it.key(), it.value());
    } else if (post && !body.isEmpty()) {
        request.malformedBody = true;
    }

    // Without a gate, or for other routes, the handler runs at once; with one, it runs only when
    // the gate reports free, and otherwise the busy reply is sent.
    if (route->access == Access::Writes && m_writeGate) {
        m_writeGate->whenFree([handler = route->handler, busy = m_busy, request, respond](bool free) {
            if (free)
                handler(request, respond);
            else
                respond(busy(request));
        });
        return;
    }
    route->handler(request, respond);
}
