// The account/content side of the stand-in servers, driven over HTTP: the request
// key, sign-in tokens, SMS codes linked to registration and password reset, the
// person record, avatar upload and serving, banners, home news and explanation pages.

#include "support/StandinServer.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QNetworkCookie>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kSmsKey = QStringLiteral("test-sms-key");

using Params = StandinServer::Params;

QByteArray jpegBytes(int size = 80)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 50);
    return bytes;
}

} // namespace

class TestStandinAccount : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    int m_nextPhone = 0;

    QString url(const QString &path) const { return m_server->accountBase() + path; }

    // Form POST with the request key added, and the cookies given.
    QJsonObject post(const QString &path, Params params, const QList<QNetworkCookie> &cookies = {})
    {
        params.append({QStringLiteral("PostKey"), kKey});
        const StandinServer::Response response = StandinServer::postForm(url(path), params, cookies);
        [&] { QCOMPARE(response.status, 200); }();
        return response.json();
    }

    static QString code(const QJsonObject &reply) { return reply.value(QStringLiteral("return_code")).toString(); }
    static QString message(const QJsonObject &reply) { return reply.value(QStringLiteral("return_msg")).toString(); }
    static QJsonObject info(const QJsonObject &reply) { return reply.value(QStringLiteral("return_info")).toObject(); }

    QString freshPhone() { return QStringLiteral("1391234%1").arg(++m_nextPhone, 4, 10, QLatin1Char('0')); }

    QJsonObject sms(const QString &path, const QString &phone, const QString &code = QString(),
                    const QString &appKey = kSmsKey)
    {
        Params params {{QStringLiteral("phone"), phone},
                       {QStringLiteral("zone"), QStringLiteral("86")},
                       {QStringLiteral("appkey"), appKey}};
        if (!code.isNull())
            params.append({QStringLiteral("code"), code});
        return StandinServer::postForm(url(path), params).json();
    }

    // Sends and checks a code for the phone, as the registration and reset screens do;
    // the proof that the check gives (empty when a step failed).
    QList<QNetworkCookie> verifyPhone(const QString &phone) { return m_server->proveNumber(phone, kSmsKey); }

    // A new account signed in; returns its token.
    QString registerFresh(QString *phoneOut = nullptr)
    {
        const QString phone = freshPhone();
        const QList<QNetworkCookie> proof = verifyPhone(phone);
        if (proof.isEmpty())
            return QString();
        const QJsonObject reply =
            post(QStringLiteral("/index/UserReg"),
                 {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), QStringLiteral("secret123")}}, proof);
        if (phoneOut)
            *phoneOut = phone;
        return info(reply).value(QStringLiteral("token")).toString();
    }

    QString demoToken()
    {
        return info(post(QStringLiteral("/index/UserLogin"),
                         {{QStringLiteral("phone"), StandinServer::demoPhone()},
                          {QStringLiteral("password"), StandinServer::demoPassword()}}))
            .value(QStringLiteral("token"))
            .toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>(
            QStringList {QStringLiteral("--post-key"), kKey, QStringLiteral("--sms-app-key"), kSmsKey});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }

    void cleanupTestCase()
    {
        // Nothing secret reaches the server's log.
        const QByteArray log = m_server->output();
        QVERIFY(!log.contains(kKey.toUtf8()));
        QVERIFY(!log.contains(StandinServer::demoPassword().toUtf8()));
        QVERIFY(!log.contains("secret123"));
        m_server.reset();
    }

    void requestKeyIsRequired_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        for (const char *path : {"/index/UserLogin", "/index/UserReg", "/index/VeriPhoneExist", "/index/FindPass",
                                 "/index/OutLogin", "/index/FindHomeItem", "/index/InsertPerson",
                                 "/index/EditUserAvatar", "/index/IndexV1", "/index/IndexNews"}) {
            QTest::addRow("%s without key", path) << QString::fromLatin1(path) << QString();
            QTest::addRow("%s with wrong key", path) << QString::fromLatin1(path) << kKey.toLower();
        }
    }
    void requestKeyIsRequired()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        Params params {{QStringLiteral("phone"), StandinServer::demoPhone()},
                       {QStringLiteral("password"), StandinServer::demoPassword()}};
        if (!key.isEmpty())
            params.append({QStringLiteral("PostKey"), key});
        const QJsonObject reply = StandinServer::postForm(url(path), params).json();
        QCOMPARE(code(reply), QStringLiteral("Fail"));
        QCOMPARE(message(reply), QStringLiteral("非法请求"));
    }

    void explanationPageNeedsTheKeyToo()
    {
        const StandinServer::Response refused = StandinServer::get(
            url(QStringLiteral("/index/FindTestNotes")),
            {{QStringLiteral("type"), QStringLiteral("0")}, {QStringLiteral("state"), QStringLiteral("1")}});
        QVERIFY(!refused.contentType.startsWith("text/html"));
        QCOMPARE(message(refused.json()), QStringLiteral("非法请求"));
    }

    void signIn_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("failure"); // empty: success
        QTest::newRow("demo account") << StandinServer::demoPhone() << StandinServer::demoPassword() << QString();
        QTest::newRow("wrong password") << StandinServer::demoPhone() << QStringLiteral("kelvura124")
                                        << QStringLiteral("用户名或密码错误");
        QTest::newRow("unknown number") << QStringLiteral("13999999999") << StandinServer::demoPassword()
                                        << QStringLiteral("用户名或密码错误");
        QTest::newRow("no password") << StandinServer::demoPhone() << QString() << QStringLiteral("参数错误");
    }
    void signIn()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, failure);
        const QJsonObject reply = post(QStringLiteral("/index/UserLogin"),
                                       {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), password}});
        if (!failure.isEmpty()) {
            QCOMPARE(code(reply), QStringLiteral("Fail"));
            QCOMPARE(message(reply), failure);
            return;
        }
        QCOMPARE(code(reply), QStringLiteral("Success"));
        const QJsonObject result = info(reply);
        QCOMPARE(result.value(QStringLiteral("token")).toString().size(), 64);
        QVERIFY(result.value(QStringLiteral("id")).toInteger() > 0);
        QVERIFY(result.value(QStringLiteral("headimgurl")).isString());
        // Each sign-in is a session of its own.
        QVERIFY(demoToken() != result.value(QStringLiteral("token")).toString());
    }

    void tokenIsChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("profile") << QStringLiteral("/index/FindHomeItem");
        QTest::newRow("person") << QStringLiteral("/index/InsertPerson");
        QTest::newRow("avatar") << QStringLiteral("/index/EditUserAvatar");
        QTest::newRow("sign-out") << QStringLiteral("/index/OutLogin");
    }
    void tokenIsChecked()
    {
        QFETCH(QString, path);
        const QJsonObject reply = post(path, {{QStringLiteral("token"), QStringLiteral("not-a-token")},
                                              {QStringLiteral("name"), QStringLiteral("x")}});
        QCOMPARE(code(reply), QStringLiteral("Fail"));
        QCOMPARE(message(reply), QStringLiteral("登录已失效，请重新登录"));
    }

    void signOutEndsTheSession()
    {
        const QString token = demoToken();
        QCOMPARE(code(post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}})),
                 QStringLiteral("Success"));
        QCOMPARE(code(post(QStringLiteral("/index/OutLogin"), {{QStringLiteral("token"), token}})),
                 QStringLiteral("Success"));
        const QJsonObject after = post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}});
        QCOMPARE(message(after), QStringLiteral("登录已失效，请重新登录"));
    }

    void phoneCheck()
    {
        const QJsonObject taken =
            post(QStringLiteral("/index/VeriPhoneExist"), {{QStringLiteral("phone"), StandinServer::demoPhone()}});
        QCOMPARE(code(taken), QStringLiteral("Success"));
        QCOMPARE(message(taken), QStringLiteral("existed"));
        const QJsonObject free =
            post(QStringLiteral("/index/VeriPhoneExist"), {{QStringLiteral("phone"), freshPhone()}});
        QCOMPARE(code(free), QStringLiteral("Success"));
        QVERIFY(message(free) != QStringLiteral("existed"));
    }

    void smsCodeChecks_data()
    {
        QTest::addColumn<QString>("appKey");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted") << kSmsKey << QStringLiteral("13712345678") << 200 << QString();
        QTest::newRow("wrong appkey") << QStringLiteral("other") << QStringLiteral("13712345679") << 403
                                      << QStringLiteral("appkey无效");
        QTest::newRow("not a mobile number")
            << kSmsKey << QStringLiteral("a@b.cn") << 457 << QStringLiteral("手机号码格式不正确");
        QTest::newRow("no number") << kSmsKey << QString() << 400 << QStringLiteral("参数错误");
    }
    void smsCodeChecks()
    {
        QFETCH(QString, appKey);
        QFETCH(QString, phone);
        QFETCH(int, status);
        QFETCH(QString, error);
        const QJsonObject reply = sms(QStringLiteral("/sms/sendCode"), phone, QString(), appKey);
        QCOMPARE(reply.value(QStringLiteral("status")).toInt(), status);
        QCOMPARE(reply.value(QStringLiteral("error")).toString(), error);
        QCOMPARE(m_server->lastSmsCode(phone).isEmpty(), status != 200);
    }

    void smsCodeIsLoggedAndUsedOnce()
    {
        const QString phone = freshPhone();
        QCOMPARE(sms(QStringLiteral("/sms/sendCode"), phone).value(QStringLiteral("status")).toInt(), 200);
        const QString smsCode = m_server->lastSmsCode(phone);
        QVERIFY(QRegularExpression(QStringLiteral("\\A[2-9A-HJ-NP-Z]{4}\\z")).match(smsCode).hasMatch());
        QTRY_VERIFY(m_server->output().contains(QStringLiteral("sms code for %1: %2").arg(phone, smsCode).toUtf8()));

        const QString wrong = smsCode == QLatin1String("2222") ? QStringLiteral("3333") : QStringLiteral("2222");
        const QJsonObject refused = sms(QStringLiteral("/sms/verifyCode"), phone, wrong);
        QCOMPARE(refused.value(QStringLiteral("status")).toInt(), 468);
        QCOMPARE(refused.value(QStringLiteral("error")).toString(), QStringLiteral("验证码错误"));
        // Typed in small letters, the code holds all the same.
        QCOMPARE(sms(QStringLiteral("/sms/verifyCode"), phone, smsCode.toLower()).value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(sms(QStringLiteral("/sms/verifyCode"), phone, smsCode).value(QStringLiteral("status")).toInt(), 468);
    }

    void registrationNeedsACheckedCode()
    {
        const QString phone = freshPhone();
        const Params params {{QStringLiteral("phone"), phone},
                             {QStringLiteral("password"), QStringLiteral("secret123")}};
        QCOMPARE(message(post(QStringLiteral("/index/UserReg"), params)), QStringLiteral("请先获取并验证短信验证码"));

        // A code that was sent but not checked is not enough.
        QCOMPARE(sms(QStringLiteral("/sms/sendCode"), phone).value(QStringLiteral("status")).toInt(), 200);
        QCOMPARE(message(post(QStringLiteral("/index/UserReg"), params)), QStringLiteral("请先获取并验证短信验证码"));

        const StandinServer::Response checked = StandinServer::postForm(
            url(QStringLiteral("/sms/verifyCode")), {{QStringLiteral("phone"), phone},
                                                     {QStringLiteral("zone"), QStringLiteral("86")},
                                                     {QStringLiteral("appkey"), kSmsKey},
                                                     {QStringLiteral("code"), m_server->lastSmsCode(phone)}});
        QCOMPARE(checked.json().value(QStringLiteral("status")).toInt(), 200);
        // The check's proof goes with the caller that made it, not with the number.
        QCOMPARE(message(post(QStringLiteral("/index/UserReg"), params)), QStringLiteral("请先获取并验证短信验证码"));
        const QJsonObject reply = post(QStringLiteral("/index/UserReg"), params, checked.cookies);
        QCOMPARE(code(reply), QStringLiteral("Success"));
        const QString token = info(reply).value(QStringLiteral("token")).toString();
        QVERIFY(!token.isEmpty());
        QVERIFY(info(reply).value(QStringLiteral("id")).toInteger() > 1);

        // The new account signs in, has no person record yet, and its number is taken.
        const QJsonObject profile = post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}});
        QCOMPARE(code(profile), QStringLiteral("Fail"));
        QCOMPARE(message(profile), QStringLiteral("没有绑定个人信息"));
        QCOMPARE(code(post(QStringLiteral("/index/UserLogin"), params)), QStringLiteral("Success"));
        QCOMPARE(message(post(QStringLiteral("/index/VeriPhoneExist"), {{QStringLiteral("phone"), phone}})),
                 QStringLiteral("existed"));
        QCOMPARE(message(post(QStringLiteral("/index/UserReg"), params, verifyPhone(phone))),
                 QStringLiteral("该号码已注册"));
    }

    void registrationRefusesBadInput_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("failure");
        QTest::newRow("short password") << QStringLiteral("13612340000") << QStringLiteral("abc12")
                                        << QStringLiteral("密码必须是6-20位，不支持特殊符号");
        QTest::newRow("underscore") << QStringLiteral("13612340000") << QStringLiteral("abc_123")
                                    << QStringLiteral("密码必须是6-20位，不支持特殊符号");
        QTest::newRow("bad name") << QStringLiteral("2361234") << QStringLiteral("abc123")
                                  << QStringLiteral("用户名格式不正确");
        QTest::newRow("registered") << StandinServer::demoPhone() << QStringLiteral("abc123")
                                    << QStringLiteral("该号码已注册");
    }
    void registrationRefusesBadInput()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        QFETCH(QString, failure);
        const QJsonObject reply = post(QStringLiteral("/index/UserReg"),
                                       {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), password}});
        QCOMPARE(code(reply), QStringLiteral("Fail"));
        QCOMPARE(message(reply), failure);
    }

    // A number or address is taken only as it stands, whole: with a line break or a
    // space around it, it is no second number with codes and an account of its own.
    void namesHaveOneForm_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("number and line break") << StandinServer::demoPhone() + QLatin1Char('\n');
        QTest::newRow("number and CR LF") << StandinServer::demoPhone() + QStringLiteral("\r\n");
        QTest::newRow("space and number") << QLatin1Char(' ') + StandinServer::demoPhone();
        QTest::newRow("address and line break") << QStringLiteral("owner@example.cn\n");
    }
    void namesHaveOneForm()
    {
        QFETCH(QString, name);
        if (!name.contains(QLatin1Char('@'))) {
            const QJsonObject sent = sms(QStringLiteral("/sms/sendCode"), name);
            QCOMPARE(sent.value(QStringLiteral("status")).toInt(), 457);
            QCOMPARE(sms(QStringLiteral("/sms/verifyCode"), name, QStringLiteral("0000")).value(QStringLiteral("status")).toInt(), 457);
        }
        const QJsonObject reply = post(QStringLiteral("/index/UserReg"),
                                       {{QStringLiteral("phone"), name}, {QStringLiteral("password"), QStringLiteral("secret123")}});
        QCOMPARE(message(reply), QStringLiteral("用户名格式不正确"));
        const QJsonObject created =
            StandinServer::get(m_server->detectBase() + QStringLiteral("/customer/customerCreate"),
                               {{QStringLiteral("telephone"), name}, {QStringLiteral("password"), QStringLiteral("secret123")}})
                .json();
        QCOMPARE(created.value(QStringLiteral("code")).toString(), QStringLiteral("10001"));
    }

    void codesAndCheckedNumbersExpire()
    {
        // A code older than 10 minutes is refused.
        const QString phone = freshPhone();
        QCOMPARE(sms(QStringLiteral("/sms/sendCode"), phone).value(QStringLiteral("status")).toInt(), 200);
        const QString smsCode = m_server->lastSmsCode(phone);
        QVERIFY(m_server->advanceClock(601));
        const QJsonObject expired = sms(QStringLiteral("/sms/verifyCode"), phone, smsCode);
        QCOMPARE(expired.value(QStringLiteral("status")).toInt(), 467);
        QCOMPARE(expired.value(QStringLiteral("error")).toString(), QStringLiteral("验证码已过期，请重新获取"));

        // A number checked more than 10 minutes ago can no longer register; within 10 minutes it can.
        QList<QNetworkCookie> proof = verifyPhone(phone);
        QVERIFY(!proof.isEmpty());
        QVERIFY(m_server->advanceClock(601));
        const Params params {{QStringLiteral("phone"), phone},
                             {QStringLiteral("password"), QStringLiteral("secret123")}};
        QCOMPARE(message(post(QStringLiteral("/index/UserReg"), params, proof)),
                 QStringLiteral("请先获取并验证短信验证码"));
        proof = verifyPhone(phone);
        QVERIFY(!proof.isEmpty());
        QVERIFY(m_server->advanceClock(540));
        QCOMPARE(code(post(QStringLiteral("/index/UserReg"), params, proof)), QStringLiteral("Success"));
    }

    void passwordReset()
    {
        QString phone;
        QVERIFY(!registerFresh(&phone).isEmpty());
        const Params reset {{QStringLiteral("phone"), phone},
                            {QStringLiteral("new_password"), QStringLiteral("newpass456")}};
        QCOMPARE(message(post(QStringLiteral("/index/FindPass"), reset)), QStringLiteral("请先获取并验证短信验证码"));
        const QList<QNetworkCookie> proof = verifyPhone(phone);
        QVERIFY(!proof.isEmpty());
        QCOMPARE(code(post(QStringLiteral("/index/FindPass"), reset, proof)), QStringLiteral("Success"));
        // The check is used up by the reset.
        QCOMPARE(message(post(QStringLiteral("/index/FindPass"), reset, proof)),
                 QStringLiteral("请先获取并验证短信验证码"));

        QCOMPARE(message(post(
                     QStringLiteral("/index/UserLogin"),
                     {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), QStringLiteral("secret123")}})),
                 QStringLiteral("用户名或密码错误"));
        QCOMPARE(
            code(post(QStringLiteral("/index/UserLogin"),
                      {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), QStringLiteral("newpass456")}})),
            QStringLiteral("Success"));

        const QString unknown = freshPhone();
        const QList<QNetworkCookie> unknownProof = verifyPhone(unknown);
        QVERIFY(!unknownProof.isEmpty());
        QCOMPARE(message(post(QStringLiteral("/index/FindPass"),
                              {{QStringLiteral("phone"), unknown},
                               {QStringLiteral("new_password"), QStringLiteral("newpass456")}},
                              unknownProof)),
                 QStringLiteral("该号码未注册"));
    }

    void personRecord()
    {
        const QString token = registerFresh();
        QVERIFY(!token.isEmpty());
        QCOMPARE(
            code(post(QStringLiteral("/index/InsertPerson"), {{QStringLiteral("token"), token},
                                                              {QStringLiteral("name"), QStringLiteral("张三")},
                                                              {QStringLiteral("sex"), QStringLiteral("2")},
                                                              {QStringLiteral("age"), QStringLiteral("1990-03-04")}})),
            QStringLiteral("Success"));
        QJsonObject person = info(post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}}));
        const qint64 id = person.value(QStringLiteral("id")).toInteger();
        QVERIFY(id > 0);
        QCOMPARE(person.value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
        QCOMPARE(person.value(QStringLiteral("sex")).toInt(), 2);
        QCOMPARE(person.value(QStringLiteral("age")).toString(), QStringLiteral("1990-03-04"));
        QVERIFY(!person.value(QStringLiteral("create_time")).toString().isEmpty());

        // An update names the record; another id is refused; a missing name keeps the old one.
        QCOMPARE(
            message(post(QStringLiteral("/index/InsertPerson"), {{QStringLiteral("token"), token},
                                                                 {QStringLiteral("id"), QString::number(id + 1000)},
                                                                 {QStringLiteral("sex"), QStringLiteral("1")}})),
            QStringLiteral("个人信息不存在"));
        QCOMPARE(
            code(post(QStringLiteral("/index/InsertPerson"), {{QStringLiteral("token"), token},
                                                              {QStringLiteral("id"), QString::number(id)},
                                                              {QStringLiteral("sex"), QStringLiteral("1")},
                                                              {QStringLiteral("age"), QStringLiteral("1991-01-01")}})),
            QStringLiteral("Success"));
        person = info(post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}}));
        QCOMPARE(person.value(QStringLiteral("id")).toInteger(), id);
        QCOMPARE(person.value(QStringLiteral("name")).toString(), QStringLiteral("张三"));
        QCOMPARE(person.value(QStringLiteral("sex")).toInt(), 1);
        QCOMPARE(person.value(QStringLiteral("age")).toString(), QStringLiteral("1991-01-01"));

        QCOMPARE(
            message(post(QStringLiteral("/index/InsertPerson"),
                         {{QStringLiteral("token"), token}, {QStringLiteral("age"), QStringLiteral("1991/01/01")}})),
            QStringLiteral("出生日期格式不正确"));

        // The name keeps to its form's hint, "最多10个汉字", and is not spaces only;
        // a refused one leaves the stored name.
        QCOMPARE(message(post(QStringLiteral("/index/InsertPerson"),
                              {{QStringLiteral("token"), token}, {QStringLiteral("name"), QString(11, QChar(0x660E))}})),
                 QStringLiteral("姓名过长"));
        QCOMPARE(message(post(QStringLiteral("/index/InsertPerson"),
                              {{QStringLiteral("token"), token}, {QStringLiteral("name"), QStringLiteral("  ")}})),
                 QStringLiteral("姓名不能为空"));
        QCOMPARE(info(post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}}))
                     .value(QStringLiteral("name"))
                     .toString(),
                 QStringLiteral("张三"));
        QCOMPARE(code(post(QStringLiteral("/index/InsertPerson"),
                           {{QStringLiteral("token"), token}, {QStringLiteral("name"), QString(10, QChar(0x660E))}})),
                 QStringLiteral("Success"));
    }

    // A birthday after today is refused, and the stored one stays; today and earlier
    // days are taken.
    void birthdayIsNotAfterToday_data()
    {
        QTest::addColumn<int>("daysFromToday");
        QTest::addColumn<QString>("failure"); // empty: taken
        QTest::newRow("today") << 0 << QString();
        QTest::newRow("yesterday") << -1 << QString();
        QTest::newRow("tomorrow") << 1 << QStringLiteral("出生日期不能晚于今天");
        QTest::newRow("next year") << 365 << QStringLiteral("出生日期不能晚于今天");
    }
    void birthdayIsNotAfterToday()
    {
        QFETCH(int, daysFromToday);
        QFETCH(QString, failure);
        // One account for every row.
        static const QString token = registerFresh();
        QVERIFY(!token.isEmpty());
        QCOMPARE(code(post(QStringLiteral("/index/InsertPerson"),
                           {{QStringLiteral("token"), token}, {QStringLiteral("age"), QStringLiteral("1990-03-04")}})),
                 QStringLiteral("Success"));
        // The stand-in's day and this machine's, a few seconds around midnight aside.
        const QString birthday = QDate::currentDate().addDays(daysFromToday).toString(QStringLiteral("yyyy-MM-dd"));
        const QJsonObject reply = post(QStringLiteral("/index/InsertPerson"),
                                       {{QStringLiteral("token"), token}, {QStringLiteral("age"), birthday}});
        QCOMPARE(code(reply), failure.isEmpty() ? QStringLiteral("Success") : QStringLiteral("Fail"));
        if (!failure.isEmpty())
            QCOMPARE(message(reply), failure);
        const QJsonObject person = info(post(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}}));
        QCOMPARE(person.value(QStringLiteral("age")).toString(),
                 failure.isEmpty() ? birthday : QStringLiteral("1990-03-04"));
    }

    void avatarUploadThenServed()
    {
        // The upload carries no request key and no other field.
        const StandinServer::Response upload = StandinServer::postMultipart(
            url(QStringLiteral("/fileupload/douploadimg/client")), {}, QStringLiteral("updoimgfile"),
            QStringLiteral("avatar.jpg"), "image/jpeg", jpegBytes());
        QCOMPARE(code(upload.json()), QStringLiteral("Success"));
        const QString address = info(upload.json()).value(QStringLiteral("file_path")).toString();
        QVERIFY2(address.startsWith(m_server->accountBase() + QStringLiteral("/p/FacePic/")), qPrintable(address));

        const StandinServer::Response picture = StandinServer::get(address);
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/jpeg"));
        QCOMPARE(QImage::fromData(picture.body).size(), QSize(80, 80));

        QString phone;
        const QString token = registerFresh(&phone);
        const QJsonObject set = post(QStringLiteral("/index/EditUserAvatar"),
                                     {{QStringLiteral("token"), token}, {QStringLiteral("url"), address}});
        QCOMPARE(code(set), QStringLiteral("Success"));
        QCOMPARE(info(set).value(QStringLiteral("avatar")).toString(), address);
        const QJsonObject login =
            post(QStringLiteral("/index/UserLogin"),
                 {{QStringLiteral("phone"), phone}, {QStringLiteral("password"), QStringLiteral("secret123")}});
        QCOMPARE(info(login).value(QStringLiteral("headimgurl")).toString(), address);

        QCOMPARE(message(post(QStringLiteral("/index/EditUserAvatar"),
                              {{QStringLiteral("token"), token},
                               {QStringLiteral("url"), QStringLiteral("http://example.org/x.jpg")}})),
                 QStringLiteral("头像地址无效"));
    }

    void badUploadsAndPaths()
    {
        const QString path = url(QStringLiteral("/fileupload/douploadimg/client"));
        QCOMPARE(message(StandinServer::postMultipart(path, {}, QStringLiteral("updoimgfile"), QStringLiteral("a.jpg"),
                                                      "image/jpeg", "not a picture")
                             .json()),
                 QStringLiteral("图片格式不正确"));
        QCOMPARE(message(StandinServer::postMultipart(path, {}, QStringLiteral("otherpart"), QStringLiteral("a.jpg"),
                                                      "image/jpeg", jpegBytes())
                             .json()),
                 QStringLiteral("请选择要上传的图片"));
        QCOMPARE(message(StandinServer::postForm(path, {{QStringLiteral("a"), QStringLiteral("b")}}).json()),
                 QStringLiteral("请选择要上传的图片"));

        // Nothing outside the picture folders is served.
        for (const char *name : {"/p/FacePic/..%2Fstandin.sqlite", "/p/FacePic/../standin.sqlite",
                                 "/p/FacePic/standin.sqlite", "/media/..%2F..%2Fetc%2Fpasswd", "/p/FacePic/"}) {
            const StandinServer::Response response = StandinServer::get(m_server->accountBase() + QLatin1String(name));
            QVERIFY2(response.status == 404, name);
        }
    }

    void bannersAndHomeNews()
    {
        const QJsonObject banners = info(post(QStringLiteral("/index/IndexV1"), {}));
        const QJsonArray top = banners.value(QStringLiteral("IndexAdvert")).toArray();
        QVERIFY(top.size() >= 2);
        QVERIFY(!banners.value(QStringLiteral("LtAdvert")).toArray().isEmpty());
        for (const QJsonValue &banner : top) {
            const StandinServer::Response picture =
                StandinServer::get(banner.toObject().value(QStringLiteral("url")).toString());
            QCOMPARE(picture.contentType, QByteArray("image/png"));
            QVERIFY(!QImage::fromData(picture.body).isNull());
        }

        const QJsonArray news =
            info(post(QStringLiteral("/index/IndexNews"), {})).value(QStringLiteral("list")).toArray();
        QVERIFY(!news.isEmpty());
        const QJsonObject first = news.first().toObject();
        QVERIFY(first.value(QStringLiteral("id")).toInteger() > 0);
        QVERIFY(!first.value(QStringLiteral("title")).toString().isEmpty());
        QVERIFY(!first.value(QStringLiteral("content")).toString().isEmpty());
        QVERIFY(!first.value(QStringLiteral("img_url")).toString().isEmpty());
    }

    void explanationPages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("white cells, normal") << 0 << 1 << QStringLiteral("检测结果：正常");
        QTest::newRow("protein, mild") << 3 << 2 << QStringLiteral("检测结果：轻症");
        QTest::newRow("glucose, severe") << 9 << 3 << QStringLiteral("检测结果：重症");
        QTest::newRow("other state reads as normal") << 5 << 7 << QStringLiteral("检测结果：正常");
        QTest::newRow("item not in the list") << -1 << 1 << QStringLiteral("暂无该检测项目的说明");
    }
    void explanationPages()
    {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(QString, expected);
        const StandinServer::Response page = StandinServer::get(url(QStringLiteral("/index/FindTestNotes")),
                                                                {{QStringLiteral("type"), QString::number(type)},
                                                                 {QStringLiteral("state"), QString::number(state)},
                                                                 {QStringLiteral("PostKey"), kKey}});
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY2(QString::fromUtf8(page.body).contains(expected), page.body.constData());
    }

    void stateSurvivesARestart()
    {
        QTemporaryDir data;
        const QStringList arguments {QStringLiteral("--post-key"), kKey,       QStringLiteral("--sms-app-key"), kSmsKey,
                                     QStringLiteral("--data"),     data.path()};
        const QString phone = QStringLiteral("13512345678");
        qint64 newestArticle = 0;
        {
            StandinServer first(arguments);
            QVERIFY2(first.isRunning(), qPrintable(first.errorString()));
            const QJsonObject reply =
                StandinServer::postForm(first.accountBase() + QStringLiteral("/index/UserReg"),
                                        {{QStringLiteral("phone"), phone},
                                         {QStringLiteral("password"), QStringLiteral("secret123")},
                                         {QStringLiteral("PostKey"), kKey}},
                                        first.proveNumber(phone, kSmsKey))
                    .json();
            QCOMPARE(code(reply), QStringLiteral("Success"));
            newestArticle = info(StandinServer::postForm(first.accountBase() + QStringLiteral("/index/IndexNews"),
                                                         {{QStringLiteral("PostKey"), kKey}})
                                     .json())
                                .value(QStringLiteral("list"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QStringLiteral("id"))
                                .toInteger();
        }
        StandinServer second(arguments);
        QVERIFY2(second.isRunning(), qPrintable(second.errorString()));
        const QJsonObject login = StandinServer::postForm(second.accountBase() + QStringLiteral("/index/UserLogin"),
                                                          {{QStringLiteral("phone"), phone},
                                                           {QStringLiteral("password"), QStringLiteral("secret123")},
                                                           {QStringLiteral("PostKey"), kKey}})
                                      .json();
        QCOMPARE(code(login), QStringLiteral("Success"));
        // Not seeded twice: the same articles.
        const QJsonArray news = info(StandinServer::postForm(second.accountBase() + QStringLiteral("/index/IndexNews"),
                                                             {{QStringLiteral("PostKey"), kKey}})
                                         .json())
                                    .value(QStringLiteral("list"))
                                    .toArray();
        QCOMPARE(news.first().toObject().value(QStringLiteral("id")).toInteger(), newestArticle);
        QVERIFY(!second.output().contains("Seeded"));
    }

    // The state file keeps passwords only as salted hashes and sign-in tokens only as
    // digests: none of them can be read back from it.
    void secretsAreNotStoredInTheClear()
    {
        const QString token = registerFresh();
        const QString demo = demoToken();
        QVERIFY(!token.isEmpty() && !demo.isEmpty());
        QByteArray state;
        const QDir dir(m_server->dataDir());
        const QStringList files = dir.entryList({QStringLiteral("standin.sqlite*")}, QDir::Files);
        QVERIFY(files.contains(QStringLiteral("standin.sqlite")));
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            state += file.readAll();
        }
        QVERIFY(state.contains(StandinServer::demoPhone().toUtf8())); // plain fields are readable
        for (const QString &secret : {QStringLiteral("secret123"), StandinServer::demoPassword(), token, demo})
            QVERIFY2(!state.contains(secret.toUtf8()), qPrintable(secret.left(4)));
    }

    // The state holds password hashes and health data: only its owner reads it.
    void stateIsReadableByItsOwnerOnly()
    {
        QVERIFY(!registerFresh().isEmpty());
        QVERIFY(!StandinServer::postMultipart(url(QStringLiteral("/fileupload/douploadimg/client")), {},
                                              QStringLiteral("updoimgfile"), QStringLiteral("avatar.jpg"), "image/jpeg",
                                              jpegBytes())
                     .json()
                     .isEmpty());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                | QFileDevice::ExeOther;
        QDirIterator it(m_server->dataDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        int seen = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QVERIFY2(!(QFile::permissions(path) & others), qPrintable(path));
            ++seen;
        }
        QVERIFY(seen > 3);
    }

    void listensOnLoopbackOnly()
    {
        StandinServer open({QStringLiteral("--host"), QStringLiteral("0.0.0.0")});
        QVERIFY(!open.isRunning());
        QVERIFY2(open.errorString().contains(QStringLiteral("loopback")), qPrintable(open.errorString()));
    }

    void malformedBodies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        const QByteArray keyed = "PostKey=" + kKey.toUtf8() + "&phone=13800000000";
        QTest::newRow("JSON body") << QStringLiteral("/index/UserLogin") << QByteArray("application/json")
                                   << QByteArray("{\"phone\":\"13800000000\"}") << QStringLiteral("参数错误");
        QTest::newRow("multipart without boundary")
            << QStringLiteral("/fileupload/douploadimg/client") << QByteArray("multipart/form-data")
            << QByteArray("--x\r\n") << QStringLiteral("参数错误");
        QTest::newRow("truncated multipart")
            << QStringLiteral("/fileupload/douploadimg/client") << QByteArray("multipart/form-data; boundary=zz")
            << QByteArray("--zz\r\nContent-Disposition: form-data; name=\"updoimgfile\"; "
                          "filename=\"a.jpg\"\r\n\r\n\xff\xd8")
            << QStringLiteral("参数错误");
        QTest::newRow("broken percent-encoding")
            << QStringLiteral("/index/VeriPhoneExist") << QByteArray("application/x-www-form-urlencoded")
            << QByteArray(keyed + "%zz%&&=&phone") << QStringLiteral("参数错误");
        QTest::newRow("form without content type")
            << QStringLiteral("/index/VeriPhoneExist") << QByteArray() << keyed << QStringLiteral("existed");
    }
    void malformedBodies()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        const StandinServer::Response response = StandinServer::postRaw(url(path), contentType, body);
        QCOMPARE(response.status, 200);
        QCOMPARE(message(response.json()), failure);
    }

    void malformedRequests()
    {
        // Unknown paths, wrong methods and empty forms get replies, not a dead server.
        QCOMPARE(StandinServer::postForm(url(QStringLiteral("/index/Nothing")), {}).status, 404);
        QCOMPARE(StandinServer::get(url(QStringLiteral("/index/UserLogin"))).status, 405);
        QCOMPARE(message(post(QStringLiteral("/index/UserLogin"), {})), QStringLiteral("参数错误"));
        QCOMPARE(message(post(QStringLiteral("/index/VeriPhoneExist"), {})), QStringLiteral("参数错误"));
        QCOMPARE(code(post(QStringLiteral("/index/IndexV1"), {})), QStringLiteral("Success"));
    }
};

QTEST_GUILESS_MAIN(TestStandinAccount)
#include "tst_standinaccount.moc"
