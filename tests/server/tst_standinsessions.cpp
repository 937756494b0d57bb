// Sign-in sessions and SMS codes of the stand-in servers under attack: codes are
// not guessed within the limits, codes are sent sparingly, pending codes are not
// lost to other numbers, the proof of a checked code belongs to its caller, guesses
// sent at once get no more checks, a password reset and disuse end sessions.

#include "StandinReplies.h"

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
    // Checks a code from another client address of this machine (the stand-in tells
    // clients apart by their address); the reply, empty when none came.
    QJsonObject checkFrom(const QString &address, const QString &phone, const QString &smsCode)
    {
        QTcpSocket socket;
        if (!socket.bind(QHostAddress(address)))
            return {};
        socket.connectToHost(QHostAddress::LocalHost, m_server->accountPort());
        if (!socket.waitForConnected(10000))
            return {};
        const QByteArray body = "phone=" + phone.toUtf8() + "&zone=86&appkey=" + kSmsKey.toUtf8()
                                + "&code=" + smsCode.toUtf8();
        socket.write("POST /sms/verifyCode HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray reply;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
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
    void cleanup() { m_server.reset(); }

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

        // A thousand wrong checks an hour of all clients together.
        int wrong = 30;
        for (int client = 3; wrong < 1000; ++client) {
            for (int i = 0; i < 6 && wrong < 1000; ++i) {
                const QString number = QStringLiteral("1374%1%2").arg(client, 3, 10, QLatin1Char('0')).arg(i, 4, 10, QLatin1Char('0'));
                QCOMPARE(send(number), 200);
                const QString right = m_server->lastSmsCode(number);
                for (int k = 0; k < 5 && wrong < 1000; ++k, ++wrong)
                    QCOMPARE(status(checkFrom(QStringLiteral("127.0.0.%1").arg(client), number, wrongCode(right, k))), 468);
            }
        }
        const QString last = QStringLiteral("13733330000");
        QCOMPARE(send(last), 200);
        const QJsonObject busy = checkFrom(QStringLiteral("127.0.0.250"), last, m_server->lastSmsCode(last));
        QCOMPARE(status(busy), 477);
        QVERIFY(m_server->advanceClock(3600));
        QCOMPARE(status(checkFrom(QStringLiteral("127.0.0.250"), last, m_server->lastSmsCode(last))), 467);
    }

    // Codes sent to ten thousand other numbers leave a pending code alone.
    void pendingCodeOutlastsOtherNumbers()
    {
        const QString phone = QStringLiteral("13600000000");
        QCOMPARE(send(phone), 200);
        const QString right = m_server->lastSmsCode(phone);

        QNetworkAccessManager manager;
        const QUrl url(m_server->accountBase() + QStringLiteral("/sms/sendCode"));
        int pending = 0, accepted = 0;
        QEventLoop loop;
        for (int i = 1; i <= 10000; ++i) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader,
                              QByteArrayLiteral("application/x-www-form-urlencoded"));
            const QByteArray body =
                "zone=86&appkey=" + kSmsKey.toUtf8() + "&phone=1350" + QByteArray::number(i).rightJustified(7, '0');
            QNetworkReply *reply = manager.post(request, body);
            ++pending;
            connect(reply, &QNetworkReply::finished, &loop, [&, reply] {
                accepted += reply->readAll().contains("\"status\":200") ? 1 : 0;
                reply->deleteLater();
                if (--pending == 0)
                    loop.quit();
            });
        }
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        QCOMPARE(pending, 0);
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
