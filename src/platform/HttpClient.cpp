/*
 * Runs one HTTP request per client object and reports it through exactly one of two handlers.
 * start() rejects a second use or a missing application, keeps the handlers, moves the object to
 * the main thread and queues send(). send() checks the address, builds the transfer's request
 * (query string, form body or multipart body, shared cookie jar, same-origin redirect rule), then
 * starts the transfer and the time-out timer. onFinished() turns the reply into a failure kind, or
 * into a response after the content-type and JSON checks. fail() and succeed() each set m_done,
 * schedule deletion and call their handler once.
 */
#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QThread>
#include <QUrlQuery>
#include <QUuid>

namespace {
// 60 000 ms; g_defaultTimeout falls back to it whenever setDefaultTimeout() gets 0 or less.
constexpr int kStandardTimeout = 60 * 1000;
int g_defaultTimeout = kStandardTimeout;
// Shared by every client and by the jar; it is called again at each check, so the list it returns
// may change between requests.
std::function<QStringList()> g_cookieHosts;

// False when no host function is set or the URL has no host; the host comparison ignores case.
bool keepsCookiesOf(const QUrl &url)
{
    return g_cookieHosts && !url.host().isEmpty() && g_cookieHosts().contains(url.host(), Qt::CaseInsensitive);
}

// The shared jar, limited to the hosts of setCookieHosts().
class ServerCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    // Hosts outside the list get no cookies, even if the jar holds some for them.
    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        return keepsCookiesOf(url) ? QNetworkCookieJar::cookiesForUrl(url) : QList<QNetworkCookie>();
    }
    // Cookies from other hosts are dropped rather than stored, and false is returned.
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookies, const QUrl &url) override
    {
        return keepsCookiesOf(url) && QNetworkCookieJar::setCookiesFromUrl(cookies, url);
    }
};

// The same scheme, host and port: where a redirect may take a request.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    const QString scheme = a.scheme().toLower();
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return scheme == b.scheme().toLower() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(defaultPort) == b.port(defaultPort);
}

// Keeps only the media type: "Text/HTML; charset=UTF-8" becomes "text/html", and an empty header
// gives an empty string.
QString mediaType(const QByteArray &header)
{
    QByteArray type = header;
    const int semicolon = type.indexOf(';');
    if (semicolon >= 0)
        type.truncate(semicolon);
    return QString::fromLatin1(type.trimmed()).toLower();
}

// Any code not listed here, 418 for example, gets the generic server-error text.
QString statusReason(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("错误请求");
    case 401:
        return QStringLiteral("未授权");
    case 403:
        return QStringLiteral("禁止访问");
    case 404:
        return QStringLiteral("未找到");
    case 405:
        return QStringLiteral("不允许的方法");
    case 408:
        return QStringLiteral("请求超时");
    case 500:
        return QStringLiteral("内部服务器错误");
    case 501:
        return QStringLiteral("未实现");
    case 502:
        return QStringLiteral("错误网关");
    case 503:
        return QStringLiteral("服务不可用");
    case 504:
        return QStringLiteral("网关超时");
    default:
        return QStringLiteral("服务器错误");
    }
}
} // namespace

HttpClient::HttpClient(QObject *parent)
    : QObject(parent)
    , m_timer(this)
{
    // One shot that spans the whole request, redirects included; it is started only in send().
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpClient::onTimeout);
}

HttpClient::~HttpClient()
{
    // A transfer still running is a child: it goes with its connection, silently.
}

void HttpClient::setAcceptableContentTypes(const QStringList &types)
{
    // Trimmed and lower-cased so the entries compare equal to mediaType()'s output in
    // onFinished().
    m_accepted.clear();
    for (const QString &t : types)
        m_accepted.insert(t.trimmed().toLower());
}

QStringList HttpClient::acceptableContentTypes() const
{
    // QSet has no fixed order, so the list is sorted to make the result stable.
    QStringList list(m_accepted.begin(), m_accepted.end());
    list.sort();
    return list;
}

qint64 HttpClient::maxReplyBytes() const
{
    // An explicit positive limit wins; otherwise a JSON client gets 16 MiB and a raw one 1 MiB.
    if (m_maxReplyBytes > 0)
        return m_maxReplyBytes;
    return m_serializer == ReplySerializer::Json ? kMaxJsonReplyBytes : kMaxRawReplyBytes;
}

int HttpClient::timeout() const
{
    // Read when send() starts the timer, so a later change to the default still reaches a client
    // that has not sent yet.
    return m_timeout > 0 ? m_timeout : g_defaultTimeout;
}

void HttpClient::setDefaultTimeout(int msec)
{
    g_defaultTimeout = msec > 0 ? msec : kStandardTimeout;
}

int HttpClient::defaultTimeout()
{
    return g_defaultTimeout;
}

void HttpClient::setCookieHosts(std::function<QStringList()> hosts)
{
    g_cookieHosts = std::move(hosts);
}

void HttpClient::GET(const QUrl &url, const QVariantMap &parameters, SuccessHandler success, FailureHandler failure)
{
    start(Method::Get, url, parameters, {}, std::move(success), std::move(failure));
}

void HttpClient::POST(const QUrl &url, const QVariantMap &parameters, SuccessHandler success, FailureHandler failure)
{
    start(Method::PostForm, url, parameters, {}, std::move(success), std::move(failure));
}

void HttpClient::POSTMultipart(const QUrl &url, const QVariantMap &parameters, const QList<HttpFilePart> &files,
                               SuccessHandler success, FailureHandler failure)
{
    start(Method::PostMultipart, url, parameters, files, std::move(success), std::move(failure));
}

// A null result means no value; both encoders skip such entries. A JSON object or array becomes
// compact JSON text, and a JSON scalar goes through its variant again, so a JSON null is skipped
// too.
QString HttpClient::parameterText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QJsonValue: {
        const QJsonValue v = value.toJsonValue();
        if (v.isObject())
            return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
        if (v.isArray())
            return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
        return parameterText(v.toVariant());
    }
    case QMetaType::QJsonObject:
        return QString::fromUtf8(QJsonDocument(value.toJsonObject()).toJson(QJsonDocument::Compact));
    default:
        return value.toString();
    }
}

// Keys come in QVariantMap (key) order: {"a":"x y","b":true} gives "a=x%20y&b=1".
QByteArray HttpClient::encodeParameters(const QVariantMap &parameters)
{
    QByteArray out;
    for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
        const QString text = parameterText(it.value());
        if (text.isNull())
            continue;
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(it.key());
        out += '=';
        out += QUrl::toPercentEncoding(text);
    }
    return out;
}

QString HttpClient::describe(HttpError::Kind kind, int statusCode, const QString &detail)
{
    switch (kind) {
    case HttpError::CannotConnect:
        return QStringLiteral("未能连接到服务器。");
    case HttpError::NotConnected:
        return QStringLiteral("似乎已断开与互联网的连接。");
    case HttpError::TimedOut:
        return QStringLiteral("请求超时。");
    case HttpError::ConnectionLost:
        return QStringLiteral("网络连接已中断。");
    case HttpError::BadStatus:
        return QStringLiteral("请求失败：%1 (%2)").arg(statusReason(statusCode)).arg(statusCode);
    case HttpError::UnacceptableContentType:
        return QStringLiteral("请求失败：不可接受的内容类型：%1")
            .arg(detail.isEmpty() ? QStringLiteral("(无)") : detail);
    case HttpError::BadData:
        return QStringLiteral("未能读取数据，因为它的格式不正确。");
    case HttpError::TooLarge:
        return QStringLiteral("服务器返回的数据过大，已停止接收。");
    case HttpError::Cancelled:
        return QStringLiteral("已取消");
    case HttpError::Other:
        break;
    }
    // Never the network layer's own text: it is English and can name the whole
    // address, query string (and so a token) included.
    return QStringLiteral("发生了未知错误。");
}

QNetworkCookieJar *HttpClient::cookieJar()
{
    // One jar for the process, owned by the application object.
    static QPointer<ServerCookieJar> shared;
    // The QPointer becomes null once the application object deletes the jar, so a later call
    // creates a new jar.
    if (!shared)
        shared = new ServerCookieJar(QCoreApplication::instance());
    return shared;
}

void HttpClient::start(Method method, const QUrl &url, const QVariantMap &parameters, const QList<HttpFilePart> &files,
                       SuccessHandler success, FailureHandler failure)
{
    // Both are programming errors: stop at once in a debug build. A release build
    // keeps its promise of one callback: the failure handler.
    Q_ASSERT_X(!m_used, "HttpClient", "a client object sends one request only");
    Q_ASSERT_X(QCoreApplication::instance(), "HttpClient", "no application object");
    QCoreApplication *app = QCoreApplication::instance();
    // Both misuse paths report this same error.
    const HttpError misuse {HttpError::Other, 0, describe(HttpError::Other)};

    // The failure is queued on the application object, not on this one, because the first request
    // may delete this object before the queued call runs.
    if (m_used) {
        // The first request keeps this object until its own callback has run (it
        // may be gone right after), so this one fails on its own, after the call.
        qWarning("HttpClient: a client object sends one request only");
        if (!failure)
            return;
        if (app)
            QMetaObject::invokeMethod(
                app, [failure = std::move(failure), misuse] { failure(misuse); }, Qt::QueuedConnection);
        else
            failure(misuse);
        return;
    }
    m_used = true;

    // failure is a parameter, not a member, so it can still be called after delete this.
    if (!app) {
        // Without an application there is no event loop to send from, to call back
        // from or to delete later: fail now and go now.
        qWarning("HttpClient: no application object");
        m_done = true;
        delete this;
        if (failure)
            failure(misuse);
        return;
    }
    m_success = std::move(success);
    m_failure = std::move(failure);

    // moveToThread() needs the object to have no parent, and it must be called from the object's
    // current thread, which is the caller's.
    if (thread() != app->thread()) {
        // Requests and callbacks belong to the main thread.
        if (parent())
            setParent(nullptr);
        moveToThread(app->thread());
    }
    // Always send from the event loop, so callbacks never run inside the caller's call.
    QMetaObject::invokeMethod(
        this, [this, method, url, parameters, files] { send(method, url, parameters, files); }, Qt::QueuedConnection);
}

void HttpClient::send(Method method, const QUrl &url, const QVariantMap &parameters, const QList<HttpFilePart> &files)
{
    // Only absolute http or https addresses with a host get this far; any other address fails from
    // the event loop as CannotConnect.
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
            && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)) {
        fail({HttpError::CannotConnect, 0, describe(HttpError::CannotConnect)});
        return;
    }
    HttpTransfer::Request request;
    request.url = url;
    request.maxBodyBytes = maxReplyBytes();
    request.cookies = cookieJar();
    // Each redirect is looked at before it is followed: nothing of this request
    // (cookies, parameters, body) goes to another server.
    request.mayRedirect = [](const QUrl &from, const QUrl &to) { return sameOrigin(from, to); };
    const QByteArray encoded = encodeParameters(parameters);

    switch (method) {
    case Method::Get:
        if (!encoded.isEmpty()) {
            QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
            if (!query.isEmpty())
                query += '&';
            query += encoded;
            request.url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        }
        break;
    case Method::PostForm:
        request.post = true;
        request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        request.body = encoded;
        break;
    case Method::PostMultipart: {
        request.post = true;
        // A fresh UUID in the boundary keeps it from turning up by chance inside a field or file.
        const QByteArray boundary = "boundary_.oOo._" + QUuid::createUuid().toByteArray(QUuid::Id128);
        request.contentType = "multipart/form-data; boundary=\"" + boundary + '"';
        // Escapes quotes and line breaks so a field or file name cannot close its quoted value or
        // start a new header line.
        const auto quoted = [](QString text) {
            text.replace(QLatin1Char('"'), QLatin1String("%22"));
            text.replace(QLatin1Char('\r'), QLatin1String("%0D"));
            text.replace(QLatin1Char('\n'), QLatin1String("%0A"));
            return '"' + text.toUtf8() + '"';
        };
        QByteArray &body = request.body;
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            const QString text = parameterText(it.value());
            if (text.isNull())
                continue;
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quoted(it.key()) + "\r\n\r\n";
            body += text.toUtf8() + "\r\n";
        }
        for (const HttpFilePart &file : files) {
            QByteArray type = file.contentType.toLatin1();
            // Line breaks are removed so the type cannot add header lines to its part.
            type.replace('\r', "").replace('\n', "");
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name=" + quoted(file.name)
                + "; filename=" + quoted(file.fileName) + "\r\nContent-Type: " + type + "\r\n\r\n";
            body += file.data + "\r\n";
        }
        // The closing delimiter, "--" after the boundary, ends the body.
        body += "--" + boundary + "--\r\n";
        break;
    }
    }

    // A request still on its way when the application ends goes with the engine's
    // connections instead of outliving the event loop that would have ended it.
    if (!parent())
        setParent(HttpTransfer::engine());
    // The transfer is this object's child, so deleting the client also deletes, and so aborts, the
    // transfer.
    m_transfer = new HttpTransfer(this);
    m_transfer->start(request, [this](HttpTransfer::Reply &reply) { onFinished(reply); });
    m_timer.start(timeout());
}

void HttpClient::onTimeout()
{
    // A reply that finished first has already set m_done.
    if (m_done || !m_transfer)
        return;
    // Read before abort(), which releases the transfer's state.
    m_received = m_transfer->bytesReceived();
    m_transfer->abort();
    fail({HttpError::TimedOut, 0, describe(HttpError::TimedOut)});
}

void HttpClient::onFinished(HttpTransfer::Reply &reply)
{
    // A reply after the time-out has fired is ignored.
    if (m_done)
        return;
    m_timer.stop();
    m_received = reply.received;
    const int status = reply.status;

    using Outcome = HttpTransfer::Outcome;
    // The refused hop's own status is reported, so a 307 that left the origin fails as 307;
    // without a status it counts as 302.
    if (reply.outcome == Outcome::RedirectRefused) {
        const int redirect = status > 0 ? status : 302;
        fail({HttpError::BadStatus, redirect, describe(HttpError::BadStatus, redirect)});
        return;
    }
    // Checked before the status, since a cut-off reply can still carry a 2xx status.
    if (reply.outcome == Outcome::TooLarge) {
        fail({HttpError::TooLarge, status, describe(HttpError::TooLarge)});
        return;
    }
    // Any status outside 2xx fails here, a redirect that was not followed included.
    if (status > 0 && (status < 200 || status > 299)) {
        fail({HttpError::BadStatus, status, describe(HttpError::BadStatus, status)});
        return;
    }
    // With no status line, even a Done outcome counts as a lost connection.
    if (reply.outcome != Outcome::Done || status == 0) {
        HttpError::Kind kind = HttpError::Other;
        switch (reply.outcome) {
        case Outcome::CannotConnect:
            kind = HttpError::CannotConnect;
            break;
        case Outcome::NotConnected:
            kind = HttpError::NotConnected;
            break;
        case Outcome::TimedOut:
            kind = HttpError::TimedOut;
            break;
        case Outcome::ConnectionLost:
        case Outcome::Done: // no status line at all
            kind = HttpError::ConnectionLost;
            break;
        default:
            break;
        }
        fail({kind, status, describe(kind, status)});
        return;
    }

    HttpResponse response;
    response.statusCode = status;
    response.contentType = mediaType(reply.contentType);
    response.body = std::move(reply.body);

    // An empty list accepts any type, and an empty body is never checked.
    if (!m_accepted.isEmpty() && !response.body.isEmpty() && !m_accepted.contains(response.contentType)) {
        fail({HttpError::UnacceptableContentType, status,
              describe(HttpError::UnacceptableContentType, status, response.contentType)});
        return;
    }

    if (m_serializer == ReplySerializer::Json) {
        // An empty or whitespace-only body gives Null. A document that is neither an object nor an
        // array also ends as Null.
        if (response.body.trimmed().isEmpty()) {
            response.json = QJsonValue(QJsonValue::Null);
        } else {
            QJsonParseError parseError {};
            const QJsonDocument doc = QJsonDocument::fromJson(response.body, &parseError);
            if (parseError.error != QJsonParseError::NoError) {
                fail({HttpError::BadData, status, describe(HttpError::BadData)});
                return;
            }
            if (doc.isObject())
                response.json = doc.object();
            else if (doc.isArray())
                response.json = doc.array();
            else
                response.json = QJsonValue(QJsonValue::Null);
        }
    }
    succeed(response);
}

// The handler is moved out before it runs, so the m_done guard alone stops a second report.
// Because deletion is deferred, the object stays valid while the handler runs.
void HttpClient::fail(HttpError error)
{
    if (m_done)
        return;
    m_done = true;
    // Filled in here so every failure path reports how much of the body had arrived.
    error.bytesReceived = m_received;
    FailureHandler handler = std::move(m_failure);
    m_success = nullptr;
    deleteLater();
    if (handler)
        handler(error);
}

// Mirrors fail(): the failure handler is dropped, so at most one handler ever runs.
void HttpClient::succeed(const HttpResponse &response)
{
    if (m_done)
        return;
    m_done = true;
    SuccessHandler handler = std::move(m_success);
    m_failure = nullptr;
    deleteLater();
    if (handler)
        handler(response);
}
