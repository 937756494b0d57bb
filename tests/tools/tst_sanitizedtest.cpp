// tools/sanitized-test runs a test of the sanitizer build once more only when
// LeakSanitizer's tracer crashed at exit; every other outcome of the first run stands.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestSanitizedTest : public QObject
{
    Q_OBJECT

private slots:
    void secondRunOnlyAfterTheTracerCrashed_data();
    void secondRunOnlyAfterTheTracerCrashed();
};

namespace {

const char *const tracerCrash = "Tracer caught signal 11: addr=0xae10 pc=0x7fadc92e80f0 sp=0x7fadc19ffd10\n"
                                "==29485==LeakSanitizer has encountered a fatal error.\n";
const char *const leakReport = "==29485==ERROR: LeakSanitizer: detected memory leaks\n";

} // namespace

void TestSanitizedTest::secondRunOnlyAfterTheTracerCrashed_data()
{
    // What the first and the second run print and end with.
    QTest::addColumn<QString>("firstOutput");
    QTest::addColumn<int>("firstCode");
    QTest::addColumn<QString>("secondOutput");
    QTest::addColumn<int>("secondCode");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<int>("expectedRuns");

    QTest::newRow("passed") << "PASS\n" << 0 << "" << 0 << 0 << 1;
    QTest::newRow("tracer crashed, then passed") << tracerCrash << 1 << "PASS\n" << 0 << 0 << 2;
    QTest::newRow("tracer crashed twice") << tracerCrash << 1 << tracerCrash << 1 << 1 << 2;
    QTest::newRow("tracer crashed, then a failure") << tracerCrash << 1 << "FAIL!\n" << 1 << 1 << 2;
    QTest::newRow("a leak") << leakReport << 23 << "PASS\n" << 0 << 23 << 1;
    QTest::newRow("a failed test") << "FAIL!\n" << 1 << "PASS\n" << 0 << 1 << 1;
    QTest::newRow("tracer crash of a child process, shown in a failure")
        << QStringLiteral("FAIL!  : exit code 0 returned FALSE. (%1)").arg(tracerCrash) << 1 << "PASS\n"
        << 0 << 0 << 2;
    QTest::newRow("crash text from a passing run") << tracerCrash << 0 << "" << 0 << 0 << 1;
}

void TestSanitizedTest::secondRunOnlyAfterTheTracerCrashed()
{
    QFETCH(QString, firstOutput);
    QFETCH(int, firstCode);
    QFETCH(QString, secondOutput);
    QFETCH(int, secondCode);
    QFETCH(int, expectedCode);
    QFETCH(int, expectedRuns);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto write = [&](const QString &name, const QString &text) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    write("1.out", firstOutput);
    write("2.out", secondOutput);
    // A stand-in for a test: each run appends a line to "runs" and plays its part.
    write("fake-test", QStringLiteral("#!/usr/bin/env bash\n"
                                      "cd \"$(dirname \"$0\")\"\n"
                                      "echo run >> runs\n"
                                      "n=$(wc -l < runs)\n"
                                      "cat \"$n.out\"\n"
                                      "[ \"$n\" = 1 ] && exit %1 || exit %2\n")
                           .arg(firstCode)
                           .arg(secondCode));

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(KELVURA_SOURCE_DIR "/tools/sanitized-test"),
              {QStringLiteral("bash"), dir.filePath("fake-test")});
    QVERIFY(run.waitForFinished(30000));
    const QString output = QString::fromUtf8(run.readAll());

    QCOMPARE(run.exitCode(), expectedCode);
    QFile runs(dir.filePath("runs"));
    QVERIFY(runs.open(QIODevice::ReadOnly));
    QCOMPARE(runs.readAll().count('\n'), expectedRuns);
    // The first run's output is always shown, whatever happens next.
    QVERIFY2(output.startsWith(firstOutput), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestSanitizedTest)
#include "tst_sanitizedtest.moc"
