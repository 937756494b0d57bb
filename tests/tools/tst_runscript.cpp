// tools/run as a user starts it: it names the stand-in's log, shows each SMS code
// as it is sent, and ends with 143 on TERM and 130 on INT, taking the stand-in and
// the application with it. It runs what this test's build folder holds: the build
// folder is neither configured nor built again while other tests use it.
#include "KelvuraConfig.h"
#include "support/StandinServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

class RunScript
{
public:
    explicit RunScript(const QString &home)
    {
        // The build folder of this test: the application lies in its app/ folder.
        const QString app = qEnvironmentVariable("KELVURA_APP");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KELVURA_BUILD_DIR"), QFileInfo(app).absoluteDir().absoluteFilePath(".."));
        env.insert(QStringLiteral("KELVURA_NO_BUILD"), QStringLiteral("1"));
        // A cmake that only notes that it was called.
        QFile cmake(m_tools.filePath(QStringLiteral("cmake")));
        if (cmake.open(QIODevice::WriteOnly)) {
            cmake.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexit 1\n").arg(cmakeCalls()).toLocal8Bit());
            cmake.close();
            cmake.setPermissions(cmake.permissions() | QFileDevice::ExeOwner);
        }
        env.insert(QStringLiteral("PATH"), m_tools.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("KELVURA_HOME"), home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        // Free ports, whatever else runs on this machine.
        env.insert(QStringLiteral("KELVURA_ACCOUNT_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("KELVURA_DETECT_PORT"), QStringLiteral("0"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("bash"), {QStringLiteral(KELVURA_SOURCE_DIR "/tools/run")});
    }

    ~RunScript()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(10000);
        }
    }

    // Waits until the output has a line matching the pattern; returns its match.
    QRegularExpressionMatch waitFor(const QString &pattern, int ms = 60000)
    {
        const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
        QDeadlineTimer deadline(ms);
        while (true) {
            m_output += QString::fromLocal8Bit(m_process.readAll());
            const QRegularExpressionMatch match = re.match(m_output);
            if (match.hasMatch() || deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return match;
            m_process.waitForReadyRead(100);
        }
    }

    int stop(int signal)
    {
        ::kill(pid_t(m_process.processId()), signal);
        if (!m_process.waitForFinished(60000))
            return -1;
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QString output() const { return m_output; }
    // Where the cmake on the script's path notes its calls.
    QString cmakeCalls() const { return m_tools.filePath(QStringLiteral("cmake-calls")); }

private:
    QTemporaryDir m_tools;
    QProcess m_process;
    QString m_output;
};

} // namespace

class TestRunScript : public QObject
{
    Q_OBJECT
private slots:
    void smsCodesShowAndSignalsEndIt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("TERM") << int(SIGTERM) << 143;
        QTest::newRow("INT") << int(SIGINT) << 130;
    }

    void smsCodesShowAndSignalsEndIt()
    {
        QFETCH(int, signal);
        QFETCH(int, exitCode);
        QTemporaryDir home;
        RunScript run(home.path());

        const QString logPath = run.waitFor(QStringLiteral("^run: stand-in log (\\S+)")).captured(1);
        QCOMPARE(logPath, home.filePath(QStringLiteral("standin/standin.log")));
        const QRegularExpressionMatch servers = run.waitFor(
            QStringLiteral("^run: stand-in servers on (http://127.0.0.1:\\d+) .* (http://127.0.0.1:\\d+) "));
        QVERIFY2(servers.hasMatch(), qPrintable(run.output()));
        const QString account = servers.captured(1);
        const QString detect = servers.captured(2);
        QVERIFY2(run.waitFor(QStringLiteral("^run: application home ")).hasMatch(), qPrintable(run.output()));

        // Someone asks for a registration code: it shows on the terminal and in the log.
        const QString phone = QStringLiteral("13912345678");
        const StandinServer::Response sent =
            StandinServer::postForm(account + QStringLiteral("/sms/sendCode"),
                                    {{QStringLiteral("phone"), phone},
                                     {QStringLiteral("zone"), QStringLiteral("86")},
                                     {QStringLiteral("appkey"), QStringLiteral(KELVURA_SMS_APP_KEY)}});
        QCOMPARE(sent.json().value(QStringLiteral("status")).toInt(), 200);
        const QRegularExpressionMatch shown = run.waitFor(QStringLiteral("^run: (.*%1.*)$").arg(phone), 10000);
        QVERIFY2(shown.hasMatch(), qPrintable(run.output()));
        QVERIFY2(shown.captured(1).contains(QRegularExpression(QStringLiteral(": [2-9A-HJ-NP-Z]{4}$"))),
                 qPrintable(shown.captured(1)));
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n')).contains(shown.captured(1)));

        QCOMPARE(run.stop(signal), exitCode);
        QVERIFY2(!QFileInfo::exists(run.cmakeCalls()), qPrintable(run.output())); // the build was left alone
        // The stand-in went with it.
        QCOMPARE(StandinServer::get(detect + QStringLiteral("/news/getNews")).status, 0);
        QCOMPARE(StandinServer::get(account + QStringLiteral("/")).status, 0);
    }
};

QTEST_GUILESS_MAIN(TestRunScript)
#include "tst_runscript.moc"
