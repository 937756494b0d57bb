// Sign-in sessions and SMS codes of the stand-in servers under attack: a 4-digit
// code is not guessed by trying them all, codes are sent sparingly, pending codes
// are not lost to other numbers, a password reset and disuse end sessions.

#include "StandinReplies.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>
#include <QUrl>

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

    QJsonObject post(const QString &path, Params params)
    {
        params.append({QStringLiteral("PostKey"), kKey});
        return StandinServer::postForm(m_server->accountBase() + path, params).json();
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
        QString wrong = QStringLiteral("%1").arg((right.toInt() + 1 + n) % 10000, 4, 10, QLatin1Char('0'));
        return wrong;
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
        QCOMPARE(check(phone, m_server->lastSmsCode(phone)), 200);
        QVERIFY(tokenWorks(before));
        QCOMPARE(returnCode(post(QStringLiteral("/index/FindPass"), reset)), QStringLiteral("Success"));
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
        QCOMPARE(check(phone, m_server->lastSmsCode(phone)), 200);
        if (detectServer) {
            const QJsonObject reply =
                StandinServer::get(
                    m_server->detectBase() + QStringLiteral("/customer/customerResetPassword"),
                    {{QStringLiteral("telephone"), phone}, {QStringLiteral("newpass"), QStringLiteral("other987")}})
                    .json();
            QCOMPARE(reply.value(QStringLiteral("code")).toString(), QStringLiteral("10000"));
        } else {
            QCOMPARE(returnCode(post(QStringLiteral("/index/FindPass"),
                                     {{QStringLiteral("phone"), phone},
                                      {QStringLiteral("new_password"), QStringLiteral("other987")}})),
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
