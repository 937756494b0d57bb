// The sign-in screen, offscreen against the stand-in: typed, clicked and read as a
// user would, with the stored user, the profile fields and the notifications checked.
#include "account/AccountScreens.h"
#include "account/LoginViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetPasswordViewController.h"
#include "app/AppScenes.h"
#include "model/UserInfoModel.h"
#include "platform/BundleImage.h"
#include "platform/HttpClient.h"
#include "platform/ShareService.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationBar.h"
#include "support/NobodyListens.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace AccountScreens;

namespace {
// Builds the body of a successful sign-in answer for a ScriptedHttpPeer, so a test chooses the
// token and the account id itself. The anEmailName test shows where the fields land: with id 42
// here, the signed-in user's ID becomes 42. The %1 and %2 placeholders are filled in order, so the
// token is inserted as a JSON string and the id as a bare number.
QByteArray signInReply(const QString &token, qint64 id)
{
    return QStringLiteral(R"({"return_code":"Success","return_msg":"登录成功","return_info":)"
                          R"({"token":"%1","headimgurl":"/p/FacePic/a.jpg","id":%2}})")
        .arg(token)
        .arg(id)
        .toUtf8();
}
// Body of a successful profile answer. Its id, 9 here, ends up as the user's memberID, while the
// sign-in answer's id becomes ID. Its name, sex, age and create_time fill realname, gender,
// birthday and registday, as the anEmailName test checks field by field.
const QByteArray kProfileReply = R"({"return_code":"Success","return_info":{"id":9,"name":"王芳","sex":2,)"
                                 R"("age":"1991-03-04","create_time":"2016-05-06 07:08:09"}})";
} // namespace

// Each test builds a SignInStack and drives it through its widgets by object name, much as a user
// would. Every password, token and social credential a test handles is added to m_secrets, and the
// last step of the run checks that none of them was ever written to LogRecord.
class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    // Replaced by a fresh TestHome before each test and dropped after it, so stored users never
    // carry over from one test to the next.
    std::unique_ptr<TestHome> m_home;
    // Only grows during the run and is read once, in cleanupTestCase. A test that handles a new
    // secret must add it here, or that secret is left out of the leak check.
    QStringList m_secrets;

    // Fills both fields and clicks the button, so the input checks and the request run exactly as
    // they do for a click. Nothing here waits, so callers wait for an alert or for the stack to
    // close.
    void signIn(LoginViewController *login, const QString &name, const QString &password)
    {
        type(login, "userNameTextField", name);
        type(login, "passwordTextField", password);
        click(login, "loginButton");
    }

    // The token the server issued is not known in advance, so it is read from the shared user
    // after a successful sign-in and added to the leak check.
    void rememberToken() { m_secrets << UserInfoModel::sharedInstance()->token; }

private slots:
    // LogRecord is started first, so every later line, including those written while the scenes
    // are registered, counts for the leak check. QVERIFY2 stops the whole run with the server's
    // error text if the StandinServer did not start.
    void initTestCase()
    {
        LogRecord::start();
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        m_secrets << StandinServer::demoPassword();
    }

    // Each test starts with an empty home and a fresh shared user, with the account server set to
    // m_server and no social-login source. Tests that point the account server elsewhere rely on
    // this to get m_server back for the next test.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        UserInfoModel::resetSharedInstanceForTesting();
        ServerConfig::setAccountServer(m_server->accountBase());
        ShareService::setUserInfoSourceForTesting({});
    }

    // Undoes init: clears the social source and the shared user before the home is dropped, then
    // clears the account server.
    void cleanup()
    {
        ShareService::setUserInfoSourceForTesting({});
        UserInfoModel::resetSharedInstanceForTesting();
        m_home.reset();
        ServerConfig::setAccountServer(QString());
    }

    // LogRecord::leaked returns those of the given strings that appear in the log, so an empty
    // list means none did.
    void cleanupTestCase()
    {
        // No password, token or social credential reached the log on any road.
        QCOMPARE(LogRecord::leaked(m_secrets), QStringList());
    }

    void demoSignInStoresTheUserClosesTheStackAndAnnouncesIt()
    {
        // The title and the transparent navigation bar are checked before any input, on the screen
        // as it first opens.
        SignInStack stack;
        QVERIFY(stack.login);
        QCOMPARE(stack.login->title(), QStringLiteral("登录"));
        QVERIFY(stack.nav->navigationBar()->isTransparent());
        // Created before the click, so it records only the notifications that the sign-in posts.
        PostedNotifications posted;
        signIn(stack.login, StandinServer::demoPhone(), StandinServer::demoPassword());
        // Checked right after the click, while the request is still running: the overlay and its
        // progress label must already be showing.
        QVERIFY(hasOverlay(stack.login));
        QCOMPARE(ProgressHUD::HUDForView(stack.login)->labelText(), QStringLiteral("正在登录..."));
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        QCOMPARE(posted.names, PostedNotifications::signInOrder());
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        // The expected values are those of StandinServer's demo account.
        UserInfoModel *user = UserInfoModel::sharedInstance();
        rememberToken();
        QVERIFY(!user->token.isEmpty());
        QCOMPARE(user->telephone, StandinServer::demoPhone());
        QCOMPARE(user->ID, 1);
        QCOMPARE(user->memberID, 1);
        QCOMPARE(user->realname, QStringLiteral("李明"));
        QCOMPARE(user->gender, 1);
        QCOMPARE(user->birthday, QStringLiteral("1988-05-12"));
        QVERIFY(!user->registday.isEmpty());
        // The stored copy is always looked up under key 1, whatever the account id; in the
        // failed-profile test the account id is 7 and the row is still read as findByPK(1).
        const auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->token, user->token);
        QCOMPARE(stored->realname, QStringLiteral("李明"));
        QCOMPARE(stored->memberID, 1);
        QCOMPARE(stored->telephone, StandinServer::demoPhone());
    }

    // The rows give the rules the screen applies before anything is sent. The name passes as 11
    // digits beginning with 1, or as an e-mail address; 10 digits, a leading 2 and an empty name
    // fail. The password must be 6 to 20 characters without symbols, so lengths 5 and 21, an
    // underscore and an empty password fail. When both are bad, only the name message appears, so
    // the name is checked first.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        const QString badName = QStringLiteral("用户名格式不正确");
        const QString badPassword = QStringLiteral("密码必须是6-20位，不支持特殊符号");
        QTest::newRow("11 digits from 1 pass the name check") << "13912345678"
                                                              << "12345" << badPassword;
        QTest::newRow("11 digits from 2") << "23912345678"
                                          << "secret123" << badName;
        QTest::newRow("10 digits from 1") << "1391234567"
                                          << "secret123" << badName;
        QTest::newRow("empty name") << ""
                                    << "secret123" << badName;
        QTest::newRow("both bad: only the name") << "abc"
                                                 << "x" << badName;
        QTest::newRow("e-mail passes the name check") << "li@example.com"
                                                      << "" << badPassword;
        QTest::newRow("password of 5") << "13912345678"
                                       << "abc12" << badPassword;
        QTest::newRow("password of 21") << "13912345678" << QString(21, QLatin1Char('a')) << badPassword;
        QTest::newRow("password with underscore") << "13912345678"
                                                  << "abc_123" << badPassword;
    }

    void inputChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        ScriptedHttpPeer peer; // nothing may be sent
        // The peer only records what reaches it, so any request the checks let through would show
        // up in peer.requests().
        ServerConfig::setAccountServer(peer.baseUrl());
        SignInStack stack;
        signIn(stack.login, name, password);
        // Exactly one alert is allowed: a bad name must not also raise the password alert.
        QCOMPARE(AlertView::visibleAlerts().size(), 1);
        QCOMPARE(alertTitle(), QStringLiteral("错误"));
        QCOMPARE(alertMessage(), message);
        QVERIFY(!hasOverlay(stack.login));
        // Gives a request that was wrongly started time to arrive at the peer before the empty
        // request list is checked.
        QTest::qWait(50);
        QVERIFY(peer.requests().isEmpty());
        pressAlert();
        QVERIFY(stack.isOpen());
    }

    // The first name, "2391234567", begins with 2 and has 10 digits, so it fails the name check.
    // Return in the password field must raise the same alert as the button would.
    void theReturnKeyWalksTheFieldsAndSignsInLikeTheButton()
    {
        SignInStack stack;
        auto *name = child<QLineEdit>(stack.login, "userNameTextField");
        auto *password = child<QLineEdit>(stack.login, "passwordTextField");
        stack.window->activateWindow();
        // Focus changes and key events are only checked once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(stack.window.get(), TestWaits::kMinimumTryMs));
        name->setFocus();
        QTest::keyClicks(name, "2391234567");
        // Return in the name field only moves focus to the password field; it does not sign in.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(password->hasFocus());
        QTest::keyClicks(password, StandinServer::demoPassword());
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(!password->hasFocus());
        QCOMPARE(alertMessage(), QStringLiteral("用户名格式不正确")); // the same checks as the button
        pressAlert();
        QTRY_VERIFY(password->hasFocus()); // back in the field the alert came from

        // A server that does not answer in time: after "请求超时。" the focus is back
        // in the field, ready for another Return.
        {
            ScriptedHttpPeer silent;
            // The peer never answers, so the request can only end by timing out.
            silent.setDefaultReply(ScriptedHttpPeer::Reply::neverAnswer());
            ServerConfig::setAccountServer(silent.baseUrl());
            // A 300 ms timeout lets the "请求超时。" alert appear quickly.
            HttpClient::setDefaultTimeout(300);
            // The guard restores the timeout and m_server as the block ends, also when a QVERIFY
            // or QCOMPARE inside the block returns early from the test.
            const auto restore = qScopeGuard([this] {
                HttpClient::setDefaultTimeout(0);
                ServerConfig::setAccountServer(m_server->accountBase());
            });
            // A valid name lets this Return get past the checks, so a request is actually sent to
            // the silent peer.
            name->setText(StandinServer::demoPhone());
            QTest::keyClick(password, Qt::Key_Return);
            QVERIFY(!password->hasFocus());
            QVERIFY(waitForAlert());
            QCOMPARE(alertMessage(), QStringLiteral("请求超时。"));
            pressAlert();
            QTRY_VERIFY(password->hasFocus());
        }

        // Created after the timeout block, so it records only the notifications of the final,
        // successful sign-in.
        PostedNotifications posted;
        name->setText(StandinServer::demoPhone());
        password->setFocus();
        QTest::keyClick(password, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        QCOMPARE(posted.names, PostedNotifications::signInOrder());
        rememberToken();
    }

    void refusalsAndFailuresKeepTheScreenAndTheStoredUser_data()
    {
        // "standin" keeps m_server from init, "down" uses an address where nothing listens, and
        // "garbage" gets a JSON array where an envelope object is expected.
        QTest::addColumn<QString>("server"); // "standin", "down" or "garbage"
        QTest::addColumn<QString>("name");
        // QString() in a row is null, not just empty, so message.isNull() tells apart the rows
        // whose text is not fixed.
        QTest::addColumn<QString>("message"); // null: any non-empty text
        QTest::newRow("wrong password") << "standin" << StandinServer::demoPhone()
                                        << QStringLiteral("用户名或密码错误");
        QTest::newRow("unknown number") << "standin" << QStringLiteral("13312345678")
                                        << QStringLiteral("用户名或密码错误");
        QTest::newRow("stand-in down") << "down" << StandinServer::demoPhone() << QString();
        QTest::newRow("garbage") << "garbage" << StandinServer::demoPhone() << QString();
    }

    void refusalsAndFailuresKeepTheScreenAndTheStoredUser()
    {
        QFETCH(QString, server);
        QFETCH(QString, name);
        QFETCH(QString, message);
        // A user stored before must stay as it is.
        UserInfoModel *user = UserInfoModel::sharedInstance();
        // The stored telephone is also what the sign-in screen puts into the name field when it
        // opens, as checked just below.
        user->telephone = QStringLiteral("13811112222");
        user->token = QStringLiteral("earlier-token");
        user->saveOrUpdate();

        // Both are built for every row, but only the matching row points the account server at one
        // of them.
        ScriptedHttpPeer peer;
        const NobodyListens nobody;
        if (server == QLatin1String("down")) {
            ServerConfig::setAccountServer(nobody.baseUrl());
        } else if (server == QLatin1String("garbage")) {
            peer.enqueue(ScriptedHttpPeer::Reply::json("[\"not an envelope\"]"));
            ServerConfig::setAccountServer(peer.baseUrl());
        }
        SignInStack stack;
        QCOMPARE(stack.login->userNameTextField()->text(), QStringLiteral("13811112222"));
        signIn(stack.login, name, QStringLiteral("wrongpass1"));
        QVERIFY(waitForAlert());
        if (message.isNull())
            QVERIFY(!alertMessage().isEmpty());
        else
            QCOMPARE(alertMessage(), message);
        QVERIFY(!hasOverlay(stack.login));
        QVERIFY(stack.isOpen());
        // A refused or failed sign-in leaves both fields as typed, so the user can correct them
        // and try again.
        QCOMPARE(stack.login->userNameTextField()->text(), name);
        QCOMPARE(stack.login->passwordTextField()->text(), QStringLiteral("wrongpass1"));
        // Neither the stored row nor the in-memory user may take anything from the failed attempt.
        const auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->token, QStringLiteral("earlier-token"));
        QCOMPARE(user->token, QStringLiteral("earlier-token"));
        pressAlert();

        // A new try works.
        ServerConfig::setAccountServer(m_server->accountBase());
        // The same stack is used again, now against m_server, so a refusal leaves the screen able
        // to sign in.
        signIn(stack.login, StandinServer::demoPhone(), StandinServer::demoPassword());
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        // A successful sign-in replaces the earlier stored user in row 1.
        QCOMPARE(UserInfoModel::findByPK(1)->telephone, StandinServer::demoPhone());
        rememberToken();
    }

    // The two queued replies are served in order: the sign-in answer, then the profile answer.
    void anEmailNameIsSentAsThePhoneAndKeptAsTheTelephone()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setAccountServer(peer.baseUrl());
        peer.enqueue(ScriptedHttpPeer::Reply::json(signInReply(QStringLiteral("tok-mail-1"), 42)));
        peer.enqueue(ScriptedHttpPeer::Reply::json(kProfileReply));
        // The test's own token and password join the leak check.
        m_secrets << QStringLiteral("tok-mail-1") << QStringLiteral("mailpass1");
        {
            // The stack sits in its own scope, so it is destroyed before the requests and the user
            // are checked.
            SignInStack stack;
            signIn(stack.login, QStringLiteral("wang.fang@example.com"), QStringLiteral("mailpass1"));
            QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        }
        QCOMPARE(peer.requests().size(), 2);
        // The first request is the sign-in: the name goes in the "phone" field even though it is
        // an e-mail address.
        const QVariantMap form = peer.requests().at(0).formItems();
        QCOMPARE(peer.requests().at(0).path, QStringLiteral("/index/UserLogin"));
        QCOMPARE(form.value("phone").toString(), QStringLiteral("wang.fang@example.com"));
        QCOMPARE(form.value("password").toString(), QStringLiteral("mailpass1"));
        // The profile request carries the token from the first reply, so the two requests are
        // chained.
        QCOMPARE(peer.requests().at(1).formItems().value("token").toString(), QStringLiteral("tok-mail-1"));
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QCOMPARE(user->telephone, QStringLiteral("wang.fang@example.com"));
        QCOMPARE(user->ID, 42);
        QCOMPARE(user->memberID, 9);
        QCOMPARE(user->realname, QStringLiteral("王芳"));
        QCOMPARE(user->gender, 2);
        QCOMPARE(user->birthday, QStringLiteral("1991-03-04"));
        QCOMPARE(user->registday, QStringLiteral("2016-05-06 07:08:09"));

        // The next sign-in screen, also in a new run, starts with that name.
        UserInfoModel::resetSharedInstanceForTesting();
        // The shared user was reset just above, so the prefilled name must come from what was
        // stored, not from memory.
        SignInStack next;
        QCOMPARE(next.login->userNameTextField()->text(), QStringLiteral("wang.fang@example.com"));
    }

    void anAccountWithoutProfileStillClosesAndKeepsTheInMemoryFields()
    {
        // A freshly registered account has no profile yet, so the profile step finds nothing to
        // copy.
        const QString phone = m_server->freshPhone();
        QVERIFY(!m_server->registerAccount(phone, QStringLiteral("fresh1234")).isEmpty());
        m_secrets << QStringLiteral("fresh1234");
        UserInfoModel *user = UserInfoModel::sharedInstance();
        // Set before signing in: with no profile to replace them, these in-memory values survive
        // and are saved with the new token and phone.
        user->realname = QStringLiteral("留在内存");
        user->gender = 2;
        user->memberID = 5;
        SignInStack stack;
        PostedNotifications posted;
        signIn(stack.login, phone, QStringLiteral("fresh1234"));
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        QCOMPARE(posted.names, PostedNotifications::signInOrder());
        rememberToken();
        QCOMPARE(user->realname, QStringLiteral("留在内存"));
        QCOMPARE(user->memberID, 5);
        const auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        // Saved with the fields the sign-in set.
        QCOMPARE(stored->realname, QStringLiteral("留在内存"));
        QCOMPARE(stored->gender, 2);
        QCOMPARE(stored->telephone, phone);
        QCOMPARE(stored->token, user->token);
    }

    // The sign-in answer succeeds with tok-a but the profile answer fails. The shown result is a
    // still-open screen with no alert and no notification, with the stored row removed while
    // memory keeps tok-a. A second click must then send both requests again.
    void aFailedProfileFetchRemovesTheStoredRowAndASecondTryRepeatsTheRoad()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setAccountServer(peer.baseUrl());
        peer.enqueue(ScriptedHttpPeer::Reply::json(signInReply(QStringLiteral("tok-a"), 7)));
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"return_code":"Fail","return_msg":"登录已失效，请重新登录"})"));
        m_secrets << QStringLiteral("tok-a") << QStringLiteral("tok-b") << QStringLiteral("again123");
        SignInStack stack;
        PostedNotifications posted;
        signIn(stack.login, QStringLiteral("13912345678"), QStringLiteral("again123"));
        // Waits until both requests have arrived, then 50 ms more so that what follows the failed
        // profile answer has run before the checks.
        QTRY_COMPARE_WITH_TIMEOUT(peer.requests().size(), 2, 15000);
        QTest::qWait(50);
        QVERIFY(stack.isOpen());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(!hasOverlay(stack.login));
        QVERIFY(posted.names.isEmpty());
        QVERIFY(!UserInfoModel::findByPK(1));
        QCOMPARE(UserInfoModel::sharedInstance()->token, QStringLiteral("tok-a")); // still signed in in memory

        peer.enqueue(ScriptedHttpPeer::Reply::json(signInReply(QStringLiteral("tok-b"), 7)));
        peer.enqueue(ScriptedHttpPeer::Reply::json(kProfileReply));
        // The fields still hold what was typed, so a click alone repeats the sign-in; requests 3
        // and 4 are the new sign-in and profile.
        click(stack.login, "loginButton");
        QTRY_VERIFY_WITH_TIMEOUT(!stack.isOpen(), 15000);
        QCOMPARE(peer.requests().size(), 4);
        QCOMPARE(posted.names, PostedNotifications::signInOrder());
        const auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->token, QStringLiteral("tok-b"));
        QCOMPARE(stored->realname, QStringLiteral("王芳"));
    }

    void cancelClosesTheStackAndAPendingSignInStillCompletes()
    {
        {
            SignInStack stack;
            QAbstractButton *cancel = nullptr;
            // Several buttons may carry the cancel text, so the visible one is chosen.
            for (auto *b : stack.nav->navigationBar()->findChildren<QAbstractButton *>())
                if (b->text() == QStringLiteral("取消") && b->isVisible())
                    cancel = b;
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            QTRY_VERIFY(!stack.isOpen());
            QVERIFY(!UserInfoModel::findByPK(1));
        }
        // Cancelled while signing in: the sign-in is still kept and announced.
        SignInStack stack;
        PostedNotifications posted;
        signIn(stack.login, StandinServer::demoPhone(), StandinServer::demoPassword());
        // Called straight after the click while the request is still pending: the stack closes,
        // and the sign-in still completes, stores the user and posts its notifications.
        stack.login->cancleButtonTouched();
        QTRY_VERIFY(!stack.isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(posted.names, PostedNotifications::signInOrder(), 15000);
        QCOMPARE(UserInfoModel::findByPK(1)->realname, QStringLiteral("李明"));
        rememberToken();
    }

    void theEyeButtonShowsAndHidesThePassword()
    {
        SignInStack stack;
        auto *password = stack.login->passwordTextField();
        auto *eye = child<QAbstractButton>(stack.login, "showSecurityButton");
        QVERIFY(eye);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The icon is compared as a 22×22 image against the bundled "hide" and "display" icons,
        // since the icons themselves cannot be compared directly.
        const QImage hide = BundleImage::icon("hide").pixmap(22, 22).toImage();
        const QImage display = BundleImage::icon("display").pixmap(22, 22).toImage();
        QCOMPARE(eye->icon().pixmap(22, 22).toImage(), hide);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->icon().pixmap(22, 22).toImage(), display);
        // Focus is only required to return to the password field when the window is active.
        QVERIFY(password->hasFocus() || !stack.window->isActiveWindow());
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->icon().pixmap(22, 22).toImage(), hide);
    }

    // Tags 1 to 3 each ask their own platform number. Tags 0 and 4 ask the same number as tag 1
    // and also write a warning line to the log.
    void socialButtonsAskThePlatformOfTheirTag_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("warned");
        QTest::newRow("1 WeChat") << 1 << 997 << false;
        QTest::newRow("2 QQ") << 2 << 998 << false;
        QTest::newRow("3 Sina Weibo") << 3 << 1 << false;
        QTest::newRow("0 falls back to WeChat") << 0 << 997 << true;
        QTest::newRow("4 falls back to WeChat") << 4 << 997 << true;
    }

    // The social source is replaced by one that records which platform was asked and answers at
    // once with success and three credential strings. These strings join the leak check. Even
    // after that success the screen stays open, stores no user and sends nothing to the account
    // server.
    void socialButtonsAskThePlatformOfTheirTag()
    {
        QFETCH(int, tag);
        QFETCH(int, platform);
        QFETCH(bool, warned);
        ScriptedHttpPeer peer; // no server of ours is asked
        ServerConfig::setAccountServer(peer.baseUrl());
        QList<int> asked;
        ShareService::setUserInfoSourceForTesting([&asked](int type, const ShareService::UserInfoHandler &handler) {
            asked << type;
            ShareService::User user;
            user.uid = QStringLiteral("uid-secret-42");
            user.credential.token = QStringLiteral("social-token-secret");
            user.credential.secret = QStringLiteral("social-credential-secret");
            handler(ShareService::StateSuccess, user, {});
        });
        m_secrets << QStringLiteral("uid-secret-42") << QStringLiteral("social-token-secret")
                  << QStringLiteral("social-credential-secret");
        SignInStack stack;
        // Only log lines written after this point are searched, so lines from earlier tests cannot
        // match.
        const int before = LogRecord::lines().size();
        // For tags with no such button the lookup gives null; the click then goes through
        // thirdPartyLogin with a spare button carrying the tag property.
        QAbstractButton *button = child<QAbstractButton>(stack.login, QStringLiteral("thirdPartyButton%1").arg(tag));
        QPushButton stray;
        stray.setProperty("tag", tag);
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else
            stack.login->thirdPartyLogin(&stray);
        QTRY_COMPARE(asked, QList<int>({platform}));
        const QStringList lines = LogRecord::lines().mid(before);
        QCOMPARE(lines.contains(QStringLiteral("This should not be seen, please check code !")), warned);
        QVERIFY(stack.isOpen());
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(!UserInfoModel::findByPK(1));
        QVERIFY(peer.requests().isEmpty());
    }

    // init cleared the test source, so the real sharing service answers. The tests only require a
    // failure line in the log naming that the platform is unavailable, with no alert and the
    // screen still open.
    void theSharingServiceHasNoPlatformHereAndSaysSo()
    {
        SignInStack stack;
        const int before = LogRecord::lines().size();
        click(stack.login, "thirdPartyButton2");
        QTRY_VERIFY(LogRecord::lines().mid(before).join('\n').contains(QStringLiteral("Fail to getUserInfo (")));
        QVERIFY(LogRecord::lines().mid(before).join('\n').contains(QStringLiteral("not available on this device")));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(stack.isOpen());
    }

    void registrationAndResetArePushedOnTheSignInStack()
    {
        SignInStack stack;
        click(stack.login, "registerButton");
        QTRY_VERIFY(stack.pushed<RegisterViewController>());
        QVERIFY(stack.nav->navigationBar()->isTransparent());
        // Popped without animation so the sign-in screen is on top again before the reset button
        // is clicked.
        stack.nav->popViewController(false);
        click(stack.login, "resetButton");
        QTRY_VERIFY(stack.pushed<ResetPasswordViewController>());
    }
};

// Creates the application and runs each private slot, with init and cleanup around every test
// function.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
