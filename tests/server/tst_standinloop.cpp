// The stand-in's event loop against requests that would hold it: forms of very many
// fields, bodies that wait for their replies, the write lock taken in bursts by
// another program, replies a client never takes, and one right password sent several
// times at once. What is asserted is what the server did (its answers, and what it
// counts of itself under --test-hooks), never how fast.
//
// Every client here is on the loopback network, 127.0.0.0/8: connections bound to
// 127.0.0.2 and up come from other clients than the tests' own, from 127.0.0.1.

#include "RawConnection.h"
#include "StandinReplies.h"

#include "platform/SqliteDatabase.h"

#include <QJsonObject>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
constexpr qint64 kClientShare = 12 * 1024 * 1024;

// "k0=&k1=&...": a form body of `fields` empty fields.
QByteArray manyFields(int fields)
{
    QByteArray body;
    body.reserve(qsizetype(fields) * 9);
    for (int i = 0; i < fields; ++i)
        body += 'k' + QByteArray::number(i) + "=&";
    return body;
}

QByteArray formPost(const QByteArray &path, const QByteArray &body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray keyed(const QByteArray &fields)
{
    return "PostKey=" + kKey.toLatin1() + (fields.isEmpty() ? "" : "&" + fields);
}

// Holds the state's write lock from a connection of its own, as another program
// would: for `heldMs`, then free for `freeMs`, again and again until it ends.
class LockBursts
{
public:
    LockBursts(const QString &path, int heldMs, int freeMs)
    {
        m_thread = std::thread([this, path, heldMs, freeMs] {
            SqliteDatabase db(path, SqliteDatabase::ReadWrite);
            db.setBusyTimeout(5000);
            while (!m_stop) {
                if (db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                    ++m_bursts;
                    std::this_thread::sleep_for(std::chrono::milliseconds(heldMs));
                    db.exec(QStringLiteral("ROLLBACK"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(freeMs));
            }
        });
    }
    ~LockBursts()
    {
        m_stop = true;
        m_thread.join();
    }
    int bursts() const { return m_bursts; }

private:
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_bursts {0};
    std::thread m_thread;
};

} // namespace

class TestStandinLoop : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;

    QJsonObject counters() const
    {
        return StandinServer::get(m_server->accountBase() + QStringLiteral("/test/counters")).json();
    }
    QString readNews() const
    {
        return StandinReplies::returnCode(
            StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/IndexNews"),
                                    {{QStringLiteral("PostKey"), kKey}})
                .json());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>(QStringList {QStringLiteral("--post-key"), kKey});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        QVERIFY(Raw::answers(m_server->accountPort()));
        QVERIFY(counters().contains(QStringLiteral("loopGapMs")));
    }
    void cleanupTestCase() { m_server.reset(); }

    // A form of some 245,000 fields: routed before anything of it is taken apart, so a
    // path no route takes is 404 and a route that takes no form 405, and a route that
    // takes one refuses it for its fields before decoding any (413).
    void manyFieldsAreRefusedUnparsed_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("no route") << QByteArray("/nothing") << QByteArray("404");
        QTest::newRow("a route of pictures") << QByteArray("/p/FacePic/a.jpg") << QByteArray("405");
        QTest::newRow("a route of forms") << QByteArray("/index/UserLogin") << QByteArray("413");
        QTest::newRow("a route of forms on the other port") << QByteArray("/index/login") << QByteArray("413");
    }
    void manyFieldsAreRefusedUnparsed()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, status);
        const quint16 port = path == "/index/login" ? m_server->detectPort() : m_server->accountPort();
        Raw raw(port, QStringLiteral("127.0.6.1"));
        QVERIFY(raw.send(formPost(path, keyed(manyFields(245000)))));
        QCOMPARE(statusesOf(raw.reply()), QList<QByteArray> {status});
        QVERIFY(Raw::answers(port));
    }

    // A form of as many fields as the bound allows is still taken whole.
    void formAtTheBoundIsTaken()
    {
        const QByteArray body = "phone=" + StandinServer::demoPhone().toLatin1() + "&password="
                                + StandinServer::demoPassword().toLatin1() + "&PostKey=" + kKey.toLatin1() + '&'
                                + manyFields(1024 - 4);
        Raw raw(m_server->accountPort(), QStringLiteral("127.0.6.2"));
        QVERIFY(raw.send(formPost("/index/UserLogin", body)));
        const auto replies = splitReplies(raw.reply());
        QCOMPARE(replies.size(), 1);
        QVERIFY2(replies.first().second.contains("\"Success\""), replies.first().second.constData());
        Raw over(m_server->accountPort(), QStringLiteral("127.0.6.2"));
        QVERIFY(over.send(formPost("/index/UserLogin", body + "&k")));
        QCOMPARE(statusesOf(over.reply()), QList<QByteArray> {"413"});
    }

    // Two connections of one client post large forms of many fields again and again;
    // the news list is read meanwhile, each time whole.
    void formsInALoopLeaveReadsAnswered()
    {
        // Posts again and again on a thread of its own until it ends.
        struct Poster
        {
            std::atomic<bool> stop {false};
            std::atomic<int> refused {0};
            std::thread thread;
            Poster(quint16 port, const QByteArray &post)
                : thread([this, port, post] {
                    while (!stop) {
                        Raw raw(port, QStringLiteral("127.0.6.3"));
                        if (raw.send(post, 20000) && statusesOf(raw.reply(20000)) == QList<QByteArray> {"413"})
                            ++refused;
                    }
                })
            { }
            ~Poster()
            {
                stop = true;
                thread.join();
            }
        };
        const QByteArray post = formPost("/index/IndexNews", keyed(manyFields(650000)));
        const Poster first(m_server->accountPort(), post);
        const Poster second(m_server->accountPort(), post);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(readNews(), QStringLiteral("Success"));
        QTRY_VERIFY_WITH_TIMEOUT(first.refused + second.refused >= 4, 60000);
        QVERIFY(counters().value(QStringLiteral("accountClientBodies")).toInteger() <= kClientShare);
    }

    // Bodies of one client wait for their writes behind a write lock another program
    // holds: they count against the client's share until they are answered, so of four
    // bodies of 5 MB two wait and two are refused at once.
    void bodiesCountUntilAnswered()
    {
        SqliteDatabase other(m_server->dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadWrite);
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const QByteArray post = formPost("/index/OutLogin", keyed("token=" + QByteArray(5 * 1024 * 1024, 'a')));
        std::vector<std::unique_ptr<Raw>> posts;
        for (int i = 0; i < 4; ++i) {
            posts.push_back(std::make_unique<Raw>(m_server->accountPort(), QStringLiteral("127.0.6.4")));
            posts.back()->send(post);
        }
        QList<QByteArray> statuses;
        for (const auto &raw : posts)
            statuses += statusesOf(raw->reply(20000));
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
        std::sort(statuses.begin(), statuses.end());
        QCOMPARE(statuses, (QList<QByteArray> {"200", "200", "503", "503"}));
        QVERIFY(counters().value(QStringLiteral("accountClientBodies")).toInteger() <= kClientShare);
    }

    // Another program takes the write lock for 150 ms at a time with short breaks
    // while sign-outs (writes) wait for it: the event loop's own connection never
    // waits for the lock, every read and every write is answered, the writes that
    // could not have it in time as busy.
    void writeLockInBurstsLeavesTheLoopFree()
    {
        const qint64 waitsBefore = counters().value(QStringLiteral("loopLockWaits")).toInteger();
        std::vector<std::unique_ptr<Raw>> writes;
        {
            const LockBursts bursts(m_server->dataDir() + QStringLiteral("/standin.sqlite"), 150, 5);
            for (int round = 0; round < 3; ++round) {
                // Each round begins as the lock is taken again.
                const int seen = bursts.bursts();
                QTRY_VERIFY(bursts.bursts() > seen);
                for (int i = 0; i < 8; ++i) {
                    writes.push_back(std::make_unique<Raw>(m_server->accountPort(), QStringLiteral("127.0.6.5")));
                    QVERIFY(writes.back()->send(formPost("/index/OutLogin", keyed("token=none"))));
                }
                QCOMPARE(readNews(), QStringLiteral("Success"));
                QCOMPARE(readNews(), QStringLiteral("Success"));
            }
            for (const auto &raw : writes) {
                const auto replies = splitReplies(raw->reply(20000));
                QCOMPARE(replies.size(), 1);
                QCOMPARE(replies.first().first.mid(9, 3), QByteArray("200"));
            }
        }
        QCOMPARE(counters().value(QStringLiteral("loopLockWaits")).toInteger(), waitsBefore);
    }

    // 48 connections of one client each ask for a picture of about a megabyte and take
    // nothing: what waits to be taken stays within the client's share, the rest of
    // its requests are refused, and another client is answered meanwhile.
    void unreadRepliesAreBoundedPerClient()
    {
        const QString address = uploadNoise(*m_server);
        QVERIFY2(!address.isEmpty(), "the picture was not taken");
        const QByteArray path = QUrl(address).path().toLatin1();
        const qint64 size = StandinServer::get(address).body.size();
        QVERIFY(size > 500000);
        std::vector<std::unique_ptr<Raw>> readers;
        const QByteArray get = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        for (int i = 0; i < 48; ++i) {
            readers.push_back(std::make_unique<Raw>(m_server->accountPort(), QStringLiteral("127.0.6.6")));
            readers.back()->socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
            readers.back()->socket().setReadBufferSize(4096);
            QVERIFY(readers.back()->send(get));
        }
        // Those beyond the share are refused and closed; the others hold their replies.
        const auto closed = [&readers] {
            return std::count_if(readers.begin(), readers.end(), [](const auto &raw) { return !raw->connected(); });
        };
        QTRY_VERIFY(closed() >= 48 - kClientShare / size);
        const qint64 held = counters().value(QStringLiteral("accountClientReplies")).toInteger();
        QVERIFY2(held > kClientShare - 2 * size && held <= kClientShare, qPrintable(QString::number(held)));
        QVERIFY(Raw::answers(m_server->accountPort()));
        QCOMPARE(readNews(), QStringLiteral("Success"));
    }

    // Ten sign-ins with the right password at once, three times over: each one is
    // signed in; none is told of failures that did not happen.
    void concurrentRightSignInsAllSucceed()
    {
        const QByteArray body = "phone=" + StandinServer::demoPhone().toLatin1() + "&password="
                                + StandinServer::demoPassword().toLatin1() + "&PostKey=" + kKey.toLatin1();
        for (int round = 0; round < 3; ++round) {
            std::vector<std::unique_ptr<Raw>> signIns;
            for (int i = 0; i < 10; ++i) {
                signIns.push_back(std::make_unique<Raw>(m_server->accountPort(), QStringLiteral("127.0.6.7")));
                QVERIFY(signIns.back()->send(formPost("/index/UserLogin", body)));
            }
            for (const auto &raw : signIns) {
                const auto replies = splitReplies(raw->reply(20000));
                QCOMPARE(replies.size(), 1);
                QVERIFY2(replies.first().second.contains("\"Success\""), replies.first().second.constData());
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStandinLoop)
#include "tst_standinloop.moc"
