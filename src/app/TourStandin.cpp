#include "app/TourStandin.h"

#include "platform/Logging.h"
#include "util/ServerConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

namespace {
constexpr int kStartMs = 15000;

quint16 portFrom(const QByteArray &output, const QByteArray &key)
{
    for (const QByteArray &raw : output.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith(key + '='))
            return quint16(line.mid(key.size() + 1).toUInt());
    }
    return 0;
}
} // namespace

TourStandin::TourStandin()
{
    if (!qEnvironmentVariableIsEmpty("KELVURA_ACCOUNT_SERVER")
        && !qEnvironmentVariableIsEmpty("KELVURA_DETECT_SERVER")) {
        m_given = true;
        qCInfo(lcKelvura) << "Screenshot tour with the servers of KELVURA_ACCOUNT_SERVER and KELVURA_DETECT_SERVER";
        return;
    }
    QString program = qEnvironmentVariable("KELVURA_STANDIN");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../server/kelvura-standin");
    if (!m_data.isValid() || !QFileInfo(program).isExecutable()) {
        qCInfo(lcKelvura) << "Screenshot tour without the stand-in servers (not found at" << program << ")";
        return;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, {QStringLiteral("--data"), m_data.path(), QStringLiteral("--account-port"),
                              QStringLiteral("0"), QStringLiteral("--detect-port"), QStringLiteral("0")});
    if (!m_process.waitForStarted(kStartMs))
        return;
    QByteArray output;
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        output += m_process.readAll();
        m_accountPort = portFrom(output, "account-port");
        m_detectPort = portFrom(output, "detect-port");
        if (started())
            break;
        m_process.waitForReadyRead(200);
    }
    if (!started()) {
        qWarning("The stand-in servers did not start; the tour runs without them");
        m_accountPort = m_detectPort = 0;
        return;
    }
    // Its request log is read and dropped while the tour runs.
    QObject::connect(&m_process, &QProcess::readyRead, &m_process, [this] { m_process.readAll(); });
    ServerConfig::setAccountServer(QStringLiteral("http://127.0.0.1:%1").arg(m_accountPort));
    ServerConfig::setDetectServer(QStringLiteral("http://127.0.0.1:%1").arg(m_detectPort));
}

TourStandin::~TourStandin()
{
    if (started()) {
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
