// The application's command line, run as a process: --help and --version need no
// display, a mistake ends with the usage line, a plain start is quiet, and the
// start-up probe reports the first screen's first frame and ends.
#include "KelvuraConfig.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

QString appPath()
{
    const QString fromEnv = qEnvironmentVariable("KELVURA_APP");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../app/kelvura") : fromEnv;
}

// The environment of a terminal without any window system: no display, no
// platform plugin chosen.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

Run run(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(appPath(), arguments);
    Run r;
    if (!p.waitForStarted(TestWaits::kMinimumTryMs) || !p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void helpListsEveryOptionWithoutADisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::newRow("--help") << "--help";
        QTest::newRow("-h") << "-h";
    }

    void helpListsEveryOptionWithoutADisplay()
    {
        QFETCH(QString, argument);
        const Run r = run({argument}, withoutDisplay());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.startsWith(QStringLiteral("Usage: kelvura [options]\n")), qPrintable(r.out));
        // One line for each option, with its value's name where it takes one.
        for (const char *option :
             {"--help", "--version", "--screenshot-tour <DIR>", "--camera-frames <PATH>", "--startup-probe"}) {
            const QStringList lines = r.out.split(QLatin1Char('\n')).filter(QString::fromLatin1(option));
            QVERIFY2(lines.size() == 1, option);
            QVERIFY2(lines.first().size() > int(qstrlen(option)) + 10, qPrintable(lines.first())); // it has a help text
        }
        QCOMPARE(r.err, QString());
    }

    void versionWithoutADisplay()
    {
        const Run r = run({QStringLiteral("--version")}, withoutDisplay());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("kelvura " KELVURA_VERSION "\n"));
        QCOMPARE(r.err, QString());
    }

    void aMistakeEndsWithTheUsageLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        QTest::newRow("unknown option") << QStringList {"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("unknown after a good one")
            << QStringList {"--startup-probe", "--nope"} << "Unknown option 'nope'";
        QTest::newRow("no value") << QStringList {"--screenshot-tour"} << "Missing value after '--screenshot-tour'";
        QTest::newRow("empty value") << QStringList {"--camera-frames", ""} << "--camera-frames needs a PATH";
        QTest::newRow("stray argument") << QStringList {"pictures"} << "unexpected argument 'pictures'";
    }

    void aMistakeEndsWithTheUsageLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        const Run r = run(arguments, withoutDisplay());
        QVERIFY2(r.exitCode == 2, qPrintable(r.err));
        QVERIFY2(r.err.contains(complaint), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Usage: kelvura [options]\n")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // Our informational lines (the services' registration) are off unless their
    // category is switched on.
    void aPlainStartIsQuiet_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("default") << QString() << false;
        QTest::newRow("kelvura.info on") << "kelvura.info=true" << true;
    }

    void aPlainStartIsQuiet()
    {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        QTemporaryDir home;
        QTemporaryDir runtime; // private, so that Qt does not warn about a missing one
        {
            // Past the intro, so that the probe sees the tab bar.
            QSettings preferences(home.filePath(QStringLiteral("Library/Preferences/preferences.ini")),
                                  QSettings::IniFormat);
            preferences.setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KELVURA_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (!rules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        const Run r = run({QStringLiteral("--startup-probe")}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.startsWith(QStringLiteral("first-frame\nscreen=MainTabbarController\n")), qPrintable(r.out));
        QCOMPARE(r.err.contains(QStringLiteral("SMS service registered")), shown);
        QCOMPARE(r.err.contains(QStringLiteral("Sharing service registered")), shown);
        if (!shown)
            QCOMPARE(r.err, QString());
    }

    // A first start shows the intro: the probe reports the intro's first frame and
    // the memory, and ends.
    void startupProbeOnAFreshHomeReportsTheIntro()
    {
        QTemporaryDir home;
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("KELVURA_HOME"), home.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        const Run r = run({QStringLiteral("--startup-probe")}, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 4, qPrintable(r.out));
        QCOMPARE(lines.mid(0, 2), QStringList({"first-frame", "screen=IntroViewController"}));
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("vmhwm-kb="))
                     && lines.at(3).startsWith(QStringLiteral("vmrss-kb=")),
                 qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
