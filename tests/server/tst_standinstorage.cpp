// The stand-in's state file under a steady stream of detection uploads: its
// write-ahead log stays under 64 MB however fast they come, and every upload
// acknowledged before a kill -9 is stored after the restart.

#include "StandinReplies.h"
#include "platform/SqliteDatabase.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>
#include <vector>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
constexpr qint64 kLogBound = 64 * 1024 * 1024;
constexpr int kUploaders = 8;
// Each upload adds tens of kilobytes to the log (its rows, its pages of three
// indexes): these are several times the bound between them.
constexpr int kUploads = 6000;
// The soak ends when that many are acknowledged; the time is only there so that a
// server that stops answering fails the test instead of holding it. A sanitized
// build on a machine busy on every core takes about 100 s for them.
constexpr int kSoakMs = 220000;

// One connection that uploads detections one after the other, each as soon as the
// one before is answered, until told to stop.
class Uploader
{
public:
    Uploader(int index, quint16 port, const QString &token, QSet<QString> &acknowledged)
        : m_index(index)
        , m_token(token)
        , m_acknowledged(acknowledged)
    {
        QObject::connect(&m_socket, &QIODevice::readyRead, &m_socket, [this] { read(); });
        QObject::connect(&m_socket, &QAbstractSocket::connected, &m_socket, [this] { next(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }

    bool stopped = false;
    int sent = 0;
    int failures = 0; // answered, but not with success

private:
    static QByteArray encoded(const QString &text) { return QUrl::toPercentEncoding(text); }

    void next()
    {
        if (stopped)
            return;
        // The longest QR text and detail the server takes.
        m_qrcode = QStringLiteral("SOAK%1-%2-").arg(m_index).arg(sent);
        m_qrcode += QString(512 - m_qrcode.size(), QLatin1Char('Q'));
        QByteArray body = "sid=Session&token=" + encoded(m_token)
                          + "&user_id=1&home_id=1&score=88&qualified=0&product_id=1&detect_age_month=460"
                            "&detect_date=2024-05-06+07%3A08%3A09&qrcode="
                          + encoded(m_qrcode) + "&detail=" + QByteArray(2048, 'd');
        for (int i = 1; i <= 12; ++i) {
            body += "&value_" + QByteArray::number(i) + '='
                    + encoded(QStringLiteral("{\"id\":0,\"standard_id\":%1,\"value_r\":%2,\"value_g\":150,"
                                             "\"value_b\":%3,\"spot\":0}")
                                  .arg(i * 10 + 2)
                                  .arg(100 + i)
                                  .arg(200 - i));
        }
        ++sent;
        m_received.clear();
        m_socket.write("POST /detect/receiveDetect HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                       + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    void read()
    {
        m_received += m_socket.readAll();
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = m_received.left(end).toLower();
        const qsizetype at = head.indexOf("content-length:");
        const qsizetype length =
            at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
        if (m_received.size() < end + 4 + length)
            return;
        const QJsonObject reply = QJsonDocument::fromJson(m_received.mid(end + 4, length)).object();
        if (reply.value(QStringLiteral("code")).toString() == QLatin1String("10000"))
            m_acknowledged.insert(m_qrcode);
        else
            ++failures;
        next();
    }

    int m_index;
    QString m_token;
    QSet<QString> &m_acknowledged;
    QTcpSocket m_socket;
    QByteArray m_received;
    QString m_qrcode;
};

} // namespace

class TestStandinStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void logStaysBoundedAndUploadsSurviveAKill()
    {
        QTemporaryDir data;
        QVERIFY(data.isValid());
        const QStringList arguments {QStringLiteral("--data"), data.path(), QStringLiteral("--post-key"), kKey};
        auto server = std::make_unique<StandinServer>(arguments);
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        const QString token = StandinReplies::signIn(*server, kKey);
        QVERIFY(!token.isEmpty());

        QSet<QString> acknowledged;
        std::vector<std::unique_ptr<Uploader>> uploaders;
        for (int i = 0; i < kUploaders; ++i)
            uploaders.push_back(std::make_unique<Uploader>(i, server->detectPort(), token, acknowledged));
        const QString log = data.path() + QStringLiteral("/standin.sqlite-wal");
        qint64 largest = 0;
        const QDeadlineTimer deadline(kSoakMs);
        while (acknowledged.size() < kUploads && largest <= kLogBound && !deadline.hasExpired()) {
            QTest::qWait(20);
            largest = qMax(largest, QFileInfo(log).size());
        }
        const qsizetype taken = acknowledged.size();
        // Killed with uploads still on their way.
        server.reset();
        int failures = 0;
        for (const auto &uploader : uploaders) {
            uploader->stopped = true;
            failures += uploader->failures;
        }
        QVERIFY2(largest <= kLogBound, qPrintable(QStringLiteral("the log reached %1 MB after %2 uploads")
                                                      .arg(largest / (1024 * 1024))
                                                      .arg(taken)));
        QCOMPARE(failures, 0);
        QVERIFY2(taken >= kUploads, qPrintable(QStringLiteral("only %1 uploads acknowledged").arg(taken)));

        server = std::make_unique<StandinServer>(arguments);
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        SqliteDatabase db(data.path() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
        db.setBusyTimeout(5000);
        SqliteStatement stored = db.prepare(QStringLiteral("SELECT qrcode FROM Detection WHERE qrcode LIKE 'SOAK%'"));
        QSet<QString> found;
        while (stored.step() == SqliteStatement::Row)
            found.insert(stored.columnText(0));
        QVERIFY2(found.contains(acknowledged), qPrintable(QStringLiteral("%1 of %2 acknowledged uploads stored")
                                                              .arg(QSet(found).intersect(acknowledged).size())
                                                              .arg(acknowledged.size())));
    }
};

QTEST_GUILESS_MAIN(TestStandinStorage)
#include "tst_standinstorage.moc"
