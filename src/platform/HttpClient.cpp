#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QUrlQuery>

namespace {
constexpr int kStandardTimeout = 60 * 1000;
int g_defaultTimeout = kStandardTimeout;
std::function<QStringList()> g_cookieHosts;

bool keepsCookiesOf(const QUrl &url)
{
    return g_cookieHosts && !url.host().isEmpty() && g_cookieHosts().contains(url.host(), Qt::CaseInsensitive);
}

// The shared jar, limited to the hosts of setCookieHosts().
class ServerCookieJar : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override
    {
        return keepsCookiesOf(url) ? QNetworkCookieJar::cookiesForUrl(url) : QList<QNetworkCookie>();
    }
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

QString mediaType(const QByteArray &header)
{
    QByteArray type = header;
    const int semicolon = type.indexOf(';');
    if (semicolon >= 0)
        type.truncate(semicolon);
    return QString::fromLatin1(type.trimmed()).toLower();
}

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
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpClient::onTimeout);
}

HttpClient::~HttpClient()
{
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void HttpClient::setAcceptableContentTypes(const QStringList &types)
{
    m_accepted.clear();
    for (const QString &t : types)
        m_accepted.insert(t.trimmed().toLower());
}

QStringList HttpClient::acceptableContentTypes() const
{
    QStringList list(m_accepted.begin(), m_accepted.end());
    list.sort();
    return list;
}

qint64 HttpClient::maxReplyBytes() const
{
    if (m_maxReplyBytes > 0)
        return m_maxReplyBytes;
    return m_serializer == ReplySerializer::Json ? kMaxJsonReplyBytes : kMaxRawReplyBytes;
}

int HttpClient::timeout() const
{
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

QNetworkAccessManager *HttpClient::manager()
{
    // One manager for the main thread, owned by the application object.
    static QPointer<QNetworkAccessManager> shared;
    if (!shared) {
        shared = new QNetworkAccessManager(QCoreApplication::instance());
        // Each redirect is looked at before it is followed (onRedirected): the
        // network layer would otherwise send the request's cookies and body on to
        // wherever a server points.
        shared->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
        shared->setCookieJar(new ServerCookieJar(shared));
    }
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
    const HttpError misuse {HttpError::Other, 0, describe(HttpError::Other)};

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
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) {
        fail({HttpError::CannotConnect, 0, describe(HttpError::CannotConnect)});
        return;
    }
    QNetworkAccessManager *nam = manager();
    QNetworkReply *reply = nullptr;
    m_url = url;
    const QByteArray encoded = encodeParameters(parameters);

    switch (method) {
    case Method::Get: {
        QUrl target = url;
        if (!encoded.isEmpty()) {
            QByteArray query = target.query(QUrl::FullyEncoded).toLatin1();
            if (!query.isEmpty())
                query += '&';
            query += encoded;
            target.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        }
        QNetworkRequest request(target);
        reply = nam->get(request);
        break;
    }
    case Method::PostForm: {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = nam->post(request, encoded);
        break;
    }
    case Method::PostMultipart: {
        auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (auto it = parameters.constBegin(); it != parameters.constEnd(); ++it) {
            const QString text = parameterText(it.value());
            if (text.isNull())
                continue;
            QHttpPart part;
            QString name = it.key();
            name.replace(QLatin1Char('"'), QLatin1String("%22"));
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + name.toUtf8() + "\"");
            part.setBody(text.toUtf8());
            multi->append(part);
        }
        for (const HttpFilePart &file : files) {
            QHttpPart part;
            QString name = file.name;
            QString fileName = file.fileName;
            name.replace(QLatin1Char('"'), QLatin1String("%22"));
            fileName.replace(QLatin1Char('"'), QLatin1String("%22"));
            part.setRawHeader("Content-Disposition",
                              "form-data; name=\"" + name.toUtf8() + "\"; filename=\"" + fileName.toUtf8() + "\"");
            part.setHeader(QNetworkRequest::ContentTypeHeader, file.contentType);
            part.setBody(file.data);
            multi->append(part);
        }
        QNetworkRequest request(url);
        reply = nam->post(request, multi);
        multi->setParent(reply);
        break;
    }
    }

    m_reply = reply;
    // The network layer hands over no more than this before the client has taken
    // it, and the client takes every piece as it comes (onReadyRead), counting: a
    // body is cut off as soon as it passes the limit, however it is framed and
    // however fast it comes, and what it costs in memory is bounded.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::finished, this, &HttpClient::onFinished);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::onDownloadProgress);
    connect(reply, &QNetworkReply::readyRead, this, &HttpClient::onReadyRead);
    connect(reply, &QNetworkReply::redirected, this, &HttpClient::onRedirected);
    m_timer.start(timeout());
    if (reply->isFinished()) // failed before we could listen
        QMetaObject::invokeMethod(this, &HttpClient::onFinished, Qt::QueuedConnection);
}

void HttpClient::onTimeout()
{
    if (m_done || !m_reply)
        return;
    m_timedOut = true;
    if (m_reply->isFinished())
        onFinished();
    else
        m_reply->abort(); // finishes the reply with OperationCanceledError
}

void HttpClient::onDownloadProgress(qint64 received, qint64 total)
{
    // The declared length (total, -1 when unknown) is refused before the body is
    // read; onReadyRead() cuts off a body that passes the limit as it comes.
    const qint64 limit = maxReplyBytes();
    if (m_done || m_tooLarge || !m_reply || (received <= limit && total <= limit))
        return;
    m_tooLarge = true;
    m_body.clear();
    m_reply->abort(); // finishes the reply with OperationCanceledError
}

void HttpClient::onReadyRead()
{
    if (m_reply)
        take(m_reply);
}

void HttpClient::take(QNetworkReply *reply)
{
    if (m_done || m_tooLarge)
        return;
    const QByteArray piece = reply->readAll();
    m_received += piece.size();
    if (m_received > maxReplyBytes()) {
        m_tooLarge = true;
        m_body.clear();
        if (!reply->isFinished())
            reply->abort();
        return;
    }
    m_body += piece;
}

void HttpClient::onRedirected(const QUrl &target)
{
    if (m_done || !m_reply)
        return;
    if (sameOrigin(m_url, m_url.resolved(target))) {
        emit m_reply->redirectAllowed();
        return;
    }
    // Elsewhere: nothing of this request goes there.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_refusedRedirect = status > 0 ? status : 302;
    m_reply->abort();
}

void HttpClient::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply || m_done)
        return;
    m_timer.stop();
    m_reply = nullptr;
    reply->deleteLater();

    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
    const QNetworkReply::NetworkError netError = reply->error();

    if (m_timedOut) {
        fail({HttpError::TimedOut, status, describe(HttpError::TimedOut)});
        return;
    }
    if (m_refusedRedirect > 0) {
        fail({HttpError::BadStatus, m_refusedRedirect, describe(HttpError::BadStatus, m_refusedRedirect)});
        return;
    }
    take(reply); // what came with the end of the reply
    if (m_tooLarge) {
        fail({HttpError::TooLarge, status, describe(HttpError::TooLarge)});
        return;
    }
    if (status > 0 && (status < 200 || status > 299)) {
        fail({HttpError::BadStatus, status, describe(HttpError::BadStatus, status)});
        return;
    }
    if (netError != QNetworkReply::NoError || status == 0) {
        HttpError::Kind kind = HttpError::Other;
        switch (netError) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProtocolUnknownError: // an address this client cannot reach
            kind = HttpError::CannotConnect;
            break;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            kind = HttpError::TimedOut;
            break;
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::ProxyConnectionClosedError:
            kind = HttpError::ConnectionLost;
            break;
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
            kind = HttpError::NotConnected;
            break;
        case QNetworkReply::OperationCanceledError:
            kind = HttpError::Cancelled;
            break;
        case QNetworkReply::NoError:
            kind = HttpError::ConnectionLost; // no status line at all
            break;
        default:
            break;
        }
        fail({kind, status, describe(kind, status)});
        return;
    }

    HttpResponse response;
    response.statusCode = status;
    response.contentType = mediaType(reply->rawHeader("Content-Type"));
    response.body = std::move(m_body);
    m_body = QByteArray();

    if (!m_accepted.isEmpty() && !response.body.isEmpty() && !m_accepted.contains(response.contentType)) {
        fail({HttpError::UnacceptableContentType, status,
              describe(HttpError::UnacceptableContentType, status, response.contentType)});
        return;
    }

    if (m_serializer == ReplySerializer::Json) {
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

void HttpClient::fail(HttpError error)
{
    if (m_done)
        return;
    m_done = true;
    error.bytesReceived = m_received;
    m_body = QByteArray();
    FailureHandler handler = std::move(m_failure);
    m_success = nullptr;
    deleteLater();
    if (handler)
        handler(error);
}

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
