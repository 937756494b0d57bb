// The SMS verification-code client against the stand-in and a scripted peer: each
// request answers once, on the main thread, with the service's error or none.
#include "platform/SmsService.h"
#include "support/Guards.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"

#include "KelvuraConfig.h"

#include <QTest>
#include <QThread>
#include <memory>
#include <optional>

namespace {
struct Answer
{
    int calls = 0;
    bool onMainThread = true;
    std::optional<SmsService::Error> error;
};

std::shared_ptr<Answer> sendCode(const QString &phone)
{
    auto a = std::make_shared<Answer>();
    SmsService::getVerificationCode(phone, QStringLiteral("86"), [a](const std::optional<SmsService::Error> &e) {
        a->calls++;
        a->onMainThread = a->onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        a->error = e;
    });
    return a;
}

std::shared_ptr<Answer> checkCode(const QString &code, const QString &phone)
{
    auto a = std::make_shared<Answer>();
    SmsService::commitVerificationCode(
        code, phone, QStringLiteral("86"), [a](const std::optional<SmsService::Error> &e) {
            a->calls++;
            a->onMainThread = a->onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            a->error = e;
        });
    return a;
}

bool answered(const std::shared_ptr<Answer> &a)
{
    const bool ok = ScriptedHttpPeer::waitUntil([a] { return a->calls > 0; }, 15000);
    QTest::qWait(20);
    return ok && a->calls == 1 && a->onMainThread;
}
} // namespace

class TestSmsService : public QObject
{
    Q_OBJECT
    std::unique_ptr<StandinServer> m_server;

private slots:
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }

    void init()
    {
        SmsService::registerApp(QString::fromUtf8(KELVURA_SMS_APP_KEY), QString::fromUtf8(KELVURA_SMS_APP_SECRET));
        SmsService::setServiceAddress(m_server->smsBase());
    }

    void cleanup() { SmsService::setServiceAddress(QString()); }

    void theAddressIsConfiguration()
    {
        SmsService::setServiceAddress(QString());
        {
            const EnvironmentGuard configured("KELVURA_SMS_SERVICE", "http://127.0.0.1:1/sms/");
            QCOMPARE(SmsService::serviceAddress(), QStringLiteral("http://127.0.0.1:1/sms"));
        }
        const EnvironmentGuard unset("KELVURA_SMS_SERVICE");
        qunsetenv("KELVURA_SMS_SERVICE");
        QCOMPARE(SmsService::serviceAddress(), QString::fromUtf8(KELVURA_SMS_SERVICE));
        SmsService::setServiceAddress(QStringLiteral("http://example.invalid/s/"));
        QCOMPARE(SmsService::serviceAddress(), QStringLiteral("http://example.invalid/s"));
    }

    void aSentCodeChecksOnceAndWrongCodesAreRefused()
    {
        const QString phone = QStringLiteral("13500000001");
        auto sent = sendCode(phone);
        QVERIFY(answered(sent));
        QVERIFY(!sent->error);
        const QString code = m_server->lastSmsCode(phone);
        QCOMPARE(code.size(), 4);
        QVERIFY(m_server->output().contains(QStringLiteral("sms code for %1").arg(phone).toUtf8()));

        auto wrong = checkCode(code == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000"), phone);
        QVERIFY(answered(wrong));
        QVERIFY(wrong->error);
        QCOMPARE(wrong->error->message, QStringLiteral("验证码错误"));
        QVERIFY(wrong->error->code != 0 && wrong->error->code != 200);

        auto right = checkCode(code, phone);
        QVERIFY(answered(right));
        QVERIFY(!right->error);
        auto again = checkCode(code, phone);
        QVERIFY(answered(again));
        QVERIFY(again->error); // used up
    }

    void aSecondCodeWithin30SecondsIsRefused()
    {
        const QString phone = QStringLiteral("13500000005");
        auto first = sendCode(phone);
        QVERIFY(answered(first));
        QVERIFY(!first->error);
        auto second = sendCode(phone);
        QVERIFY(answered(second));
        QVERIFY(second->error);
        QCOMPARE(second->error->code, 472);
        QVERIFY(!second->error->message.isEmpty());
        QVERIFY(m_server->advanceClock(31));
        auto third = sendCode(phone);
        QVERIFY(answered(third));
        QVERIFY(!third->error);
    }

    void theServicesRefusalsCarryItsText_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a mobile number") << "li@example.com"
                                             << "手机号码格式不正确";
    }

    void theServicesRefusalsCarryItsText()
    {
        QFETCH(QString, phone);
        QFETCH(QString, message);
        auto a = sendCode(phone);
        QVERIFY(answered(a));
        QVERIFY(a->error);
        QCOMPARE(a->error->message, message);
    }

    void aWrongApplicationKeyIsRefused()
    {
        SmsService::registerApp(QStringLiteral("0000000000000"), QString());
        auto a = sendCode(QStringLiteral("13500000002"));
        QVERIFY(answered(a));
        QVERIFY(a->error);
        QCOMPARE(a->error->message, QStringLiteral("appkey无效"));
    }

    void badAnswersAndNoAnswerEndInOneError_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body"); // "close" closes without a byte
        QTest::addColumn<QString>("message");
        QTest::newRow("no status") << QByteArray("application/json") << QByteArray("{}")
                                   << SmsService::unreadableAnswerText();
        QTest::newRow("error without text")
            << QByteArray("application/json") << QByteArray(R"({"status":500})") << SmsService::unreadableAnswerText();
        QTest::newRow("array") << QByteArray("application/json") << QByteArray("[200]")
                               << SmsService::unreadableAnswerText();
        QTest::newRow("not JSON") << QByteArray("application/json") << QByteArray("<html>")
                                  << QStringLiteral("未能读取数据，因为它的格式不正确。");
        QTest::newRow("connection closed") << QByteArray() << QByteArray("close") << QStringLiteral("网络连接已中断。");
    }

    void badAnswersAndNoAnswerEndInOneError()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        ScriptedHttpPeer peer;
        // Every try gets the same answer (the network layer may send a request again
        // once after a closed connection).
        peer.setDefaultReply(body == "close" ? ScriptedHttpPeer::Reply::close()
                                             : ScriptedHttpPeer::Reply::make(200, contentType, body));
        SmsService::setServiceAddress(peer.url(QStringLiteral("/sms")));
        auto a = checkCode(QStringLiteral("1234"), QStringLiteral("13500000003"));
        QVERIFY(answered(a));
        QVERIFY(a->error);
        QCOMPARE(a->error->message, message);
        QVERIFY(!peer.requests().isEmpty());
        const QVariantMap form = peer.lastRequest().formItems();
        QCOMPARE(peer.lastRequest().path, QStringLiteral("/sms/verifyCode"));
        QCOMPARE(form.value("phone").toString(), QStringLiteral("13500000003"));
        QCOMPARE(form.value("zone").toString(), QStringLiteral("86"));
        QCOMPARE(form.value("code").toString(), QStringLiteral("1234"));
        QCOMPARE(form.value("appkey").toString(), QString::fromUtf8(KELVURA_SMS_APP_KEY));
        QVERIFY(!form.contains("secret") && !peer.lastRequest().body.contains(KELVURA_SMS_APP_SECRET));
    }

    void beforeRegistrationTheAnswerIsAnErrorFromTheEventLoop()
    {
        SmsService::reset();
        auto a = sendCode(QStringLiteral("13500000004"));
        QCOMPARE(a->calls, 0); // never inside the call
        QVERIFY(answered(a));
        QVERIFY(a->error);
        QCOMPARE(a->error->message, SmsService::notRegisteredText());
    }
};

QTEST_GUILESS_MAIN(TestSmsService)
#include "tst_smsservice.moc"
