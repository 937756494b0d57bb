// Sign-in sessions and SMS codes of the stand-in servers under attack: codes are
// not guessed within the limits, codes are sent sparingly, pending codes are not
// lost to other numbers, the proof of a checked code belongs to its caller, guesses
// sent at once get no more checks, a password reset and disuse end sessions.

#include "StandinReplies.h"
#include "platform/SqliteDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kSmsKey = QStringLiteral("test-sms-key");
using Params = StandinServer::Params;

using StandinReplies::returnCode;
using StandinReplies::returnMessage;

int status(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("status")).toInt();
}

} // namespace

class TestStandinSessions : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    std::map<QString, std::unique_ptr<QTcpSocket>> m_clients; // by address

    QJsonObject post(const QString &path, Params params, const QList<QNetworkCookie> &cookies = {})
    {
        params.append({QStringLiteral("PostKey"), kKey});
        return StandinServer::postForm(m_server->accountBase() + path, params, cookies).json();
    }
    QJsonObject sms(const QString &path, const QString &phone, const QString &smsCode = QString())
    {
        Params params {{QStringLiteral("phone"), phone},
                       {QStringLiteral("zone"), QStringLiteral("86")},
                       {QStringLiteral("appkey"), kSmsKey}};
        if (!smsCode.isNull())
            params.append({QStringLiteral("code"), smsCode});
        return StandinServer::postForm(m_server->accountBase() + path, params).json();
    }
    int send(const QString &phone) { return status(sms(QStringLiteral("/sms/sendCode"), phone)); }
    int check(const QString &phone, const QString &smsCode)
    {
        return status(sms(QStringLiteral("/sms/verifyCode"), phone, smsCode));
    }
    // A connection from another client address of this machine (the stand-in tells
    // clients apart by their address); null when it could not be made.
    std::unique_ptr<QTcpSocket> connectFrom(const QString &address)
    {
        auto socket = std::make_unique<QTcpSocket>();
        if (!socket->bind(QHostAddress(address)))
            return nullptr;
        socket->connectToHost(QHostAddress::LocalHost, m_server->accountPort());
        if (!socket->waitForConnected(20000))
            return nullptr;
        return socket;
    }
    static void writePost(QTcpSocket &socket, const QString &path, const QByteArray &body)
    {
        socket.write("POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket.waitForBytesWritten(20000);
    }
    // The JSON reply that comes back on the connection, empty when none came.
    static QJsonObject readJson(QTcpSocket &socket)
    {
        QByteArray reply;
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (socket.bytesAvailable() == 0
                && !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
            reply += socket.readAll();
            const qsizetype head = reply.indexOf("\r\n\r\n");
            const qsizetype length = reply.toLower().indexOf("content-length:");
            if (head < 0 || length < 0)
                continue;
            const qsizetype size = reply.mid(length + 15, reply.indexOf("\r\n", length) - length - 15).trimmed().toLongLong();
            if (reply.size() >= head + 4 + size)
                return QJsonDocument::fromJson(reply.mid(head + 4, size)).object();
        }
        return {};
    }
    // Asks the SMS service from another client address, over a connection kept for
    // the address; the reply, empty when none came.
    QJsonObject smsFrom(const QString &address, const QString &path, const QString &phone,
                        const QString &smsCode = QString())
    {
        // The stand-in writes each code to its output, which is read on the event loop:
        // left unread, it would hold the stand-in up.
        QCoreApplication::processEvents();
        std::unique_ptr<QTcpSocket> &socket = m_clients[address];
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            socket = connectFrom(address);
        if (!socket)
            return {};
        QByteArray body = "phone=" + phone.toUtf8() + "&zone=86&appkey=" + kSmsKey.toUtf8();
        if (!smsCode.isNull())
            body += "&code=" + smsCode.toUtf8();
        writePost(*socket, path, body);
        return readJson(*socket);
    }
    QJsonObject checkFrom(const QString &address, const QString &phone, const QString &smsCode)
    {
        return smsFrom(address, QStringLiteral("/sms/verifyCode"), phone, smsCode);
    }
    int sendFrom(const QString &address, const QString &phone)
    {
        return status(smsFrom(address, QStringLiteral("/sms/sendCode"), phone));
    }
    // Checks the number's last code; the proof the check gives (empty when refused).
    QList<QNetworkCookie> prove(const QString &phone)
    {
        const StandinServer::Response checked =
            StandinServer::postForm(m_server->accountBase() + QStringLiteral("/sms/verifyCode"),
                                    {{QStringLiteral("phone"), phone},
                                     {QStringLiteral("zone"), QStringLiteral("86")},
                                     {QStringLiteral("appkey"), kSmsKey},
                                     {QStringLiteral("code"), m_server->lastSmsCode(phone)}});
        return status(checked.json()) == 200 ? checked.cookies : QList<QNetworkCookie>();
    }
    QString signIn(const QString &phone, const QString &password)
    {
        return StandinReplies::signIn(*m_server, kKey, phone, password);
    }
    // True while the token opens the profile on the account server and the customer
    // record on the detection server.
    bool tokenWorks(const QString &token)
    {
        const bool account =
            returnMessage(post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}}))
            != QStringLiteral("登录已失效，请重新登录");
        const QJsonObject view = StandinServer::get(m_server->detectBase() + QStringLiteral("/customer/customerView"),
                                                    {{QStringLiteral("sid"), token}})
                                     .json();
        const bool detect = view.value(QStringLiteral("code")).toString() == QStringLiteral("10000");
        return account && detect;
    }
    // Registers the number with the password; true when it went through.
    bool registered(const QString &phone, const QString &password)
    {
        return returnCode(post(QStringLiteral("/index/UserReg"),
                               {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), password}},
                               m_server->proveNumber(phone, kSmsKey)))
               == QLatin1String("Success");
    }
    static QString wrongCode(const QString &right, int n)
    {
        const QString wrong(4, QLatin1Char("23456789"[n % 8]));
        return wrong == right ? QStringLiteral("ZZZZ") : wrong;
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<StandinServer>(
            QStringList {QStringLiteral("--post-key"), kKey, QStringLiteral("--sms-app-key"), kSmsKey});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }
    void cleanup()
    {
        m_clients.clear();
        m_server.reset();
    }

    // Five wrong checks make the code void, and the next code takes 30 s: guessing
    // the demo account's code to reset its password does not work.
    void codeIsVoidAfterFiveWrongChecks()
    {
        const QString phone = StandinServer::demoPhone();
        const QString before = signIn(phone, StandinServer::demoPassword());
        QVERIFY(!before.isEmpty());
        QCOMPARE(send(phone), 200);
        const QString right = m_server->lastSmsCode(phone);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(check(phone, wrongCode(right, i)), 468);
        const QJsonObject voided = sms(QStringLiteral("/sms/verifyCode"), phone, right);
        QCOMPARE(status(voided), 467);
        QCOMPARE(voided.value(QStringLiteral("error")).toString(), QStringLiteral("验证码错误次数过多，请重新获取"));
        const Params reset {{QStringLiteral("phone"), phone},
                            {QStringLiteral("new_password"), QStringLiteral("taken1234")}};
        QCOMPARE(returnMessage(post(QStringLiteral("/index/FindPass"), reset)),
                 QStringLiteral("请先获取并验证短信验证码"));

        // A new code only after 30 s; it works, and the reset ends the old session.
        const QJsonObject tooSoon = sms(QStringLiteral("/sms/sendCode"), phone);
        QCOMPARE(status(tooSoon), 472);
        QVERIFY(!tooSoon.value(QStringLiteral("error")).toString().isEmpty());
        QVERIFY(m_server->advanceClock(31));
        QCOMPARE(send(phone), 200);
        QVERIFY(m_server->lastSmsCode(phone) != QString());
        const QList<QNetworkCookie> proof = prove(phone);
        QVERIFY(!proof.isEmpty());
        QVERIFY(tokenWorks(before));
        QCOMPARE(returnCode(post(QStringLiteral("/index/FindPass"), reset, proof)), QStringLiteral("Success"));
        QVERIFY(!tokenWorks(before));
        QVERIFY(!signIn(phone, QStringLiteral("taken1234")).isEmpty());
    }

    void sendingIsLimitedPerNumber()
    {
        const QString phone = QStringLiteral("13700000001");
        QCOMPARE(send(phone), 200);
        QCOMPARE(send(phone), 472);
        // Another number is not held up.
        QCOMPARE(send(QStringLiteral("13700000002")), 200);
        // Five codes an hour, 30 s apart (at once after a correct check).
        QVERIFY(m_server->advanceClock(31));
        QCOMPARE(send(phone), 200);
        QCOMPARE(check(phone, m_server->lastSmsCode(phone)), 200);
        QCOMPARE(send(phone), 200);
        QVERIFY(m_server->advanceClock(31));
        QCOMPARE(send(phone), 200);
        QVERIFY(m_server->advanceClock(31));
        QCOMPARE(send(phone), 200);
        QVERIFY(m_server->advanceClock(31));
        const QJsonObject capped = sms(QStringLiteral("/sms/sendCode"), phone);
        QCOMPARE(status(capped), 472);
        QVERIFY(!capped.value(QStringLiteral("error")).toString().isEmpty());
        QVERIFY(m_server->advanceClock(3600));
        QCOMPARE(send(phone), 200);
    }

    // A correct check proves the number to the caller that made it, once: another
    // caller polling the reset or the registration of the number meanwhile gets
    // nowhere, on either server, and the owner's own request then goes through.
    void proofBelongsToTheCallerThatChecked_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<bool>("detectServer");
        QTest::newRow("reset, account server") << false << false;
        QTest::newRow("reset, detection server") << false << true;
        QTest::newRow("registration, account server") << true << false;
        QTest::newRow("registration, detection server") << true << true;
    }
    void proofBelongsToTheCallerThatChecked()
    {
        QFETCH(bool, registration);
        QFETCH(bool, detectServer);
        const QString phone = registration ? QStringLiteral("13766660001") : StandinServer::demoPhone();
        const auto attempt = [&](const QString &number, const QList<QNetworkCookie> &cookies) {
            const QString password = QStringLiteral("taken1234");
            if (detectServer) {
                const QString path = registration ? QStringLiteral("/customer/customerCreate")
                                                  : QStringLiteral("/customer/customerResetPassword");
                return StandinServer::get(m_server->detectBase() + path,
                                          {{QStringLiteral("telephone"), number},
                                           {registration ? QStringLiteral("password") : QStringLiteral("newpass"),
                                            password}},
                                          cookies)
                           .json()
                           .value(QStringLiteral("code"))
                           .toString()
                       == QLatin1String("10000");
            }
            return returnCode(post(registration ? QStringLiteral("/index/UserReg") : QStringLiteral("/index/FindPass"),
                                   {{QStringLiteral("phone"), number},
                                    {registration ? QStringLiteral("password") : QStringLiteral("new_password"),
                                     password}},
                                   cookies))
                   == QLatin1String("Success");
        };
        QCOMPARE(send(phone), 200);
        const QList<QNetworkCookie> proof = prove(phone);
        QVERIFY(!attempt(phone, {}));
        QCOMPARE(proof.size(), 1);
        QVERIFY(proof.first().isHttpOnly());
        QVERIFY(!attempt(phone, {QNetworkCookie(proof.first().name(), QByteArray(64, 'a'))}));
        if (registration)
            QVERIFY(!attempt(QStringLiteral("13766660002"), proof));
        QVERIFY(attempt(phone, proof));
        QVERIFY(!attempt(phone, proof));
        QVERIFY(!signIn(phone, QStringLiteral("taken1234")).isEmpty());
    }

    // Guessing codes is hopeless within a day: a code is one of 32^4; a number gets 10
    // codes a day; a client 30 wrong checks a day, whatever the numbers, while other
    // clients still check theirs; all clients together 1,000 wrong checks an hour.
    void guessingCodesIsLimited()
    {
        // Ten codes a day for a number.
        const QString phone = QStringLiteral("13755550000");
        for (int hour = 0; hour < 2; ++hour) {
            for (int i = 0; i < 5; ++i) {
                QCOMPARE(send(phone), 200);
                QVERIFY(m_server->advanceClock(31));
            }
            QVERIFY(m_server->advanceClock(3600));
        }
        const QJsonObject capped = sms(QStringLiteral("/sms/sendCode"), phone);
        QCOMPARE(status(capped), 472);
        QCOMPARE(capped.value(QStringLiteral("error")).toString(), QStringLiteral("该号码今天获取验证码的次数过多，请明天再试"));
        QVERIFY(m_server->advanceClock(22 * 3600));
        QCOMPARE(send(phone), 200);

        // Thirty wrong checks of one client, on six numbers: its next check is refused,
        // the right code too; a check from another address still counts.
        for (int n = 0; n < 7; ++n)
            QCOMPARE(send(QStringLiteral("1375555%1").arg(n + 1, 4, 10, QLatin1Char('0'))), 200);
        for (int n = 0; n < 6; ++n) {
            const QString number = QStringLiteral("1375555%1").arg(n + 1, 4, 10, QLatin1Char('0'));
            for (int i = 0; i < 5; ++i)
                QCOMPARE(check(number, wrongCode(m_server->lastSmsCode(number), i)), 468);
        }
        const QString seventh = QStringLiteral("13755550007");
        const QJsonObject refused = sms(QStringLiteral("/sms/verifyCode"), seventh, m_server->lastSmsCode(seventh));
        QCOMPARE(status(refused), 477);
        QCOMPARE(refused.value(QStringLiteral("error")).toString(), QStringLiteral("验证码错误次数过多，请明天再试"));
        QCOMPARE(status(checkFrom(QStringLiteral("127.0.0.2"), seventh, m_server->lastSmsCode(seventh))), 200);

        // A thousand wrong checks an hour of all clients together: a number whose code
        // was guessed at is refused then, the right code too; a code nobody guessed at
        // is still checked, once.
        int wrong = 30;
        for (int client = 3; wrong < 1000; ++client) {
            const QString address = QStringLiteral("127.0.0.%1").arg(client);
            for (int i = 0; i < 6 && wrong < 1000; ++i) {
                const QString number = QStringLiteral("1374%1%2").arg(client, 3, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
                QCOMPARE(sendFrom(address, number), 200);
                const QString right = m_server->lastSmsCode(number);
                for (int k = 0; k < 5 && wrong < 1000; ++k, ++wrong)
                    QCOMPARE(status(checkFrom(address, number, wrongCode(right, k))), 468);
            }
        }
        const QString guessed = QStringLiteral("13733330000");
        const QString owned = QStringLiteral("13733330001");
        const QString other = QStringLiteral("13733330002");
        const QString client = QStringLiteral("127.0.0.250");
        for (const QString &number : {guessed, owned, other})
            QCOMPARE(sendFrom(client, number), 200);
        QCOMPARE(status(checkFrom(client, guessed, wrongCode(m_server->lastSmsCode(guessed), 0))), 468);
        const QJsonObject busy = checkFrom(client, guessed, m_server->lastSmsCode(guessed));
        QCOMPARE(status(busy), 477);
        QCOMPARE(busy.value(QStringLiteral("error")).toString(), QStringLiteral("服务器繁忙，请稍后再试"));
        QCOMPARE(status(checkFrom(client, owned, m_server->lastSmsCode(owned))), 200);
        QCOMPARE(status(checkFrom(QStringLiteral("127.0.0.251"), other, m_server->lastSmsCode(other))), 200);
        QVERIFY(m_server->advanceClock(3600));
        QCOMPARE(status(checkFrom(client, guessed, m_server->lastSmsCode(guessed))), 467);
    }

    // One client (address) gets 20 codes an hour and 50 a day, whatever the numbers;
    // other clients are not held up.
    void sendingIsLimitedPerClient()
    {
        const QString client = QStringLiteral("127.0.0.7");
        int next = 0;
        const auto number = [&next] { return QStringLiteral("1362222%1").arg(next++, 4, 10, QLatin1Char('0')); };
        for (int i = 0; i < 20; ++i)
            QCOMPARE(sendFrom(client, number()), 200);
        const QJsonObject hourly = smsFrom(client, QStringLiteral("/sms/sendCode"), number());
        QCOMPARE(status(hourly), 472);
        QCOMPARE(hourly.value(QStringLiteral("error")).toString(), QStringLiteral("获取验证码的次数过多，请一小时后再试"));
        QCOMPARE(sendFrom(QStringLiteral("127.0.0.8"), number()), 200);
        QCOMPARE(send(number()), 200);
        for (int hour = 0; hour < 2; ++hour) {
            QVERIFY(m_server->advanceClock(3601));
            for (int i = 0; i < 15; ++i)
                QCOMPARE(sendFrom(client, number()), 200);
        }
        const QJsonObject daily = smsFrom(client, QStringLiteral("/sms/sendCode"), number());
        QCOMPARE(status(daily), 472);
        QCOMPARE(daily.value(QStringLiteral("error")).toString(), QStringLiteral("获取验证码的次数过多，请明天再试"));
        QVERIFY(m_server->advanceClock(22 * 3600));
        QCOMPARE(sendFrom(client, number()), 200);
    }

    // Codes sent to ten thousand other numbers, from 500 clients, leave a pending code
    // alone.
    void pendingCodeOutlastsOtherNumbers()
    {
        const QString phone = QStringLiteral("13600000000");
        QCOMPARE(send(phone), 200);
        const QString right = m_server->lastSmsCode(phone);

        int accepted = 0;
        for (int client = 0; client < 500; ++client) {
            const QString address = QStringLiteral("127.0.%1.%2").arg(1 + client / 250).arg(1 + client % 250);
            for (int i = 0; i < 20; ++i) {
                const QString number = QStringLiteral("1350%1").arg(client * 20 + i + 1, 7, 10, QLatin1Char('0'));
                accepted += sendFrom(address, number) == 200 ? 1 : 0;
            }
            m_clients.erase(address);
        }
        QCOMPARE(accepted, 10000);
        QCOMPARE(check(phone, right), 200);
    }

    void resetEndsEverySession_data()
    {
        QTest::addColumn<bool>("detectServer");
        QTest::newRow("account server") << false;
        QTest::newRow("detection server") << true;
    }
    void resetEndsEverySession()
    {
        QFETCH(bool, detectServer);
        const QString phone = StandinServer::demoPhone();
        const QString first = signIn(phone, StandinServer::demoPassword());
        const QString second = signIn(phone, StandinServer::demoPassword());
        QVERIFY(tokenWorks(first) && tokenWorks(second));
        QCOMPARE(send(phone), 200);
        const QList<QNetworkCookie> proof = prove(phone);
        QVERIFY(!proof.isEmpty());
        if (detectServer) {
            const QJsonObject reply =
                StandinServer::get(
                    m_server->detectBase() + QStringLiteral("/customer/customerResetPassword"),
                    {{QStringLiteral("telephone"), phone}, {QStringLiteral("newpass"), QStringLiteral("other987")}},
                    proof)
                    .json();
            QCOMPARE(reply.value(QStringLiteral("code")).toString(), QStringLiteral("10000"));
        } else {
            QCOMPARE(returnCode(post(QStringLiteral("/index/FindPass"),
                                     {{QStringLiteral("phone"), phone},
                                      {QStringLiteral("new_password"), QStringLiteral("other987")}},
                                     proof)),
                     QStringLiteral("Success"));
        }
        QVERIFY(!tokenWorks(first));
        QVERIFY(!tokenWorks(second));
        const QString fresh = signIn(phone, QStringLiteral("other987"));
        QVERIFY(tokenWorks(fresh));
    }

    // Sign-ins in flight while the password is reset: whatever each was answered,
    // no token that the old password gave opens anything once the reset is done.
    void resetEndsSignInsInFlight()
    {
        const QString phone = StandinServer::demoPhone();
        QCOMPARE(send(phone), 200);
        const QList<QNetworkCookie> proof = prove(phone);
        QCOMPARE(proof.size(), 1);
        std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
        const auto postNow = [&](const QByteArray &path, const QByteArray &body, const QByteArray &cookie) {
            QNetworkRequest request(QUrl(m_server->accountBase() + QString::fromLatin1(path)));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            if (!cookie.isEmpty())
                request.setRawHeader("Cookie", cookie);
            managers.push_back(std::make_unique<QNetworkAccessManager>());
            return managers.back()->post(request, body + "&PostKey=" + kKey.toUtf8());
        };
        QNetworkReply *reset = postNow("/index/FindPass", "phone=" + phone.toUtf8() + "&new_password=other987",
                                       proof.first().toRawForm(QNetworkCookie::NameAndValueOnly));
        QList<QNetworkReply *> signIns;
        for (int i = 0; i < 4; ++i)
            signIns << postNow("/index/UserLogin",
                               "phone=" + phone.toUtf8() + "&password=" + StandinServer::demoPassword().toUtf8(), {});
        QTRY_VERIFY_WITH_TIMEOUT(reset->isFinished() && std::all_of(signIns.cbegin(), signIns.cend(),
                                                                     [](const QNetworkReply *r) { return r->isFinished(); }),
                                 60000);
        QCOMPARE(returnCode(QJsonDocument::fromJson(reset->readAll()).object()), QStringLiteral("Success"));
        int tokens = 0;
        for (QNetworkReply *reply : signIns) {
            const QString token = StandinReplies::returnInfo(QJsonDocument::fromJson(reply->readAll()).object())
                                      .value(QStringLiteral("token"))
                                      .toString();
            if (token.isEmpty())
                continue;
            ++tokens;
            QVERIFY2(!tokenWorks(token), "a token of the old password outlived the reset");
        }
        qDebug("%d of 4 sign-ins with the old password got a token", tokens);
        QVERIFY(tokenWorks(signIn(phone, QStringLiteral("other987"))));
    }

    // An account keeps its 20 most recently used sessions: a session in use survives
    // twenty new sign-ins, the least recently used go.
    void sessionsPerAccountAreBounded()
    {
        const QString phone = StandinServer::demoPhone();
        QStringList tokens;
        for (int i = 0; i < 20; ++i)
            tokens << signIn(phone, StandinServer::demoPassword());
        QVERIFY(!tokens.contains(QString()));
        QVERIFY(m_server->advanceClock(3601));
        QVERIFY(tokenWorks(tokens.first()));
        QString newest;
        for (int i = 0; i < 19; ++i)
            newest = signIn(phone, StandinServer::demoPassword());
        QVERIFY(tokenWorks(tokens.first()));
        QVERIFY(tokenWorks(newest));
        QVERIFY(!tokenWorks(tokens.at(1)));
        QVERIFY(!tokenWorks(tokens.last()));
        SqliteDatabase db(m_server->dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
        SqliteStatement count = db.prepare(QStringLiteral("SELECT COUNT(*) FROM Session"));
        QCOMPARE(count.step(), SqliteStatement::Row);
        QCOMPARE(count.columnInt64(0), 20);
    }

    // Correct sign-ins of 32 accounts, five each, sent at once from one client, take a
    // quarter of the password checks that may wait: another client still signs in.
    void signInsOfOneClientLeaveRoom()
    {
        QStringList phones;
        for (int i = 0; i < 32; ++i) {
            // Twenty SMS codes an hour for this client.
            if (i == 16)
                QVERIFY(m_server->advanceClock(3601));
            phones << QStringLiteral("1356666%1").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY(registered(phones.last(), QStringLiteral("secret123")));
        }
        std::vector<std::unique_ptr<QTcpSocket>> flood;
        for (const QString &phone : phones) {
            for (int i = 0; i < 5; ++i) {
                flood.push_back(connectFrom(QStringLiteral("127.0.0.2")));
                QVERIFY(flood.back());
                writePost(*flood.back(), QStringLiteral("/index/UserLogin"),
                          "phone=" + phone.toUtf8() + "&password=secret123&PostKey=" + kKey.toUtf8());
            }
        }
        QVERIFY(tokenWorks(signIn(StandinServer::demoPhone(), StandinServer::demoPassword())));
        int signedIn = 0, busy = 0;
        for (const auto &socket : flood) {
            const QString message = returnMessage(readJson(*socket));
            signedIn += message == QStringLiteral("登录成功") ? 1 : 0;
            busy += message == QStringLiteral("服务器繁忙，请稍后再试") ? 1 : 0;
        }
        QVERIFY2(signedIn >= 16 && busy > 0, qPrintable(QStringLiteral("%1 signed in, %2 busy").arg(signedIn).arg(busy)));
    }

    // A login name or password longer than any there is is refused before it is
    // checked, and counts as nothing: a client's twenty failures are twenty names
    // that could exist.
    void overlongNamesCountForNothing_data()
    {
        QTest::addColumn<QString>("stem"); // with two digits, the name
        QTest::addColumn<bool>("counted");
        QTest::newRow("64 bytes") << QString(62, QLatin1Char('a')) << true;
        QTest::newRow("65 bytes") << QString(63, QLatin1Char('a')) << false;
        QTest::newRow("64 bytes of UTF-8") << QString(62 / 3, QChar(0x540D)) + QStringLiteral("ab") << true;
        QTest::newRow("65 bytes of UTF-8, 23 characters") << QString(21, QChar(0x540D)) << false;
        QTest::newRow("6 MB") << QString(6000000 - 20, QLatin1Char('a')) << false;
    }
    void overlongNamesCountForNothing()
    {
        QFETCH(QString, stem);
        QFETCH(bool, counted);
        for (int i = 0; i < 20; ++i) {
            const QString name = stem + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            QCOMPARE(returnMessage(post(QStringLiteral("/index/UserLogin"),
                                        {{QStringLiteral("phone"), name}, {QStringLiteral("password"), QStringLiteral("guess1234")}})),
                     QStringLiteral("用户名或密码错误"));
        }
        const QString message = returnMessage(
            post(QStringLiteral("/index/UserLogin"),
                 {{QStringLiteral("phone"), StandinServer::demoPhone()}, {QStringLiteral("password"), StandinServer::demoPassword()}}));
        QCOMPARE(message.startsWith(QStringLiteral("登录失败次数过多")), counted);
    }

    // A session ends after 30 days without use; using it keeps it going.
    void sessionsEndAfterDisuse()
    {
        const QString token = signIn(StandinServer::demoPhone(), StandinServer::demoPassword());
        QVERIFY(tokenWorks(token));
        QVERIFY(m_server->advanceClock(20 * 86400));
        QVERIFY(tokenWorks(token));
        QVERIFY(m_server->advanceClock(20 * 86400));
        QVERIFY(tokenWorks(token));
        QVERIFY(m_server->advanceClock(31 * 86400));
        QVERIFY(!tokenWorks(token));
        // Signing in again works.
        QVERIFY(tokenWorks(signIn(StandinServer::demoPhone(), StandinServer::demoPassword())));
    }

    // Guesses sent all at once get no more checks than guesses sent one after the
    // other: 63 wrong passwords and the right one, each on its own connection, are
    // checked five at most, and the number then waits.
    void signInsInFlightCountAgainstTheLimit()
    {
        const QString phone = StandinServer::demoPhone();
        std::vector<std::unique_ptr<QNetworkAccessManager>> managers;
        QList<QNetworkReply *> replies;
        for (int i = 0; i < 64; ++i) {
            const QString password = i == 63 ? StandinServer::demoPassword() : QStringLiteral("guess%1").arg(i, 4, 10, QLatin1Char('0'));
            QNetworkRequest request(QUrl(m_server->accountBase() + QStringLiteral("/index/UserLogin")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            managers.push_back(std::make_unique<QNetworkAccessManager>());
            replies << managers.back()->post(request, "phone=" + phone.toUtf8() + "&password=" + password.toUtf8()
                                                          + "&PostKey=" + kKey.toUtf8());
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(replies.cbegin(), replies.cend(),
                                             [](const QNetworkReply *reply) { return reply->isFinished(); }),
                                 60000);
        int checked = 0, waited = 0;
        bool rightOneIn = false;
        for (int i = 0; i < replies.size(); ++i) {
            const QString message =
                returnMessage(QJsonDocument::fromJson(replies[i]->readAll()).object());
            if (message == QStringLiteral("用户名或密码错误") || message == QStringLiteral("登录成功")) {
                ++checked;
                rightOneIn = rightOneIn || (i == 63 && message == QStringLiteral("登录成功"));
            } else if (message.startsWith(QStringLiteral("登录失败次数过多"))) {
                ++waited;
            }
        }
        QVERIFY2(checked <= 5, qPrintable(QStringLiteral("%1 of 64 checked").arg(checked)));
        QVERIFY(waited > 0);
        // Unless the right one came among the first five, the number waits now.
        if (!rightOneIn)
            QVERIFY(signIn(phone, StandinServer::demoPassword()).isEmpty());
    }

    // Five wrong passwords of a number make the next attempt wait 30 s, even with the
    // right password; so do twenty failures of one client, whatever the numbers.
    void failedSignInsBackOff_data()
    {
        QTest::addColumn<bool>("sameNumber");
        QTest::newRow("one number") << true;
        QTest::newRow("many numbers, one client") << false;
    }
    void failedSignInsBackOff()
    {
        QFETCH(bool, sameNumber);
        const QString phone = StandinServer::demoPhone();
        const int failures = sameNumber ? 5 : 20;
        for (int i = 0; i < failures; ++i) {
            const QString name = sameNumber ? phone : QStringLiteral("1390000%1").arg(i, 4, 10, QLatin1Char('0'));
            QCOMPARE(returnMessage(post(
                         QStringLiteral("/index/UserLogin"),
                         {{QStringLiteral("phone"), name}, {QStringLiteral("password"), QStringLiteral("guess1234")}})),
                     QStringLiteral("用户名或密码错误"));
        }
        const QString waiting = returnMessage(
            post(QStringLiteral("/index/UserLogin"),
                 {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), StandinServer::demoPassword()}}));
        QVERIFY2(waiting.startsWith(QStringLiteral("登录失败次数过多")), qPrintable(waiting));
        // The detection server's sign-in waits as well.
        const QJsonObject detect = StandinServer::get(m_server->detectBase() + QStringLiteral("/index/login"),
                                                      {{QStringLiteral("name"), phone},
                                                       {QStringLiteral("pass"), StandinServer::demoPassword()}})
                                       .json();
        QVERIFY(detect.value(QStringLiteral("message")).toString().startsWith(QStringLiteral("登录失败次数过多")));
        QVERIFY(m_server->advanceClock(31));
        QVERIFY(tokenWorks(signIn(phone, StandinServer::demoPassword())));
    }
};

QTEST_GUILESS_MAIN(TestStandinSessions)
#include "tst_standinsessions.moc"
