// The profile fetch after sign-in (and the home page's refresh) against the stand-in,
// without any widget: what it copies by each rule for absent values, what it stores
// and announces, and each kind of failure.
#include "flows/NewSignIn.h"
#include "flows/ProfileFetch.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "support/NobodyListens.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <optional>

// Declared so that QFETCH columns can hold these types; Outcome is also registered at run time in
// initTestCase.
Q_DECLARE_METATYPE(ProfileFetch::AbsentValues)
Q_DECLARE_METATYPE(ProfileFetch::Result::Outcome)

namespace {

// Returns nullopt if no answer arrives within 30 seconds or if the callback runs more than once;
// the wait of 20 ms after the first answer gives a second call time to appear.
std::optional<ProfileFetch::Result> fetch(ProfileFetch::AbsentValues rule)
{
    auto result = std::make_shared<std::optional<ProfileFetch::Result>>();
    int calls = 0;
    ProfileFetch::run(rule, [result, &calls](const ProfileFetch::Result &r) {
        ++calls;
        *result = r;
    });
    if (!ScriptedHttpPeer::waitUntil([result] { return result->has_value(); }, 30000))
        return std::nullopt;
    QTest::qWait(20); // a second answer would show here
    return calls == 1 ? *result : std::nullopt;
}

// A user in memory whose profile fields hold values of their own.
void fillProfileFields(UserInfoModel &user)
{
    // The values differ from the demo account's profile, so a test can tell a value that was kept
    // from one that was copied.
    user.memberID = 77;
    user.realname = QStringLiteral("旧名字");
    user.gender = 2;
    user.birthday = QStringLiteral("1970-01-01");
    user.registday = QStringLiteral("2000-01-01 00:00:00");
}

} // namespace

class TestProfileFetch : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    std::unique_ptr<TestHome> m_home;

    // Signs the demo account in as the sign-in screen does.
    bool signInDemo()
    {
        bool done = false;
        KXUserLoginParam param;
        param.phone = StandinServer::demoPhone();
        param.password = StandinServer::demoPassword();
        KXNetworkManager::loginWithParam(
            param,
            [&done, phone = param.phone](const QString &token, const QString &avatar, qint64 ID) {
                NewSignIn::store(phone, token, avatar, ID);
                done = true;
            },
            [](const QString &message) { qWarning() << "sign-in failed:" << message; });
        return ScriptedHttpPeer::waitUntil([&done] { return done; }, 30000);
    }

private slots:
    void initTestCase()
    {
        // Registered at run time as well as declared, so the Outcome type can also be used where
        // Qt needs it at run time.
        qRegisterMetaType<ProfileFetch::Result::Outcome>();
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }

    void init()
    {
        // Each test starts with a new home and a reset shared user, so no sign-in carries over
        // between tests.
        m_home = std::make_unique<TestHome>();
        UserInfoModel::resetSharedInstanceForTesting();
        // Set again before each test because failuresTellTheirKindAndChangeNothing redirects the
        // account server.
        ServerConfig::setAccountServer(m_server->accountBase());
    }

    void cleanup()
    {
        // The shared user is reset before the home is removed, leaving nothing that points into
        // the old home.
        UserInfoModel::resetSharedInstanceForTesting();
        m_home.reset();
        ServerConfig::setAccountServer(QString());
    }

    void signInThenProfileStoresAndAnnouncesTheUser()
    {
        QSignalSpy changed(storeEvents(), &StoreEvents::currentUserChanged);
        QVERIFY(signInDemo());
        // Sign-in announces the user once and stores id 1 with only the sign-in fields; the Keep
        // fetch announces again and fills in the profile.
        QCOMPARE(changed.size(), 1);
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QVERIFY(!user->token.isEmpty());
        QCOMPARE(user->ID, 1);
        QCOMPARE(user->telephone, StandinServer::demoPhone());
        auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->token, user->token);
        QCOMPARE(stored->memberID, 0); // the profile is not there yet

        const auto result = fetch(ProfileFetch::AbsentValues::Keep);
        QVERIFY(result);
        QCOMPARE(result->outcome, ProfileFetch::Result::Stored);
        QVERIFY(result->succeeded());
        QCOMPARE(changed.size(), 2);
        QCOMPARE(user->memberID, 1);
        QCOMPARE(user->realname, QStringLiteral("李明"));
        QCOMPARE(user->gender, 1);
        QCOMPARE(user->birthday, QStringLiteral("1988-05-12"));
        QVERIFY(!user->registday.isEmpty());
        stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->memberID, 1);
        QCOMPARE(stored->realname, QStringLiteral("李明"));
        QCOMPARE(stored->gender, 1);
        QCOMPARE(stored->birthday, QStringLiteral("1988-05-12"));
        QCOMPARE(stored->registday, user->registday);
        QCOMPARE(stored->token, user->token);
    }

    void copyRuleForAbsentValues_data()
    {
        // Keep is the rule used at sign-in, and Clear is the rule used by the home page's refresh.
        QTest::addColumn<ProfileFetch::AbsentValues>("rule");
        QTest::addColumn<bool>("kept");
        QTest::newRow("keep: sign-in") << ProfileFetch::AbsentValues::Keep << true;
        QTest::newRow("clear: home page") << ProfileFetch::AbsentValues::Clear << false;
    }

    void copyRuleForAbsentValues()
    {
        QFETCH(ProfileFetch::AbsentValues, rule);
        QFETCH(bool, kept);
        UserInfoModel user;
        fillProfileFields(user);
        KXGetUserInfoModel empty; // a reply without any of the five keys
        // With none of the five keys present, Keep leaves every field alone, while Clear sets the
        // numbers to 0 and the texts to null.
        ProfileFetch::copyProfile(empty, user, rule);
        QCOMPARE(user.memberID, kept ? 77 : 0);
        QCOMPARE(user.realname.isNull(), !kept);
        QCOMPARE(user.gender, kept ? 2 : 0);
        QCOMPARE(user.birthday.isNull(), !kept);
        QCOMPARE(user.registday.isNull(), !kept);

        // Values that are there are copied by both rules; an empty text is a value.
        KXGetUserInfoModel full;
        full.memberID = 5;
        // An empty but non-null name counts as present, so both rules copy it as an empty text and
        // not as null.
        full.name = QString(QLatin1String(""));
        full.sex = 1;
        full.birthday = QStringLiteral("1990-02-03");
        full.create_time = QStringLiteral("2016-01-01 08:00:00");
        fillProfileFields(user);
        ProfileFetch::copyProfile(full, user, rule);
        QCOMPARE(user.memberID, 5);
        QVERIFY(!user.realname.isNull() && user.realname.isEmpty());
        QCOMPARE(user.gender, 1);
        QCOMPARE(user.birthday, QStringLiteral("1990-02-03"));
        QCOMPARE(user.registday, QStringLiteral("2016-01-01 08:00:00"));
    }

    void anAccountWithoutPersonRecordCopiesAndSavesNothing()
    {
        const QString phone = m_server->freshPhone();
        const QString token = m_server->registerAccount(phone, QStringLiteral("secret123"));
        QVERIFY(!token.isEmpty());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        // Stores the fresh account as user id 1 with member id 2 from sign-in, then puts profile
        // values in memory only, so nothing the fetch could save is in the store yet.
        NewSignIn::store(phone, token, QString(), 2);
        fillProfileFields(*user); // in memory only
        QSignalSpy changed(storeEvents(), &StoreEvents::currentUserChanged);

        const auto result = fetch(ProfileFetch::AbsentValues::Keep);
        QVERIFY(result);
        // An account without a person record still counts as a success, but nothing is copied or
        // announced and the store is left as sign-in wrote it.
        QCOMPARE(result->outcome, ProfileFetch::Result::NoProfile);
        QVERIFY(result->succeeded());
        QVERIFY(!result->profile);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(user->realname, QStringLiteral("旧名字"));
        QCOMPARE(user->memberID, 77);
        auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QVERIFY(stored->realname.isNull()); // nothing was saved at this step
        QCOMPARE(stored->token, token);
    }

    void failuresTellTheirKindAndChangeNothing_data()
    {
        // Each row says how the account server is reached: the real server with a broken token, an
        // address where nobody listens, or a scripted peer with the given body.
        QTest::addColumn<QString>("server"); // "standin", "closed" or "scripted"
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<ProfileFetch::Result::Outcome>("outcome");
        QTest::addColumn<QString>("text");
        QTest::newRow("token no longer valid") << "standin" << QByteArray() << ProfileFetch::Result::SessionEnded
                                               << QStringLiteral("登录已失效，请重新登录");
        QTest::newRow("server refuses with its message")
            << "scripted" << QByteArray(R"({"return_code":"Fail","return_msg":"服务器繁忙"})")
            << ProfileFetch::Result::Refused << QStringLiteral("服务器繁忙");
        // The session text under a code other than the usual one still gives Refused, so
        // SessionEnded is not decided by the message text alone.
        QTest::newRow("session text under a garbled code")
            << "scripted" << QByteArray(R"({"return_code":"Fai1","return_msg":"登录已失效，请重新登录"})")
            << ProfileFetch::Result::Refused << QStringLiteral("登录已失效，请重新登录");
        QTest::newRow("server down") << "closed" << QByteArray() << ProfileFetch::Result::NoAnswer << QString();
        // A non-JSON body counts as NoAnswer, while valid JSON with no envelope, as in the next
        // row, counts as BadReply.
        QTest::newRow("not JSON") << "scripted" << QByteArray("<html>busy") << ProfileFetch::Result::NoAnswer
                                  << QString();
        QTest::newRow("JSON without envelope")
            << "scripted" << QByteArray("[1,2]") << ProfileFetch::Result::BadReply << QString();
        // The user already has person record 77 (its id goes out with each detection).
        QTest::newRow("profile naming another person record")
            << "scripted"
            << QByteArray(R"({"return_code":"Success","return_info":{"id":999,"name":"别人","sex":2,"age":"1960-01-01"}})")
            << ProfileFetch::Result::BadReply << QString();
        QTest::newRow("profile naming no person record")
            << "scripted" << QByteArray(R"({"return_code":"Success","return_info":{"name":"别人","sex":2}})")
            << ProfileFetch::Result::BadReply << QString();
        QTest::newRow("profile that is no object")
            << "scripted" << QByteArray(R"({"return_code":"Success","return_info":"李明"})")
            << ProfileFetch::Result::BadReply << QString();
    }

    void failuresTellTheirKindAndChangeNothing()
    {
        QFETCH(QString, server);
        QFETCH(QByteArray, reply);
        QFETCH(ProfileFetch::Result::Outcome, outcome);
        QFETCH(QString, text);
        QVERIFY(signInDemo());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        fillProfileFields(*user);
        // The filled fields are saved so the check on the stored user can show the failed fetch
        // overwrote nothing.
        QVERIFY(user->saveOrUpdate());
        const QString token = user->token;

        ScriptedHttpPeer peer;
        // Both are created for every row, but only the one the row names is used.
        const NobodyListens nobody;
        if (server == QLatin1String("standin")) {
            user->token = QStringLiteral("not-a-token");
        } else if (server == QLatin1String("closed")) {
            ServerConfig::setAccountServer(nobody.baseUrl());
        } else {
            // Bodies starting with a brace or bracket go out through json(); anything else is sent
            // as a 200 reply labelled as JSON, so the not-JSON row tests the body and not the
            // header.
            const bool json = reply.startsWith('{') || reply.startsWith('[');
            peer.enqueue(json ? ScriptedHttpPeer::Reply::json(reply)
                              : ScriptedHttpPeer::Reply::make(200, "application/json", reply));
            ServerConfig::setAccountServer(peer.baseUrl());
        }
        const UserInfoModel before = *user;
        QSignalSpy changed(storeEvents(), &StoreEvents::currentUserChanged);

        const auto result = fetch(ProfileFetch::AbsentValues::Clear);
        QVERIFY(result);
        QCOMPARE(result->outcome, outcome);
        QVERIFY(!result->succeeded());
        // A null text means the message is not compared, except that NoAnswer must still carry
        // some description.
        if (!text.isNull())
            QCOMPARE(result->failureText, text);
        else if (outcome == ProfileFetch::Result::NoAnswer)
            QVERIFY(!result->failureText.isEmpty()); // the transport's description
        QCOMPARE(changed.size(), 0);
        QCOMPARE(user->realname, before.realname);
        QCOMPARE(user->memberID, before.memberID);
        QCOMPARE(user->token, before.token);
        auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->realname, QStringLiteral("旧名字"));
        QCOMPARE(stored->token, token);
    }

    // The person record the user already has is the account's own: the same id in
    // the reply is copied as any profile is; another account's sign-in starts without
    // it, so that its detections never carry the former account's person id.
    void thePersonRecordIdStaysTheAccountsOwn()
    {
        QVERIFY(signInDemo());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QCOMPARE(fetch(ProfileFetch::AbsentValues::Keep)->outcome, ProfileFetch::Result::Stored);
        QCOMPARE(user->memberID, 1);
        user->realname = QStringLiteral("旧名字");
        QCOMPARE(fetch(ProfileFetch::AbsentValues::Clear)->outcome, ProfileFetch::Result::Stored);
        QCOMPARE(user->realname, QStringLiteral("李明"));
        QCOMPARE(user->memberID, 1);

        const QString phone = m_server->freshPhone();
        const QString token = m_server->registerAccount(phone, QStringLiteral("secret123"));
        QVERIFY(!token.isEmpty());
        // The same call as at any sign-in; the reset member id shows that it does not inherit the
        // demo account's person record.
        NewSignIn::store(phone, token, QString(), 2);
        QCOMPARE(user->memberID, 0);
        QCOMPARE(UserInfoModel::findByPK(1)->memberID, 0);
        QCOMPARE(fetch(ProfileFetch::AbsentValues::Keep)->outcome, ProfileFetch::Result::NoProfile);
        QCOMPARE(user->memberID, 0);
    }

    void anAnswerForAUserNoLongerCurrentIsNotApplied()
    {
        QVERIFY(signInDemo());
        UserInfoModel *user = UserInfoModel::sharedInstance();
        auto result = std::make_shared<std::optional<ProfileFetch::Result>>();
        ProfileFetch::run(ProfileFetch::AbsentValues::Keep, [result](const ProfileFetch::Result &r) { *result = r; });
        // Signing out between the request and its answer makes the fetch report UserChanged, and
        // neither the reset user in memory nor the stored row takes the profile.
        UserInfoModel::reset(); // a sign-out while the request runs
        QVERIFY(ScriptedHttpPeer::waitUntil([result] { return result->has_value(); }, 30000));
        QCOMPARE((*result)->outcome, ProfileFetch::Result::UserChanged);
        QVERIFY(!(*result)->succeeded());
        QVERIFY(user->realname.isNull());
        QCOMPARE(user->memberID, 0);
        auto stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QVERIFY(stored->realname.isNull());
    }
};

QTEST_GUILESS_MAIN(TestProfileFetch)
#include "tst_profilefetch.moc"
