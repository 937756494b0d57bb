#include "support/StandinServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kHookTimeoutMs = 5000;

quint16 portFromLine(const QByteArray &output, const QByteArray &key)
{
    const QList<QByteArray> lines = output.split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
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
    QStringList arguments{QStringLiteral("--data"), m_data.path(),
                          QStringLiteral("--account-port"), QStringLiteral("0"),
                          QStringLiteral("--detect-port"), QStringLiteral("0"),
                          QStringLiteral("--test-hooks")};
    arguments += extraArguments;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = QStringLiteral("stand-in server did not start: %1").arg(m_process.errorString());
        return;
    }
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        m_output += m_process.readAll();
        m_accountPort = portFromLine(m_output, "account-port");
        m_detectPort = portFromLine(m_output, "detect-port");
        if (m_accountPort && m_detectPort)
            return;
        if (m_process.state() == QProcess::NotRunning)
            break;
        m_process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(200, deadline.remainingTime()))));
    }
    m_output += m_process.readAll();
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
    m_output += m_process.readAll();
    return m_output;
}

QByteArray StandinServer::get(const QString &url) const
{
    if (!isRunning())
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(kHookTimeoutMs);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kHookTimeoutMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    const QByteArray body = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    reply->abort();
    delete reply;
    return body;
}

QString StandinServer::lastSmsCode(const QString &phone) const
{
    QUrl url(accountBase() + QStringLiteral("/sms/lastCode"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("phone"), QString::fromLatin1(QUrl::toPercentEncoding(phone)));
    url.setQuery(query.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    const QJsonObject reply = QJsonDocument::fromJson(get(url.toString(QUrl::FullyEncoded))).object();
    return reply.value(QStringLiteral("code")).toString();
}

bool StandinServer::advanceClock(qint64 seconds) const
{
    const QJsonObject reply = QJsonDocument::fromJson(
        get(accountBase() + QStringLiteral("/test/advanceClock?seconds=%1").arg(seconds))).object();
    return reply.value(QStringLiteral("status")).toInt() == 200;
}
