// The stand-in's writes: each one is either committed or answered with an error, also
// while another connection holds the write lock and while the disk is full, and the
// connection is outside every transaction afterwards; an account's daily budget of
// writes; the replies of one connection in the order of its requests, thousands of
// them or with large bodies; reads and sign-ins answered while writes wait for the
// lock; a burst of connections all taken by the listening socket.

#include "RawConnection.h"
#include "StandinReplies.h"
#include "platform/SqliteDatabase.h"

#include "KelvuraConfig.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include <signal.h>
#include <sys/resource.h>

namespace {

using Params = StandinServer::Params;
// The key comes from the build configuration, and these servers are started without --post-key. It
// is used for PostKey and for StandinReplies::signIn.
const QString kKey = QString::fromUtf8(KELVURA_POST_KEY);

// Both read the detection server's envelope; a missing field gives an empty string.
QString code(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("code")).toString();
}

QString message(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("message")).toString();
}

// Signs in on the customer/detection server: the token and the account's id.
QPair<QString, qint64> signInDetect(const StandinServer &server, const QString &phone = StandinServer::demoPhone(),
                                    const QString &password = StandinServer::demoPassword())
{
    // Any missing level in result.Customer yields an empty object, so a failed sign-in returns an
    // empty token and id 0; callers test the token.
    const QJsonObject customer = StandinServer::get(server.detectBase() + QStringLiteral("/index/login"),
                                                    {{QStringLiteral("name"), phone}, {QStringLiteral("pass"), password}})
                                     .json()
                                     .value(QStringLiteral("result"))
                                     .toObject()
                                     .value(QStringLiteral("Customer"))
                                     .toObject();
    return {customer.value(QStringLiteral("token")).toString(), customer.value(QStringLiteral("id")).toInteger()};
}

// One detection upload; the reply's envelope.
QJsonObject upload(const StandinServer &server, const QPair<QString, qint64> &account, const QString &qrcode,
                   const QString &detail = QString())
{
    // Every field but qrcode is the same on each upload, so the QR text is what tells the stored
    // Detection rows apart.
    Params params {{QStringLiteral("sid"), QStringLiteral("Session")},
                   {QStringLiteral("token"), account.first},
                   {QStringLiteral("user_id"), QString::number(account.second)},
                   {QStringLiteral("home_id"), QStringLiteral("1")},
                   {QStringLiteral("score"), QStringLiteral("88")},
                   {QStringLiteral("qualified"), QStringLiteral("0")},
                   {QStringLiteral("product_id"), QStringLiteral("1")},
                   {QStringLiteral("detect_age_month"), QStringLiteral("460")},
                   {QStringLiteral("detect_date"), QStringLiteral("2024-05-06 07:08:09")},
                   {QStringLiteral("qrcode"), qrcode}};
    // A null detail leaves the field out altogether; an empty but non-null string would send it
    // empty.
    if (!detail.isNull())
        params.append({QStringLiteral("detail"), detail});
    for (int i = 1; i <= 12; ++i) {
        const QJsonObject value {{QStringLiteral("id"), 0},
                                 {QStringLiteral("standard_id"), i * 10 + 2},
                                 {QStringLiteral("value_r"), 100 + i},
                                 {QStringLiteral("value_g"), 150},
                                 {QStringLiteral("value_b"), 200 - i}};
        // Each of the 12 values is sent as compact JSON text in its own field, value_1 to
        // value_12.
        params.append({QStringLiteral("value_%1").arg(i),
                       QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact))});
    }
    return StandinServer::postForm(server.detectBase() + QStringLiteral("/detect/receiveDetect"), params).json();
}

QString statePath(const QString &dataDir)
{
    return dataDir + QStringLiteral("/standin.sqlite");
}

// The QR texts of the detections another connection sees.
QSet<QString> storedQrcodes(const QString &dataDir)
{
    // A connection of its own, so the result reflects only what the server has committed. The busy
    // timeout makes it wait up to 10 s instead of failing while the file is busy.
    SqliteDatabase db(statePath(dataDir), SqliteDatabase::ReadOnly);
    db.setBusyTimeout(10000);
    // Reads every Detection row, including any the server held before the test began; dailyBudget
    // counts those first.
    SqliteStatement stored = db.prepare(QStringLiteral("SELECT qrcode FROM Detection"));
    QSet<QString> found;
    while (stored.step() == SqliteStatement::Row)
        found.insert(stored.columnText(0));
    return found;
}

// True when another connection can take the write lock: the server holds no
// transaction open.
bool writeLockFree(const QString &dataDir)
{
    // BEGIN IMMEDIATE takes SQLite's write lock or fails once the busy timeout runs out. The
    // COMMIT gives it straight back, and the result is false if either step fails.
    SqliteDatabase db(statePath(dataDir), SqliteDatabase::ReadWrite);
    db.setBusyTimeout(10000);
    return db.exec(QStringLiteral("BEGIN IMMEDIATE")) && db.exec(QStringLiteral("COMMIT"));
}

// A second connection that holds the write lock for the given time from now.
class LockHolder
{
public:
    // held is true only when BEGIN IMMEDIATE succeeded. The single-shot timer releases the lock
    // after ms, which happens only while the event loop runs, so the callers keep polling held.
    LockHolder(const QString &dataDir, int ms)
        : m_db(statePath(dataDir), SqliteDatabase::ReadWrite)
    {
        m_db.setBusyTimeout(10000);
        held = m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { release(); });
        m_timer.start(ms);
    }
    // Leaving the scope releases the lock even if the timer has not fired yet.
    ~LockHolder() { release(); }
    void release()
    {
        // Nothing was written, so a ROLLBACK just gives up the lock. Clearing held makes a second
        // release a no-op.
        if (held)
            m_db.exec(QStringLiteral("ROLLBACK"));
        held = false;
    }
    bool held = false;

private:
    SqliteDatabase m_db;
    QTimer m_timer;
};

// Reads the server process's RLIMIT_FSIZE and lowers only the soft limit, keeping the hard one.
// Writes that would take a file past it then fail. Returns an empty string on success, otherwise
// the step that failed.
QString sizeLimitError(qint64 pid, rlim_t bytes)
{
    struct rlimit limit;
    if (::prlimit(pid_t(pid), RLIMIT_FSIZE, nullptr, &limit) != 0)
        return QStringLiteral("cannot read the limit of file sizes");
    limit.rlim_cur = bytes;
    if (::prlimit(pid_t(pid), RLIMIT_FSIZE, &limit, nullptr) != 0)
        return QStringLiteral("cannot set the limit of file sizes");
    return {};
}

} // namespace

// Each test gets a new temporary data directory and a server on it; the directory outlives the
// server restarts inside a test.
class TestStandinWrites : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<StandinServer> m_server;

    QString dataPath() const { return m_dataDir->path(); }
    QStringList arguments(const QStringList &more = {}) const
    {
        return QStringList {QStringLiteral("--data"), dataPath()} + more;
    }

    // kill -9, then a start on the same state.
    void restart()
    {
        // The old process is stopped before the new one opens the same state.
        m_server.reset();
        m_server = std::make_unique<StandinServer>(arguments());
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }

    // No acknowledged upload may be missing, and no refused one may have been stored.
    void checkStored(const QSet<QString> &acknowledged, const QSet<QString> &refused)
    {
        const QSet<QString> stored = storedQrcodes(dataPath());
        QVERIFY2(stored.contains(acknowledged), qPrintable(QStringLiteral("%1 of %2 acknowledged uploads stored")
                                                               .arg(QSet(stored).intersect(acknowledged).size())
                                                               .arg(acknowledged.size())));
        QVERIFY2(!stored.intersects(refused), "an upload answered with an error was stored");
    }

private Q_SLOTS:
    void init()
    {
        // The server goes first, so it is not running when the previous temporary directory is
        // deleted by the next assignment.
        m_server.reset();
        m_dataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dataDir->isValid());
        m_server = std::make_unique<StandinServer>(arguments());
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }

    void cleanup() { m_server.reset(); }

    void uploadsWhileAnotherConnectionHoldsTheWriteLock()
    {
        const auto account = signInDetect(*m_server);
        QVERIFY(!account.first.isEmpty());
        QSet<QString> acknowledged, refused;
        // An upload is either acknowledged (10000) or refused as busy (10003 with the busy
        // message); any other reply fails the test.
        auto send = [&](const QString &qrcode) {
            const QJsonObject reply = upload(*m_server, account, qrcode);
            if (code(reply) == QLatin1String("10000")) {
                acknowledged.insert(qrcode);
            } else {
                QCOMPARE(code(reply), QStringLiteral("10003"));
                QCOMPARE(message(reply), QStringLiteral("服务器繁忙，请稍后再试"));
                refused.insert(qrcode);
            }
        };
        {
            // Held for 3 s; the loop uploads until the timer releases the lock.
            LockHolder lock(dataPath(), 3000);
            QVERIFY(lock.held);
            for (int i = 0; lock.held; ++i) {
                send(QStringLiteral("LOCKED-%1").arg(i));
                // A failed QCOMPARE inside send returns only from the lambda, so the loop checks
                // for failure itself.
                if (QTest::currentTestFailed())
                    return;
            }
        }
        for (int i = 0; i < 100; ++i) {
            send(QStringLiteral("AFTER-%1").arg(i));
            if (QTest::currentTestFailed())
                return;
        }
        // At least one upload was sent while the lock was held, plus the 100 after it.
        QCOMPARE(acknowledged.size() + refused.size() >= 101, true);
        // If nothing was refused, the uploads made while the lock was held must have been
        // acknowledged, which makes more than 100 in all.
        QVERIFY2(!refused.isEmpty() || acknowledged.size() > 100, "no upload was sent while the lock was held");
        checkStored(acknowledged, refused);
        // The failed writes left no transaction open on the server's connection.
        QVERIFY(writeLockFree(dataPath()));

        restart();
        // The same checks after a restart show that what was acknowledged was on disk.
        checkStored(acknowledged, refused);
    }

    void passwordResetAfterAWriteFailedOnTheLock()
    {
        // Taken before the reset; at the end it must no longer be accepted.
        const QString oldToken = StandinReplies::signIn(*m_server, kKey);
        QVERIFY(!oldToken.isEmpty());
        const auto account = signInDetect(*m_server);
        {
            // An upload that waits on the lock, answered with an error or late.
            LockHolder lock(dataPath(), 3000);
            QVERIFY(lock.held);
            // The reply is not checked. What matters is that this write met the lock before the
            // reset ran.
            upload(*m_server, account, QStringLiteral("LOCKED"));
            // Waits, for up to 20 s, until the 3 s timer has given the lock back.
            QTRY_VERIFY_WITH_TIMEOUT(!lock.held, 20000);
        }
        const StandinServer::Response reset = StandinServer::postForm(
            m_server->accountBase() + QStringLiteral("/index/FindPass"),
            {{QStringLiteral("phone"), StandinServer::demoPhone()},
             {QStringLiteral("new_password"), QStringLiteral("newpass456")},
             {QStringLiteral("PostKey"), kKey}},
            m_server->proveNumber(StandinServer::demoPhone()));
        // The reset must succeed right after a write that failed on the lock.
        QCOMPARE(StandinReplies::returnCode(reset.json()), QStringLiteral("Success"));
        QVERIFY(writeLockFree(dataPath()));

        restart();
        // The old password no longer signs in, and after the restart the new one does, so the
        // reset was committed.
        QVERIFY(StandinReplies::signIn(*m_server, kKey).isEmpty());
        QVERIFY(!StandinReplies::signIn(*m_server, kKey, StandinServer::demoPhone(), QStringLiteral("newpass456"))
                     .isEmpty());
        // The reset ended the sessions of the old password.
        const QJsonObject view = StandinServer::get(m_server->detectBase() + QStringLiteral("/customer/customerView"),
                                                    {{QStringLiteral("sid"), QStringLiteral("Session")},
                                                     {QStringLiteral("token"), oldToken}})
                                     .json();
        // 10002 is the detection server's answer to the old session's token.
        QCOMPARE(code(view), QStringLiteral("10002"));
    }

    void uploadsWhileTheDiskIsFull()
    {
        const auto account = signInDetect(*m_server);
        QVERIFY(!account.first.isEmpty());
        // The state's files may not grow much past what they are now: a disk that fills up.
        const qint64 now = qMax(QFileInfo(statePath(dataPath())).size(),
                                QFileInfo(statePath(dataPath()) + QStringLiteral("-wal")).size());
        const QString limited = sizeLimitError(m_server->processId(), rlim_t(now + 256 * 1024));
        QVERIFY2(limited.isEmpty(), qPrintable(limited));

        QSet<QString> acknowledged, refused;
        // Uploads with the longest texts, until several are refused.
        const QString detail(2048, QLatin1Char('d'));
        // Each upload carries 2,048 detail characters and a QR text of over 500, so the limit is
        // reached after a few dozen at most. The loop stops after the fifth refusal.
        for (int i = 0; i < 1000 && refused.size() < 5; ++i) {
            const QString qrcode = QStringLiteral("FULL-%1-").arg(i) + QString(500, QLatin1Char('Q'));
            const QJsonObject reply = upload(*m_server, account, qrcode, detail);
            if (code(reply) == QLatin1String("10000")) {
                acknowledged.insert(qrcode);
            } else {
                QCOMPARE(code(reply), QStringLiteral("10003"));
                refused.insert(qrcode);
            }
        }
        // Exactly 5 means the refusals came before the 1000 attempts ran out.
        QCOMPARE(refused.size(), 5);
        checkStored(acknowledged, refused);
        QVERIFY(writeLockFree(dataPath()));

        // Space again: the next uploads are stored.
        const QString unlimited = sizeLimitError(m_server->processId(), RLIM_INFINITY);
        QVERIFY2(unlimited.isEmpty(), qPrintable(unlimited));
        for (int i = 0; i < 3; ++i) {
            const QString qrcode = QStringLiteral("SPACE-%1").arg(i);
            // Each of these must now be acknowledged, with no restart needed.
            QCOMPARE(code(upload(*m_server, account, qrcode, detail)), QStringLiteral("10000"));
            acknowledged.insert(qrcode);
        }
        checkStored(acknowledged, refused);

        restart();
        checkStored(acknowledged, refused);
    }

    void dailyBudget_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("records");
        QTest::addColumn<int>("allowed");
        QTest::newRow("detections") << QStringList {QStringLiteral("--daily-detections"), QStringLiteral("3")} << false
                                    << 3;
        // Each upload's texts take some 3,200 bytes.
        QTest::newRow("bytes") << QStringList {QStringLiteral("--daily-bytes"), QStringLiteral("14000")} << false << 4;
        // Records are written through InsertRecord instead of detection uploads.
        QTest::newRow("records") << QStringList {QStringLiteral("--daily-records"), QStringLiteral("2")} << true << 2;
    }

    void dailyBudget()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, records);
        QFETCH(int, allowed);
        // Restarted on init()'s data directory with the budget option.
        m_server.reset();
        m_server = std::make_unique<StandinServer>(arguments(options));
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        QList<QPair<QString, qint64>> accounts;
        for (int i = 0; i < 2; ++i) {
            // Two new accounts, each registered and then signed in on the detection server.
            const QString phone = m_server->freshPhone();
            QVERIFY(!m_server->registerAccount(phone, QStringLiteral("budget1234")).isEmpty());
            accounts.append(signInDetect(*m_server, phone, QStringLiteral("budget1234")));
            QVERIFY(!accounts.last().first.isEmpty());
        }
        const QString detail(2048, QLatin1Char('d'));
        int n = 0;
        auto write = [&](const QPair<QString, qint64> &account) {
            // n makes each text unique, and the 500 Q's give it the length of the budgeted
            // uploads.
            const QString text = QStringLiteral("BUDGET-%1-").arg(++n) + QString(500, QLatin1Char('Q'));
            if (records)
                return StandinServer::get(m_server->detectBase() + QStringLiteral("/index/InsertRecord"),
                                          {{QStringLiteral("token"), account.first}, {QStringLiteral("code"), text}})
                    .json();
            return upload(*m_server, account, text, detail);
        };
        // Counted first, because the server may already hold detections when it starts.
        const int seeded = storedQrcodes(dataPath()).size();
        for (int i = 0; i < allowed; ++i)
            QCOMPARE(code(write(accounts[0])), QStringLiteral("10000"));
        const QJsonObject refused = write(accounts[0]);
        QCOMPARE(code(refused), QStringLiteral("10003"));
        QCOMPARE(message(refused), QStringLiteral("今日上传已达上限，请明天再试"));
        // The refused write stored nothing, and records add no Detection rows.
        QCOMPARE(storedQrcodes(dataPath()).size(), seeded + (records ? 0 : allowed));

        // Another account has a budget of its own.
        QCOMPARE(code(write(accounts[1])), QStringLiteral("10000"));

        // The next day the account writes again.
        QVERIFY(m_server->advanceClock(24 * 3600));
        QCOMPARE(code(write(accounts[0])), QStringLiteral("10000"));
    }

    void pipelinedRepliesInOrder_data()
    {
        QTest::addColumn<bool>("closeLast");
        QTest::newRow("kept alive") << false;
        QTest::newRow("the last asks to close") << true;
    }

    void pipelinedRepliesInOrder()
    {
        QFETCH(bool, closeLast);
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_server->detectPort());
        QVERIFY(socket.waitForConnected(20000));
        bool closed = false;
        // Connected before anything is written, so a close by the server cannot be missed.
        connect(&socket, &QAbstractSocket::disconnected, &socket, [&closed] { closed = true; });
        // A sign-in, answered once its password is checked on a worker, then two
        // requests answered at once.
        const QByteArray requests =
            "GET /index/login?name=" + StandinServer::demoPhone().toLatin1() + "&pass="
            + StandinServer::demoPassword().toLatin1()
            + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
              "GET /news/getNews?classid=101&id=0&d=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
              "GET /news/showNews?id=x HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            + QByteArray(closeLast ? "Connection: close\r\n" : "") + "\r\n";
        // The three requests go out in one write; the first needs a worker to check the password,
        // so the other two could be ready before it.
        socket.write(requests);
        QByteArray received;
        // Connected after the write, but no event has been handled yet, so every byte still
        // arrives through this slot during the wait below.
        connect(&socket, &QIODevice::readyRead, &socket, [&] { received += socket.readAll(); });
        QTRY_VERIFY_WITH_TIMEOUT(splitReplies(received).size() >= 3, 30000);
        const auto replies = splitReplies(received);
        // Exactly three replies, in the order of the requests: the sign-in with its Customer, the
        // news list, then the 400 for the bad id.
        QCOMPARE(replies.size(), 3);
        QVERIFY2(replies[0].second.contains("\"Customer\""), replies[0].second.constData());
        QVERIFY2(replies[1].second.contains("\"news.list\""), replies[1].second.constData());
        QVERIFY2(replies[2].first.contains(" 400"), replies[2].first.constData());
        if (closeLast)
            QTRY_VERIFY_WITH_TIMEOUT(closed, 20000);
        else
            QVERIFY(!closed);
    }

    // 3,000 GETs of three kinds, then 20 POSTs with bodies of 100 KB, pipelined on one
    // connection: each is answered, in order.
    void manyPipelinedRequestsInOrder()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), m_server->detectPort());
        QVERIFY(socket.waitForConnected(20000));
        QByteArray requests;
        QList<QByteArray> expected;
        // Each kind pairs a request with the status expected in its reply.
        const QByteArray kinds[3][2] = {
            {"GET /news/getNews?classid=101&id=0&d=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "200"},
            {"GET /p/FacePic/none.jpg HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "404"},
            {"GET /news/showNews?id=x HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "400"}};
        for (int i = 0; i < 3000; ++i) {
            // (i * 7 / 3) % 3 gives 0, 2, 1, 1, 0, 2, 2 for i = 0 to 6, so the kinds are mixed
            // with both changes and repeats.
            requests += kinds[(i * 7 / 3) % 3][0];
            expected.append(kinds[(i * 7 / 3) % 3][1]);
        }
        QList<QByteArray> expectedCodes;
        for (int i = 0; i < 20; ++i) {
            // A sign-in answered with a wrong password or a missing one, in turn.
            const QByteArray body = "name=" + StandinServer::demoPhone().toLatin1()
                                    + (i % 2 ? QByteArray("&pass=") : QByteArray("&pass=wrong1234")) + "&pad="
                                    + QByteArray(100 * 1024, 'p');
            requests += "POST /index/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                        "application/x-www-form-urlencoded\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
            expected.append("200");
            expectedCodes.append(i % 2 ? "10001" : "10003");
        }
        socket.write(requests);
        QByteArray received;
        connect(&socket, &QIODevice::readyRead, &socket, [&] { received += socket.readAll(); });
        // Waits for all 3,020 replies, for up to 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(splitReplies(received).size() >= expected.size(), 60000);
        const auto replies = splitReplies(received);
        QCOMPARE(replies.size(), expected.size());
        for (qsizetype i = 0; i < replies.size(); ++i) {
            QVERIFY2(replies[i].first.contains(" " + expected[i]), qPrintable(QString::number(i)));
            // Only the 20 POSTs have a body code to compare.
            if (i >= 3000)
                QCOMPARE(code(QJsonDocument::fromJson(replies[i].second).object()).toLatin1(),
                         expectedCodes[i - 3000]);
        }
        // Neither the length of the pipeline nor the large bodies closed the connection.
        QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    }

    // While another program holds the write lock, 20 uploads on connections of their
    // own wait for it; reads and a sign-in sent after them are answered meanwhile, and
    // the uploads are answered busy (nothing stored) once their wait is over.
    void readsAreAnsweredWhileWritesWaitForTheLock()
    {
        const auto account = signInDetect(*m_server);
        QVERIFY(!account.first.isEmpty());
        // Held for ten minutes so that it never ends by itself during the test; it is released
        // explicitly further down.
        LockHolder lock(dataPath(), 600000);
        QVERIFY(lock.held);
        std::vector<std::unique_ptr<QTcpSocket>> uploads;
        int uploadsAnswered = 0;
        QByteArray body;
        for (int i = 0; i < 20; ++i) {
            auto *socket = new QTcpSocket;
            uploads.emplace_back(socket);
            socket->connectToHost(QStringLiteral("127.0.0.1"), m_server->detectPort());
            QVERIFY(socket->waitForConnected(20000));
            // Each socket gathers its bytes in a property and counts as answered when one complete
            // reply has arrived.
            connect(socket, &QIODevice::readyRead, socket, [socket, &uploadsAnswered] {
                socket->setProperty("reply", socket->property("reply").toByteArray() + socket->readAll());
                if (splitReplies(socket->property("reply").toByteArray()).size() == 1)
                    ++uploadsAnswered;
            });
            // Each write is an InsertRecord that has to wait for the lock.
            socket->write("GET /index/InsertRecord?token=" + account.first.toLatin1() + "&code=LOCKED-"
                          + QByteArray::number(i) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        }
        for (int i = 0; i < 5; ++i) {
            const QJsonObject news = StandinServer::get(m_server->detectBase() + QStringLiteral("/news/getNews"),
                                                        {{QStringLiteral("classid"), QStringLiteral("101")},
                                                         {QStringLiteral("id"), QStringLiteral("0")},
                                                         {QStringLiteral("d"), QStringLiteral("0")}})
                                         .json();
            // The reads are answered while the 20 writes are still waiting.
            QCOMPARE(code(news), QStringLiteral("200"));
        }
        const QJsonObject signIn = StandinServer::get(m_server->detectBase() + QStringLiteral("/index/login"),
                                                      {{QStringLiteral("name"), StandinServer::demoPhone()},
                                                       {QStringLiteral("pass"), StandinServer::demoPassword()}})
                                       .json();
        // The sign-in comes back with the busy reply instead of a token, but it is answered rather
        // than left waiting behind the writes.
        QVERIFY2(code(signIn) == QLatin1String("10003") && message(signIn) == QStringLiteral("服务器繁忙，请稍后再试"),
                 QJsonDocument(signIn).toJson().constData());
        QTRY_COMPARE(uploadsAnswered, 20);
        for (const auto &socket : uploads) {
            const auto replies = splitReplies(socket->property("reply").toByteArray());
            // Once its wait is over, each waiting write is refused as busy.
            QCOMPARE(code(QJsonDocument::fromJson(replies.first().second).object()), QStringLiteral("10003"));
        }
        lock.release();
        // The refused writes left the server holding no transaction.
        QVERIFY(writeLockFree(dataPath()));
        // With the lock free, a write succeeds again.
        QCOMPARE(code(StandinServer::get(m_server->detectBase() + QStringLiteral("/index/InsertRecord"),
                                         {{QStringLiteral("token"), account.first}, {QStringLiteral("code"), QStringLiteral("AFTER")}})
                          .json()),
                 QStringLiteral("10000"));
    }

    void aBurstOfConnectionsIsTakenWhileTheServerIsBusy()
    {
        constexpr int kConnections = 200;
        // The connection limit is set well above 200, so the server's own cap is not what this
        // test measures.
        m_server = std::make_unique<StandinServer>(arguments({QStringLiteral("--max-connections"),
                                                              QString::number(4 * kConnections)}));
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        // While the server takes none (stopped), the system completes the connections
        // its listening socket may queue and holds back the rest.
        const qint64 pid = m_server->processId();
        // A stopped process accepts nothing, so the 200 connections can only complete in the
        // listening socket's queue.
        QVERIFY(::kill(pid_t(pid), SIGSTOP) == 0);
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        int connected = 0, answered = 0;
        for (int i = 0; i < kConnections; ++i) {
            auto *socket = new QTcpSocket;
            sockets.emplace_back(socket);
            connect(socket, &QAbstractSocket::connected, socket, [socket, &connected] {
                ++connected;
                socket->write("GET /news/getNews?classid=101&id=0&d=0 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            });
            connect(socket, &QIODevice::readyRead, socket, [socket, &answered] {
                // The property makes sure each socket is counted once, however many reads its
                // reply takes.
                if (socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                ++answered;
            });
            socket->connectToHost(QStringLiteral("127.0.0.1"), m_server->detectPort());
        }
        QTRY_COMPARE_WITH_TIMEOUT(connected, kConnections, 30000);
        // Resumed once every connection has been made; each must then get its reply within 30 s.
        QVERIFY(::kill(pid_t(pid), SIGCONT) == 0);
        // Each of them is then served.
        QTRY_COMPARE_WITH_TIMEOUT(answered, kConnections, 30000);
    }
};

QTEST_GUILESS_MAIN(TestStandinWrites)
#include "tst_standinwrites.moc"
