#include "support/StandinServer.h"

#include "support/ScriptedHttpPeer.h"

#include "KelvuraConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int kStartTimeoutMs = 60000; // a sanitizer build on a busy machine starts slowly

// Returns the first value N of a line "key=N" that parses as 1..65535, e.g. "account-port=5123"
// with key "account-port" gives 5123; 0 means not printed yet, and the caller keeps polling.
quint16 portFromLine(const QByteArray &output, const QByteArray &key)
{
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        // The '=' keeps a longer name that starts with the key from matching; trimmed() also drops
        // a trailing "\r".
        if (line.startsWith(key + '=')) {
            bool ok = false;
            const uint port = line.mid(key.size() + 1).toUInt(&ok);
            if (ok && port > 0 && port < 65536)
                return quint16(port);
        }
    }
    return 0;
}

} // namespace

// The KELVURA_STANDIN environment variable wins; otherwise the program is looked for relative to
// the test binary's own folder.
QString StandinServer::programPath()
{
    const QString fromEnv = qEnvironmentVariable("KELVURA_STANDIN");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../server/kelvura-standin");
}

StandinServer::StandinServer(const QStringList &extraArguments)
{
    if (!m_data.isValid()) {
        m_error = QStringLiteral("no temporary data folder");
        return;
    }
    const QString program = programPath();
    if (!QFileInfo(program).isExecutable()) {
        m_error = QStringLiteral("stand-in server not found at %1 (set KELVURA_STANDIN)").arg(program);
        return;
    }
    // Both ports are passed as 0 and the real ones are read back from the program's output below.
    QStringList arguments {
        QStringLiteral("--data"),        m_data.path(),       QStringLiteral("--account-port"), QStringLiteral("0"),
        QStringLiteral("--detect-port"), QStringLiteral("0"), QStringLiteral("--test-hooks")};
    arguments += extraArguments;
    // Merged channels let the port lines be found on either stream and put any error text into
    // m_output for the failure message.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("stand-in server did not start: %1").arg(m_process.errorString());
        return;
    }
    // The whole output is parsed again on each pass, so a port line split across two reads is
    // still found once the rest arrives.
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        m_output += m_process.readAll();
        m_accountPort = portFromLine(m_output, "account-port");
        m_detectPort = portFromLine(m_output, "detect-port");
        if (m_accountPort && m_detectPort)
            return;
        // A program that has exited will print no more, so this stops waiting before the deadline.
        if (m_process.state() == QProcess::NotRunning)
            break;
        // Waits at most 200 ms and never less than 1 ms; near the deadline remainingTime() can be
        // 0, and a value of -1 would make waitForReadyRead wait with no limit.
        m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
    }
    m_output += m_process.readAll();
    // Both are reset, so isRunning() is false even when only one port was printed.
    m_accountPort = m_detectPort = 0;
    m_error = QStringLiteral("stand-in server gave no ports; its output:\n%1").arg(QString::fromUtf8(m_output));
}

StandinServer::~StandinServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool StandinServer::isRunning() const
{
    // Checks the process state as well, so a server that died after startup counts as not running.
    return m_accountPort && m_detectPort && m_process.state() == QProcess::Running;
}

QString StandinServer::accountBase() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_accountPort);
}

QString StandinServer::detectBase() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_detectPort);
}

QByteArray StandinServer::output() const
{
    // Appends output that arrived since the last read, so the text includes the server's latest
    // messages.
    m_output += m_process.readAll();
    return m_output;
}

namespace {

constexpr int kRequestTimeoutMs = 10000;

// Blocks until the reply finishes or kRequestTimeoutMs passes; on a time-out the response keeps
// its default fields. The reply is aborted and deleted here in either case, which also deletes
// anything parented to it.
StandinServer::Response waitFor(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer is tied to the loop, so it cannot fire once the loop is gone.
    QTimer::singleShot(kRequestTimeoutMs, &loop, &QEventLoop::quit);
    // A reply that is already finished will not emit finished again, so exec() would otherwise
    // wait for the full time-out.
    if (!reply->isFinished())
        loop.exec();
    StandinServer::Response response;
    if (reply->isFinished()) {
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        response.body = reply->readAll();
        response.cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    }
    reply->abort();
    delete reply;
    return response;
}

// Percent-encodes names and values and joins them with '&', e.g. ("phone", "139 1") becomes
// "phone=139%201"; empty params give an empty array.
QByteArray encodeParams(const StandinServer::Params &params)
{
    QByteArray encoded;
    for (const auto &param : params) {
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += QUrl::toPercentEncoding(param.first) + '=' + QUrl::toPercentEncoding(param.second);
    }
    return encoded;
}

QNetworkRequest requestFor(const QString &url, const QList<QNetworkCookie> &cookies = {})
{
    QNetworkRequest request {QUrl(url)};
    // The transfer time-out matches waitFor's limit, so a stalled reply ends as an error instead
    // of hanging.
    request.setTransferTimeout(kRequestTimeoutMs);
    if (!cookies.isEmpty())
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    return request;
}

} // namespace

QJsonObject StandinServer::Response::json() const
{
    return QJsonDocument::fromJson(body).object();
}

StandinServer::Response StandinServer::get(const QString &url, const Params &params,
                                           const QList<QNetworkCookie> &cookies)
{
    QNetworkAccessManager manager;
    const QByteArray query = encodeParams(params);
    QUrl target(url);
    // The query is already percent-encoded, so StrictMode keeps it as it stands; with no params
    // the URL's own query stays.
    if (!query.isEmpty())
        target.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return waitFor(manager.get(requestFor(target.toString(QUrl::FullyEncoded), cookies)));
}

StandinServer::Response StandinServer::postForm(const QString &url, const Params &params,
                                                const QList<QNetworkCookie> &cookies)
{
    QNetworkAccessManager manager;
    QNetworkRequest request = requestFor(url, cookies);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return waitFor(manager.post(request, encodeParams(params)));
}

StandinServer::Response StandinServer::postRaw(const QString &url, const QByteArray &contentType,
                                               const QByteArray &body)
{
    QNetworkAccessManager manager;
    QNetworkRequest request = requestFor(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return waitFor(manager.post(request, body));
}

StandinServer::Response StandinServer::postMultipart(const QString &url, const Params &fields, const QString &partName,
                                                     const QString &fileName, const QByteArray &contentType,
                                                     const QByteArray &data)
{
    QNetworkAccessManager manager;
    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &field : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(field.first));
        part.setBody(field.second.toUtf8());
        multipart->append(part);
    }
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(partName, fileName));
    file.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    file.setBody(data);
    multipart->append(file);
    QNetworkReply *reply = manager.post(requestFor(url), multipart);
    // Parenting the multipart to the reply keeps it alive for the upload and frees it when waitFor
    // deletes the reply.
    multipart->setParent(reply);
    return waitFor(reply);
}

QString StandinServer::lastSmsCode(const QString &phone) const
{
    if (!isRunning())
        return QString();
    return get(accountBase() + QStringLiteral("/sms/lastCode"), {{QStringLiteral("phone"), phone}})
        .json()
        .value(QStringLiteral("code"))
        .toString();
}

QString StandinServer::freshPhone() const
{
    // m_phones counts up per server and is padded to seven digits, so the first call gives
    // "13900000001" and the second "13900000002".
    return QStringLiteral("1390%1").arg(++m_phones, 7, 10, QLatin1Char('0'));
}

// Sends a code, reads it back from the server, then verifies it; any step that fails returns an
// empty list, which registerAccount treats as failure. An empty smsAppKey falls back to the
// build's KELVURA_SMS_APP_KEY.
QList<QNetworkCookie> StandinServer::proveNumber(const QString &phone, const QString &smsAppKey) const
{
    if (!isRunning())
        return {};
    const Params number {{QStringLiteral("phone"), phone},
                         {QStringLiteral("zone"), QStringLiteral("86")},
                         {QStringLiteral("appkey"),
                          smsAppKey.isEmpty() ? QString::fromUtf8(KELVURA_SMS_APP_KEY) : smsAppKey}};
    if (postForm(smsBase() + QStringLiteral("/sendCode"), number).json().value(QStringLiteral("status")).toInt() != 200)
        return {};
    const QString code = lastSmsCode(phone);
    if (code.isEmpty())
        return {};
    const Response checked = postForm(smsBase() + QStringLiteral("/verifyCode"),
                                      number + Params {{QStringLiteral("code"), code}});
    if (checked.json().value(QStringLiteral("status")).toInt() != 200)
        return {};
    // The cookies set by the verify reply are the proof that the account request must carry.
    return checked.cookies;
}

QString StandinServer::registerAccount(const QString &phone, const QString &password) const
{
    const QList<QNetworkCookie> proof = proveNumber(phone);
    if (proof.isEmpty())
        return QString();
    // The phone proof travels as cookies along with the form fields and the build's post key.
    const QJsonObject reply = postForm(accountBase() + QStringLiteral("/index/UserReg"),
                                       {{QStringLiteral("phone"), phone},
                                        {QStringLiteral("password"), password},
                                        {QStringLiteral("PostKey"), QString::fromUtf8(KELVURA_POST_KEY)}},
                                       proof)
                                  .json();
    // Only a return_code of "Success" yields the token, which sits inside return_info.
    if (reply.value(QStringLiteral("return_code")).toString() != QLatin1String("Success"))
        return QString();
    return reply.value(QStringLiteral("return_info")).toObject().value(QStringLiteral("token")).toString();
}

bool StandinServer::advanceClock(qint64 seconds) const
{
    if (!isRunning())
        return false;
    // Moves the server's clock forward by the given seconds; only a JSON status of 200 counts as
    // done.
    const QJsonObject reply = get(accountBase() + QStringLiteral("/test/advanceClock"),
                                  {{QStringLiteral("seconds"), QString::number(seconds)}})
                                  .json();
    return reply.value(QStringLiteral("status")).toInt() == 200;
}

namespace StandinCall {

std::function<void(const QString &)> failureOf(const OutcomePtr &o)
{
    // A null text is stored as "<null>", so a callback given a null string still leaves a visible
    // failure text.
    return [o](const QString &text) {
        o->done = true;
        o->failure = text.isNull() ? QStringLiteral("<null>") : text;
    };
}

void succeed(const OutcomePtr &o)
{
    o->done = true;
    o->success = true;
}

bool wait(const OutcomePtr &o)
{
    // Allows 15 s, longer than one request's 10 s limit, so a call chained after another request
    // still has time to finish.
    return ScriptedHttpPeer::waitUntil([o] { return o->done; }, 15000);
}

} // namespace StandinCall
