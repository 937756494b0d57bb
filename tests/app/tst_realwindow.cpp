// The application starts in a real window server, not only offscreen: the built
// program runs its screenshot tour under Xvfb with the xcb platform and writes
// pictures that are not blank.
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestRealWindow : public QObject
{
    Q_OBJECT
private slots:
    void tourRunsUnderXvfb()
    {
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        QVERIFY2(!xvfbRun.isEmpty(), "xvfb-run not found: tools/setup installs the package xvfb");
        const QString app =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/kelvura"));
        QVERIFY2(QFileInfo::exists(app), qPrintable(app + QStringLiteral(" not found")));
        QTemporaryDir out;
        QTemporaryDir home;

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1024x768x24"),
                                app, QStringLiteral("--screenshot-tour"), out.path()});
        QVERIFY2(process.waitForFinished(120000), "the tour did not end within two minutes");
        const QByteArray output = process.readAll();
        // The end of the output: a failure message is cut off after about a kilobyte.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                 (QByteArray("exit code ") + QByteArray::number(process.exitCode()) + ", output ending: "
                  + output.right(700))
                     .constData());

        const QStringList files = QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QVERIFY2(files.size() >= 6, output.constData());
        for (const QString &file : files) {
            const QImage picture(QDir(out.path()).filePath(file));
            QVERIFY2(!picture.isNull(), qPrintable(file));
            // Every screen at the phone's size, but those taken in the smallest window and
            // in a wide one (as wide as the tour made it, on a screen of 1024 points).
            if (file.contains(QStringLiteral("wide-window"))) {
                QCOMPARE(picture.height(), 667);
                QVERIFY2(picture.width() > 375 && picture.width() <= 1024, qPrintable(file));
            } else {
                QCOMPARE(picture.size(),
                         file.contains(QStringLiteral("smallest-window")) ? QSize(320, 480) : QSize(375, 667));
            }
            // Not one colour all over: something was drawn.
            const QImage small = picture.scaled(25, 45, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                     .convertToFormat(QImage::Format_RGB32);
            QSet<QRgb> colours;
            for (int y = 0; y < small.height(); ++y)
                for (int x = 0; x < small.width(); ++x)
                    colours.insert(small.pixel(x, y));
            QVERIFY2(colours.size() > 3, qPrintable(file + QStringLiteral(" is blank")));
        }
    }
};

QTEST_MAIN(TestRealWindow)
#include "tst_realwindow.moc"
