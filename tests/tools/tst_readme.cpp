// The README's curl lines work as written against a fresh stand-in (with its ports
// put in place of the default ones) and get each server's success envelope.
#include "support/StandinServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

QString readSource(const QString &path)
{
    QFile file(QStringLiteral(KELVURA_SOURCE_DIR "/") + path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList curlLines()
{
    QStringList lines;
    const QStringList all = readSource(QStringLiteral("README.md")).split(QLatin1Char('\n'));
    for (const QString &line : all)
        if (line.startsWith(QStringLiteral("curl ")))
            lines << line;
    return lines;
}

} // namespace

class TestReadme : public QObject
{
    Q_OBJECT
private slots:
    void curlLinesGetTheSuccessEnvelope()
    {
        const QStringList lines = curlLines();
        QCOMPARE(lines.size(), 3);

        // The request key of the README is the build's default one.
        const QString defaultKey = QRegularExpression(QStringLiteral("set\\(KELVURA_POST_KEY \"([0-9A-F]{32})\""))
                                       .match(readSource(QStringLiteral("cmake/KelvuraConfig.cmake")))
                                       .captured(1);
        QVERIFY(!defaultKey.isEmpty());
        QVERIFY2(lines.at(0).contains(QStringLiteral("PostKey=") + defaultKey), qPrintable(lines.at(0)));

        // A build configured with another key still tests the README's lines.
        StandinServer server({QStringLiteral("--post-key"), defaultKey});
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));

        QStringList paths;
        for (QString line : lines) {
            line.replace(QStringLiteral("127.0.0.1:8090"), QStringLiteral("127.0.0.1:%1").arg(server.accountPort()));
            line.replace(QStringLiteral("127.0.0.1:9001"), QStringLiteral("127.0.0.1:%1").arg(server.detectPort()));
            QProcess curl;
            curl.start(QStringLiteral("bash"), {QStringLiteral("-c"), line});
            QVERIFY2(curl.waitForFinished(20000), qPrintable(line));
            QVERIFY2(curl.exitCode() == 0, qPrintable(line + QStringLiteral(": ") + curl.readAllStandardError()));
            const QJsonObject reply = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
            const QString path =
                QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:\\d+(/[^?' ]*)")).match(line).captured(1);
            paths << path;
            const QString what = line + QStringLiteral(" -> ") + QJsonDocument(reply).toJson(QJsonDocument::Compact);
            if (path == QStringLiteral("/index/UserLogin")) {
                QVERIFY2(reply.value(QStringLiteral("return_code")).toString() == QStringLiteral("Success"),
                         qPrintable(what));
                QVERIFY2(!reply.value(QStringLiteral("return_info"))
                              .toObject()
                              .value(QStringLiteral("token"))
                              .toString()
                              .isEmpty(),
                         qPrintable(what));
            } else if (path == QStringLiteral("/index/login")) {
                QVERIFY2(reply.value(QStringLiteral("code")).toString() == QStringLiteral("10000"), qPrintable(what));
            } else if (path == QStringLiteral("/news/getNews")) {
                QVERIFY2(reply.value(QStringLiteral("code")).toString() == QStringLiteral("200"), qPrintable(what));
                const QJsonArray news =
                    reply.value(QStringLiteral("result")).toObject().value(QStringLiteral("news.list")).toArray();
                QVERIFY2(!news.isEmpty(), qPrintable(what));
            }
        }
        // Sign-in on each server and a news list.
        QCOMPARE(paths, QStringList({"/index/UserLogin", "/index/login", "/news/getNews"}));
    }
};

QTEST_GUILESS_MAIN(TestReadme)
#include "tst_readme.moc"
