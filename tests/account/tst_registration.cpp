// Registration and password reset, offscreen against the stand-in: the order of
// checks, the code button's countdown, the SMS codes read back from the stand-in,
// the account created and kept, the password changed.
#include "account/AccountScreens.h"
#include "account/RegisterViewController.h"
#include "account/ResetPasswordViewController.h"
#include "account/StatementViewController.h"
#include "app/AppScenes.h"
#include "model/UserInfoModel.h"
#include "platform/BundleImage.h"
#include "platform/HttpClient.h"
#include "platform/SmsService.h"
#include "platform/UIAnimations.h"
#include "platform/ui/CountdownButton.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include "KelvuraConfig.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace AccountScreens;

class TestRegistration : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<TestHome> m_home;
    QStringList m_secrets;

    void useServer(const StandinServer &server)
    {
        ServerConfig::setAccountServer(server.accountBase());
        SmsService::setServiceAddress(server.smsBase());
    }

    static RegisterViewController *openRegistration(SignInStack &stack)
    {
        click(stack.login, "registerButton");
        QCoreApplication::processEvents();
        return stack.pushed<RegisterViewController>();
    }

    static ResetPasswordViewController *openReset(SignInStack &stack)
    {
        click(stack.login, "resetButton");
        QCoreApplication::processEvents();
        return stack.pushed<ResetPasswordViewController>();
    }

    // A number with an account on the stand-in, whose code of the registration is
    // old enough for another to be sent. Empty when a step failed.
    QString registeredPhone()
    {
        const QString phone = m_server->freshPhone();
        if (m_server->registerAccount(phone, QStringLiteral("abc12345")).isEmpty() || !m_server->advanceClock(60))
            return QString();
        return phone;
    }

    // Asks for a code and reads it back from the stand-in once it was sent (a code
    // other than the previous one of the number).
    QString requestCode(ViewController *screen, const StandinServer &server, const QString &phone,
                        const QString &previous = QString())
    {
        type(screen, "userNameTextField", phone);
        click(screen, "codeButton");
        QString code;
        (void)TestWaits::waitFor(
            [&] {
                code = server.lastSmsCode(phone);
                return !code.isEmpty() && code != previous;
            },
            15000);
        m_secrets << code;
        return code;
    }

    static void tickAgreement(RegisterViewController *screen) { click(screen, "userProtocolCheckButton"); }

private slots:
    void initTestCase()
    {
        LogRecord::start();
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        SmsService::registerApp(QString::fromUtf8(KELVURA_SMS_APP_KEY), QString::fromUtf8(KELVURA_SMS_APP_SECRET));
        HttpClient::setCookieHosts(&ServerConfig::cookieHosts);
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        m_secrets << StandinServer::demoPassword() << QString::fromUtf8(KELVURA_SMS_APP_SECRET);
    }

    void init()
    {
        m_home = std::make_unique<TestHome>();
        UserInfoModel::resetSharedInstanceForTesting();
        useServer(*m_server);
    }

    void cleanup()
    {
        UserInfoModel::resetSharedInstanceForTesting();
        m_home.reset();
        ServerConfig::setAccountServer(QString());
        SmsService::setServiceAddress(QString());
    }

    void cleanupTestCase()
    {
        // No password, token, SMS code or secret reached the log on any road.
        QCOMPARE(LogRecord::leaked(m_secrets), QStringList());
    }

    void registrationOfANewNumberEndToEnd()
    {
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        QVERIFY(screen);
        QCOMPARE(screen->title(), QStringLiteral("注册"));
        const QString phone = m_server->freshPhone();
        const QString code = requestCode(screen, *m_server, phone);
        QCOMPARE(code.size(), 4);
        tickAgreement(screen);
        type(screen, "verificationCodeTextField", code);
        type(screen, "passwordTextField", QStringLiteral("newuser123"));
        m_secrets << QStringLiteral("newuser123");
        PostedNotifications posted;
        // Return in the last field sends the form, as the sign-in form does.
        QLineEdit *last = screen->returnKeyHandler()->fields().last();
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Return);
        QVERIFY(hasOverlay(screen));
        QCOMPARE(ProgressHUD::HUDForView(screen)->labelText(), QStringLiteral("正在提交"));
        QVERIFY(waitForAlert());
        QCOMPARE(alertTitle(), QStringLiteral("注册成功"));
        QVERIFY(alertMessage().isEmpty());
        QCOMPARE(AlertView::topAlert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
        QVERIFY(!hasOverlay(screen));

        // Kept before the alert is answered; the stack stays until then.
        UserInfoModel *user = UserInfoModel::sharedInstance();
        m_secrets << user->token;
        auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QVERIFY(!stored->token.isEmpty());
        QCOMPARE(stored->telephone, phone);
        QVERIFY(stored->ID > 1);
        QCOMPARE(stored->ID, user->ID);
        QVERIFY(stack.isOpen());
        QTest::qWait(50);
        QVERIFY(posted.names.isEmpty());

        pressAlert();
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        QCOMPARE(posted.names, PostedNotifications::signInOrder());
        QCOMPARE(UserInfoModel::findByPK(1)->token, user->token);

        // The new account signs in.
        SignInStack again;
        QCOMPARE(again.login->userNameTextField()->text(), phone);
        type(again.login, "passwordTextField", QStringLiteral("newuser123"));
        click(again.login, "loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!again.isOpen(), 15000);
        m_secrets << UserInfoModel::sharedInstance()->token;
    }

    void submitChecksInTheirOrder_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("agreement first, everything wrong") << false << "x"
                                                           << "_"
                                                           << "1"
                                                           << "请仔细阅读并同意用户协议才能进行注册";
        QTest::newRow("then the name") << true << "2391234567"
                                       << "_"
                                       << "1"
                                       << "用户名格式不正确";
        QTest::newRow("then the password") << true << "13912345678"
                                           << "abc_12"
                                           << "1"
                                           << "密码必须是6-20位，不支持特殊符号";
        QTest::newRow("code of 3") << true << "13912345678"
                                   << "abc123"
                                   << "123"
                                   << "验证码必须是4位";
        QTest::newRow("code of 5") << true << "13912345678"
                                   << "abc123"
                                   << "12345"
                                   << "验证码必须是4位";
        QTest::newRow("code with a sign") << true << "li@example.com"
                                          << "abc123"
                                          << "12-4"
                                          << "验证码必须是4位";
    }

    void submitChecksInTheirOrder()
    {
        QFETCH(bool, agreed);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, message);
        ScriptedHttpPeer peer; // nothing may be sent
        ServerConfig::setAccountServer(peer.baseUrl());
        SmsService::setServiceAddress(peer.baseUrl());
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        if (agreed)
            tickAgreement(screen);
        type(screen, "userNameTextField", name);
        type(screen, "passwordTextField", password);
        type(screen, "verificationCodeTextField", code);
        click(screen, "nextStepButton");
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(alertMessage(), message);
        QVERIFY(!hasOverlay(screen));
        pressAlert();

        // The reset screen has the same checks without the agreement.
        if (!agreed)
            return;
        stack.nav->popViewController(false);
        ResetPasswordViewController *reset = openReset(stack);
        type(reset, "userNameTextField", name);
        type(reset, "passwordTextField", password);
        type(reset, "verificationCodeTextField", code);
        click(reset, "nextStepButton");
        QCOMPARE(alertMessage(), message);
        pressAlert();
        QTest::qWait(50);
        QVERIFY(peer.requests().isEmpty());
    }

    void theAgreementBoxTogglesAndItsLinkOpensTheAgreement()
    {
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        QAbstractButton *box = screen->userProtocolCheckButton();
        const QImage no = BundleImage::icon("reg_no").pixmap(18, 18).toImage();
        const QImage yes = BundleImage::icon("reg_yes").pixmap(18, 18).toImage();
        QCOMPARE(box->icon().pixmap(18, 18).toImage(), no);
        tickAgreement(screen);
        QCOMPARE(box->icon().pixmap(18, 18).toImage(), yes);
        tickAgreement(screen);
        QCOMPARE(box->icon().pixmap(18, 18).toImage(), no);

        // The eye button of the password.
        QCOMPARE(screen->passwordTextField()->echoMode(), QLineEdit::Password);
        click(screen, "showPasswordButton");
        QCOMPARE(screen->passwordTextField()->echoMode(), QLineEdit::Normal);

        click(screen, "userAgreementButton");
        QCoreApplication::processEvents();
        auto *statement = stack.pushed<StatementViewController>();
        QVERIFY(statement);
        QCOMPARE(statement->type(), 0);
        QCOMPARE(statement->title(), QStringLiteral("用户协议"));
    }

    void aRegisteredNumberGetsNoCodeAndNoCountdown()
    {
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        CountdownButton *button = screen->verificationCodeButton();
        const QString title = button->text();
        type(screen, "userNameTextField", StandinServer::demoPhone());
        click(screen, "codeButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), QStringLiteral("该号码已注册"));
        QVERIFY(!button->isCounting());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->width(), 80);
        QCOMPARE(button->text(), title);
        QVERIFY(m_server->lastSmsCode(StandinServer::demoPhone()).isEmpty());
    }

    void theCodeButtonsCountDownAndEndAsEachScreenSays()
    {
        SignInStack stack;
        // Registration: the SMS request and the countdown only after the number check.
        RegisterViewController *screen = openRegistration(stack);
        CountdownButton *button = screen->verificationCodeButton();
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        QCOMPARE(button->width(), 80);
        type(screen, "userNameTextField", m_server->freshPhone());
        click(screen, "codeButton");
        QVERIFY(!button->isCounting()); // waits for the number check
        QTRY_VERIFY_WITH_TIMEOUT(button->isCounting(), 15000);
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->width(), 110);
        QVERIFY(button->text().endsWith(QStringLiteral("秒后重新获取")));
        QTRY_VERIFY_WITH_TIMEOUT(!button->isCounting(), 15000);
        QCOMPARE(button->text(), QStringLiteral("获取验证码"));
        QCOMPARE(button->width(), 80);
        QVERIFY(button->isEnabled());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        stack.nav->popViewController(false);

        // Reset: the countdown too only once the service has sent the code.
        ResetPasswordViewController *reset = openReset(stack);
        button = reset->verificationCodeButton();
        const QString registered = registeredPhone();
        QVERIFY(!registered.isEmpty());
        type(reset, "userNameTextField", registered);
        click(reset, "codeButton");
        QVERIFY(!button->isCounting()); // waits for the number check and the SMS service
        QVERIFY(!button->isEnabled());  // and takes no second tap meanwhile
        QTRY_VERIFY_WITH_TIMEOUT(button->isCounting(), 15000);
        QCOMPARE(button->width(), 110);
        QVERIFY(!button->isEnabled());
        // Each tick titles the button with the whole seconds left.
        const QRegularExpression counting(QStringLiteral("^([0-9]+)秒后重新获取$"));
        QTRY_VERIFY_WITH_TIMEOUT(button->text() != QStringLiteral("30秒后重新获取"), 5000);
        const QRegularExpressionMatch left = counting.match(button->text());
        if (button->isCounting()) {
            QVERIFY2(left.hasMatch(), qPrintable(button->text()));
            QVERIFY(left.captured(1).toInt() >= 1 && left.captured(1).toInt() < 30);
            QCOMPARE(left.captured(1).toInt(), button->secondsLeft());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!button->isCounting(), 15000);
        QCOMPARE(button->text(), QStringLiteral("重新获取"));
        QCOMPARE(button->width(), 75);
        QVERIFY(button->isEnabled());
    }

    // A code the service did not send starts no countdown: its text is shown and the
    // button is back as it was, to be tapped again.
    void aRefusedCodeRequestShowsWhyAndStartsNoCountdown_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("message");
        const QString hourly = QStringLiteral("该号码获取验证码的次数过多，请一小时后再试");
        const QString notMobile = QStringLiteral("手机号码格式不正确");
        const QString down = HttpClient::describe(HttpError::CannotConnect);
        for (const bool registration : {true, false}) {
            const char *screen = registration ? "registration" : "reset";
            QTest::addRow("%s: hourly limit", screen) << registration << "hourly" << hourly;
            // The reset asks the account server first, which knows no such number.
            QTest::addRow("%s: an e-mail address", screen)
                << registration << "email" << (registration ? notMobile : QStringLiteral("该号码未注册"));
            QTest::addRow("%s: service down", screen) << registration << "down" << down;
        }
    }

    void aRefusedCodeRequestShowsWhyAndStartsNoCountdown()
    {
        QFETCH(bool, registration);
        QFETCH(QString, refusal);
        QFETCH(QString, message);
        ScriptedHttpPeer sms;
        if (refusal == QStringLiteral("hourly")) {
            sms.setDefaultReply(ScriptedHttpPeer::Reply::json(
                QJsonDocument(QJsonObject {{"status", 472}, {"error", message}}).toJson(QJsonDocument::Compact)));
            SmsService::setServiceAddress(sms.baseUrl());
        } else if (refusal == QStringLiteral("down")) {
            sms.close();
            SmsService::setServiceAddress(sms.baseUrl());
        }
        SignInStack stack;
        ViewController *screen = registration ? static_cast<ViewController *>(openRegistration(stack))
                                              : static_cast<ViewController *>(openReset(stack));
        CountdownButton *button = child<CountdownButton>(screen, "codeButton");
        QVERIFY(button);
        const QString title = button->text();
        const int width = button->width();
        // A reset is for a number with an account.
        const QString phone = registration ? m_server->freshPhone() : registeredPhone();
        QVERIFY(!phone.isEmpty());
        type(screen, "userNameTextField", refusal == QStringLiteral("email") ? QStringLiteral("li@example.com") : phone);
        click(screen, "codeButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), message);
        QVERIFY(!button->isCounting());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), title);
        QCOMPARE(button->width(), width);
        if (refusal == QStringLiteral("hourly"))
            QCOMPARE(sms.requests().size(), 1);
    }

    void wrongAndExpiredCodesAreRefusedByTheService()
    {
        StandinServer server; // its clock is moved below
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        useServer(server);
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        const QString phone = m_server->freshPhone();
        const QString code = requestCode(screen, server, phone);
        QVERIFY(!code.isEmpty());
        tickAgreement(screen);
        type(screen, "passwordTextField", QStringLiteral("abc12345"));
        const QString wrong = code == QLatin1String("0000") ? QStringLiteral("1111") : QStringLiteral("0000");
        type(screen, "verificationCodeTextField", wrong);
        click(screen, "nextStepButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), QStringLiteral("验证码错误"));
        QVERIFY(!hasOverlay(screen));
        QCOMPARE(screen->verificationCodeTextField()->text(), wrong);
        QVERIFY(!UserInfoModel::findByPK(1));
        pressAlert();

        QVERIFY(server.advanceClock(11 * 60));
        type(screen, "verificationCodeTextField", code);
        click(screen, "nextStepButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), QStringLiteral("验证码已过期，请重新获取"));
        QVERIFY(!hasOverlay(screen));
        QVERIFY(!UserInfoModel::findByPK(1));
        pressAlert();

        // A new code works.
        QTRY_VERIFY_WITH_TIMEOUT(screen->verificationCodeButton()->isEnabled(), 15000);
        const QString second = requestCode(screen, server, phone, code);
        QVERIFY(!second.isEmpty());
        type(screen, "verificationCodeTextField", second);
        click(screen, "nextStepButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertTitle(), QStringLiteral("注册成功"));
        m_secrets << UserInfoModel::sharedInstance()->token;
    }

    void aRefusedAccountCreationLeavesNoOverlayAndStoresNothing()
    {
        // The SMS check passes on the stand-in; the account server refuses.
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"return_code":"Success","return_msg":"available"})"));
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"return_code":"Fail","return_msg":"服务器繁忙，请稍后再试"})"));
        ServerConfig::setAccountServer(peer.baseUrl());
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        const QString phone = m_server->freshPhone();
        const QString code = requestCode(screen, *m_server, phone);
        tickAgreement(screen);
        type(screen, "verificationCodeTextField", code);
        type(screen, "passwordTextField", QStringLiteral("abc12345"));
        click(screen, "nextStepButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), QStringLiteral("服务器繁忙，请稍后再试"));
        QVERIFY(!hasOverlay(screen));
        QVERIFY(!UserInfoModel::findByPK(1));
        QVERIFY(UserInfoModel::sharedInstance()->token.isNull());
        QCOMPARE(peer.requests().size(), 2);
        QCOMPARE(peer.requests().at(1).path, QStringLiteral("/index/UserReg"));
        QVERIFY(stack.isOpen());
    }

    void aFailedProfileFetchAfterRegistrationKeepsTheScreen()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"return_code":"Success","return_msg":"available"})"));
        peer.enqueue(ScriptedHttpPeer::Reply::json(
            R"({"return_code":"Success","return_info":{"token":"reg-tok","headimgurl":"","id":31}})"));
        peer.setDefaultReply(ScriptedHttpPeer::Reply::close()); // the profile fetch gets no answer
        m_secrets << QStringLiteral("reg-tok");
        ServerConfig::setAccountServer(peer.baseUrl());
        SignInStack stack;
        RegisterViewController *screen = openRegistration(stack);
        const QString code = requestCode(screen, *m_server, m_server->freshPhone());
        tickAgreement(screen);
        type(screen, "verificationCodeTextField", code);
        type(screen, "passwordTextField", QStringLiteral("abc12345"));
        click(screen, "nextStepButton");
        QVERIFY(waitForAlert());
        QVERIFY(UserInfoModel::findByPK(1));
        PostedNotifications posted;
        pressAlert();
        QTRY_VERIFY_WITH_TIMEOUT(!UserInfoModel::findByPK(1), 15000);
        QCOMPARE(peer.requests().at(2).path, QStringLiteral("/index/FindHomeItem"));
        QTest::qWait(50);
        QVERIFY(stack.isOpen());
        QCOMPARE(stack.top(), screen);
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(posted.names.isEmpty());
        QCOMPARE(UserInfoModel::sharedInstance()->token, QStringLiteral("reg-tok"));
    }

    void resetOfTheDemoPasswordThenSignInWithTheNewOne()
    {
        StandinServer server; // the demo password changes here
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        useServer(server);
        SignInStack stack;
        type(stack.login, "userNameTextField", QStringLiteral("keep this"));
        ResetPasswordViewController *reset = openReset(stack);
        QVERIFY(reset);
        QCOMPARE(reset->title(), QStringLiteral("找回密码"));
        const QString code = requestCode(reset, server, StandinServer::demoPhone());
        QVERIFY(!code.isEmpty());
        type(reset, "verificationCodeTextField", code);
        type(reset, "passwordTextField", QStringLiteral("changed456"));
        m_secrets << QStringLiteral("changed456");
        QLineEdit *last = reset->returnKeyHandler()->fields().last();
        last->setFocus();
        QTest::keyClick(last, Qt::Key_Return);
        QCOMPARE(ProgressHUD::HUDForView(reset)->labelText(), QStringLiteral("正在提交"));
        QVERIFY(waitForAlert());
        QCOMPARE(alertTitle(), QStringLiteral("修改密码成功"));
        QCOMPARE(alertMessage(), QStringLiteral("请使用您刚刚设置的密码进行登录"));
        QVERIFY(!hasOverlay(reset));
        QVERIFY(!UserInfoModel::findByPK(1)); // nothing stored
        pressAlert();
        QTRY_COMPARE(stack.top(), stack.login.data());
        QCOMPARE(stack.login->userNameTextField()->text(), QStringLiteral("keep this"));

        // The old password is refused, the new one signs in.
        type(stack.login, "userNameTextField", StandinServer::demoPhone());
        type(stack.login, "passwordTextField", StandinServer::demoPassword());
        click(stack.login, "loginButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), QStringLiteral("用户名或密码错误"));
        pressAlert();
        type(stack.login, "passwordTextField", QStringLiteral("changed456"));
        click(stack.login, "loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        QCOMPARE(UserInfoModel::findByPK(1)->realname, QStringLiteral("李明"));
        m_secrets << UserInfoModel::sharedInstance()->token;
    }

    // The reset checks the number before any code is sent, as the registration does
    // for its own case: an unknown number is told at once and gets no code.
    void aResetForAnUnknownNumberIsRefused()
    {
        SignInStack stack;
        ResetPasswordViewController *reset = openReset(stack);
        CountdownButton *button = reset->verificationCodeButton();
        const QString title = button->text();
        const QString phone = m_server->freshPhone();
        type(reset, "userNameTextField", phone);
        click(reset, "codeButton");
        QVERIFY(waitForAlert());
        QCOMPARE(alertMessage(), QStringLiteral("该号码未注册"));
        QVERIFY(!button->isCounting());
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), title);
        QVERIFY(m_server->lastSmsCode(phone).isEmpty());
        QCOMPARE(stack.top(), reset);
        QCOMPARE(reset->userNameTextField()->text(), phone);
    }
};

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"
