#pragma once

#include "platform/HttpTransfer.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <functional>

class QNetworkCookieJar;

// One file of a multipart form-data upload.
struct HttpFilePart
{
    QString name;        // form field name
    QString fileName;    // file name announced to the server
    QString contentType; // "image/jpeg"
    QByteArray data;
};

// A reply that passed the client's checks.
struct HttpResponse
{
    int statusCode = 0;
    QString contentType; // media type only, lower case, without parameters
    QByteArray body;     // the reply bytes as received
    QJsonValue json;     // decoded body (JSON serializer only); Null for an empty body
};

// Why a request failed. `description` is the localised text shown to the user.
struct HttpError
{
    enum Kind {
        CannotConnect,           // connection refused, host unknown
        NotConnected,            // no network
        TimedOut,                // no complete reply within the time-out
        ConnectionLost,          // the peer closed the connection before a full reply
        BadStatus,               // status code outside 200-299
        UnacceptableContentType, // content type not among the accepted ones
        BadData,                 // the body could not be decoded as JSON
        TooLarge,                // the reply grew past the client's size limit
        Cancelled,
        Other,
    };
    Kind kind = Other;
    int statusCode = 0; // the reply's status when there was one
    QString description;
    qint64 bytesReceived = 0; // body bytes the client had read when it failed
};

// A client object for exactly one HTTP request. Create it with `new`, set its
// serializer, accepted content types and time-out, then send one request; it
// deletes itself once its callback has run. Every callback runs on the main
// thread, exactly once (success or failure), also when the request was sent from
// another thread.
//
// Two programming errors stop a debug build; a release build reports them through
// the failure handler (HttpError::Other): a second request on one object (it fails
// after the call; the first request goes on), and a request without an application
// object (it fails inside the call, as nothing could call back later, and the object
// deletes itself at once).
//
// A reply counts only with a status code from 200 to 299, where the client
// restricts them, a content type it accepts (an empty body is not checked), and a
// size within maxReplyBytes() (counted after gzip decoding): a reply that declares or
// sends more is cut off at the byte that passes the limit and fails
// (HttpError::TooLarge). The body is counted as it arrives, whatever its framing (a
// declared length, chunks of any declared size, or none), and taken a share at a
// time, one share per turn of the event loop (HttpTransfer::kBytesPerTurn over all
// requests), however fast it comes: a server that never stops sending costs no more
// memory than the limit and holds the main thread no longer than a share takes.
//
// A redirect is followed only within the address's own scheme, host and port: a
// redirect elsewhere fails the request (HttpError::BadStatus with the redirect's
// status) before anything is sent there, so no cookie, parameter or request body
// ever reaches a host the request was not meant for.
// Parameters are sent form-encoded (POST) or in the query string (GET): one
// key=value per map entry in key order, both percent-encoded; numbers as decimal
// text, booleans as 1 or 0; entries without a value (invalid QVariant) are left out.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    enum class ReplySerializer { Json, Raw };

    using SuccessHandler = std::function<void(const HttpResponse &)>;
    using FailureHandler = std::function<void(const HttpError &)>;

    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    void setReplySerializer(ReplySerializer serializer) { m_serializer = serializer; }
    ReplySerializer replySerializer() const { return m_serializer; }

    // Accepted media types ("application/json"); an empty list accepts any type.
    void setAcceptableContentTypes(const QStringList &types);
    QStringList acceptableContentTypes() const;

    // The largest reply of each kind in bytes: a JSON reply (a list of several
    // thousand records fits) and a raw reply, which is a web page (a long article
    // fits; its pictures come separately).
    static constexpr qint64 kMaxJsonReplyBytes = 16LL * 1024 * 1024;
    static constexpr qint64 kMaxRawReplyBytes = 1LL * 1024 * 1024;
    // What the network layer holds of a reply for the client at most before the
    // client has taken it: libcurl's read buffer and a decoded piece of it.
    static constexpr qint64 kReadBufferBytes = 64LL * 1024;

    // The size limit of the reply; 0 or less means the limit of the serializer's kind.
    void setMaxReplyBytes(qint64 bytes) { m_maxReplyBytes = bytes; }
    qint64 maxReplyBytes() const;

    // Time-out of the whole request in milliseconds; 0 or less means the default.
    void setTimeout(int msec) { m_timeout = msec; }
    int timeout() const;

    // Time-out of new client objects: 60 s unless changed (tests shorten it).
    // 0 or less restores 60 s.
    static void setDefaultTimeout(int msec);
    static int defaultTimeout();

    // Cookies: the requests of all client objects share one cookie jar, in memory for
    // the life of the process. It keeps and sends the cookies of the hosts that the
    // function names (asked at each request and reply, so it follows addresses that
    // change) and of no other host; without a function it keeps none. A cookie goes
    // back to the host that set it on any of its ports, as browsers do.
    static void setCookieHosts(std::function<QStringList()> hosts);

    void GET(const QUrl &url, const QVariantMap &parameters, SuccessHandler success, FailureHandler failure);
    // Form-encoded POST ("application/x-www-form-urlencoded").
    void POST(const QUrl &url, const QVariantMap &parameters, SuccessHandler success, FailureHandler failure);
    // Multipart form-data POST with the parameters as plain fields, then the files.
    void POSTMultipart(const QUrl &url, const QVariantMap &parameters, const QList<HttpFilePart> &files,
                       SuccessHandler success, FailureHandler failure);

    // The percent-encoded "k=v&k2=v2" text of a parameter map.
    static QByteArray encodeParameters(const QVariantMap &parameters);
    // The text of one parameter value, or a null text when it has none.
    static QString parameterText(const QVariant &value);
    // The localised description of a failure kind, always one of our own short texts;
    // detail is the refused content type of UnacceptableContentType.
    static QString describe(HttpError::Kind kind, int statusCode = 0, const QString &detail = QString());

private:
    enum class Method { Get, PostForm, PostMultipart };
    void start(Method method, const QUrl &url, const QVariantMap &parameters, const QList<HttpFilePart> &files,
               SuccessHandler success, FailureHandler failure);
    void send(Method method, const QUrl &url, const QVariantMap &parameters, const QList<HttpFilePart> &files);
    void onFinished(HttpTransfer::Reply &reply);
    void onTimeout();
    void fail(HttpError error);
    void succeed(const HttpResponse &response);
    // The cookie jar of all client objects.
    static QNetworkCookieJar *cookieJar();

    ReplySerializer m_serializer = ReplySerializer::Json;
    QSet<QString> m_accepted;
    int m_timeout = 0;
    qint64 m_maxReplyBytes = 0;
    bool m_used = false;
    bool m_done = false;
    qint64 m_received = 0;
    SuccessHandler m_success;
    FailureHandler m_failure;
    HttpTransfer *m_transfer = nullptr;
    QTimer m_timer;
};
