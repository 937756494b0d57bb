// The account/content client against the stand-in server: every operation with the
// parameters the screens give, and the replies the screens rely on.
#include "net/KXNetworkManager.h"
#include "platform/HttpClient.h"
#include "support/StandinServer.h"
#include "util/ServerConfig.h"

#include "KelvuraConfig.h"

#include <QImage>
#include <QJsonObject>
#include <QMutex>
#include <QTest>
#include <memory>

using namespace StandinCall;

namespace {

// Everything written to the log while the tests run, to make sure no secret is.
QMutex g_logMutex;
QStringList g_log;
QtMessageHandler g_previousHandler = nullptr;
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&g_logMutex);
        g_log << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

struct SignIn
{
    QString token;
    QString headimgurl;
    qint64 ID = 0;
};

QImage portrait()
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor("#76a9d1"));
    return image;
}

} // namespace

class TestAccountClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    QStringList m_secrets;

    // The stand-in's SMS verification that registration and reset need first.
    bool verifyBySms(const QString &phone)
    {
        auto post = [this](const QString &path, const QVariantMap &form) {
            auto o = std::make_shared<Outcome>();
            auto *client = new HttpClient;
            client->setAcceptableContentTypes({"application/json"});
            client->POST(
                QUrl(m_server->accountBase() + path), form,
                [o](const HttpResponse &r) {
                    o->done = true;
                    o->success = r.json.toObject().value("status").toInt() == 200;
                },
                [o](const HttpError &) { o->done = true; });
            return wait(o) && o->success;
        };
        const QString appKey = QString::fromUtf8(KELVURA_SMS_APP_KEY);
        if (!post("/sms/sendCode", {{"phone", phone}, {"zone", "86"}, {"appkey", appKey}}))
            return false;
        const QString code = m_server->lastSmsCode(phone);
        return !code.isEmpty()
               && post("/sms/verifyCode", {{"phone", phone}, {"zone", "86"}, {"code", code}, {"appkey", appKey}});
    }

    SignIn login(const QString &phone, const QString &password, OutcomePtr *outcome = nullptr)
    {
        auto o = std::make_shared<Outcome>();
        auto result = std::make_shared<SignIn>();
        KXUserLoginParam param;
        param.phone = phone;
        param.password = password;
        KXNetworkManager::loginWithParam(
            param,
            [o, result](const QString &token, const QString &head, qint64 id) {
                *result = SignIn {token, head, id};
                succeed(o);
            },
            failureOf(o));
        wait(o);
        if (outcome)
            *outcome = o;
        if (!result->token.isEmpty())
            m_secrets << result->token;
        return *result;
    }

    std::optional<KXGetUserInfoModel> profile(const QString &token, OutcomePtr *outcome)
    {
        auto o = std::make_shared<Outcome>();
        auto model = std::make_shared<std::optional<KXGetUserInfoModel>>();
        KXNetworkManager::getUserInfoWithParam(
            token,
            [o, model](const std::optional<KXGetUserInfoModel> &m) {
                *model = m;
                succeed(o);
            },
            failureOf(o));
        wait(o);
        *outcome = o;
        return *model;
    }

private Q_SLOTS:
    void initTestCase()
    {
        g_previousHandler = qInstallMessageHandler(recordMessage);
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        ServerConfig::setAccountServer(m_server->accountBase());
        ServerConfig::setDetectServer(m_server->detectBase());
        HttpClient::setCookieHosts(&ServerConfig::cookieHosts);
        m_secrets << ServerConfig::postKey() << StandinServer::demoPassword();
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previousHandler);
        // No token, password or request key reached a log line.
        QMutexLocker lock(&g_logMutex);
        for (const QString &line : std::as_const(g_log))
            for (const QString &secret : std::as_const(m_secrets))
                QVERIFY2(!line.contains(secret), qPrintable("secret in the log: " + line));
        m_server.reset();
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
    }

    void signInAndProfile()
    {
        OutcomePtr o;
        const SignIn s = login(StandinServer::demoPhone(), StandinServer::demoPassword(), &o);
        QVERIFY2(o->success, qPrintable(o->failure));
        QVERIFY(!s.token.isEmpty());
        QVERIFY(s.ID > 0);
        QVERIFY(!s.headimgurl.isNull());

        OutcomePtr p;
        const auto model = profile(s.token, &p);
        QVERIFY2(p->success, qPrintable(p->failure));
        QVERIFY(model.has_value());
        QVERIFY(model->memberID > 0);
        QVERIFY(!model->name.isEmpty());
        QVERIFY(model->sex == 1 || model->sex == 2);
        QVERIFY2(QDate::fromString(model->birthday, "yyyy-MM-dd").isValid(), qPrintable(model->birthday));
        QVERIFY(!model->create_time.isEmpty());
    }

    void signInFailures_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << StandinServer::demoPhone() << "wrong-password";
        QTest::newRow("unknown account") << "13912345678"
                                         << "kelvura123";
        QTest::newRow("empty password") << StandinServer::demoPhone() << "";
    }

    void signInFailures()
    {
        QFETCH(QString, phone);
        QFETCH(QString, password);
        OutcomePtr o;
        const SignIn s = login(phone, password, &o);
        QVERIFY(o->done);
        QVERIFY(!o->success);
        QVERIFY(s.token.isNull());
        QVERIFY(!o->failure.isEmpty() && o->failure != "<null>");
    }

    void phoneCheck()
    {
        auto taken = std::make_shared<Outcome>();
        KXNetworkManager::verifyPhoneNumber(
            StandinServer::demoPhone(), [taken] { succeed(taken); }, failureOf(taken));
        auto free = std::make_shared<Outcome>();
        KXNetworkManager::verifyPhoneNumber(
            "13900001111", [free] { succeed(free); }, failureOf(free));
        QVERIFY(wait(taken) && wait(free));
        QVERIFY(!taken->success);
        QCOMPARE(taken->failure, QStringLiteral("该号码已注册"));
        QVERIFY2(free->success, qPrintable(free->failure));
    }

    // A new account: registered after the SMS check, without a person record until
    // the profile is saved, then with one that the profile edits change.
    void registrationAndPersonRecord()
    {
        const QString phone = "13900002222";
        const QString password = "abc12345";
        m_secrets << password;
        KXUserLoginParam param;
        param.phone = phone;
        param.password = password;

        auto refused = std::make_shared<Outcome>();
        KXNetworkManager::registerWithParam(
            param, [refused](const QString &, const QString &, qint64) { succeed(refused); }, failureOf(refused));
        QVERIFY(wait(refused));
        QVERIFY(!refused->success); // no SMS code checked yet

        QVERIFY(verifyBySms(phone));
        auto reg = std::make_shared<Outcome>();
        auto signIn = std::make_shared<SignIn>();
        KXNetworkManager::registerWithParam(
            param,
            [reg, signIn](const QString &token, const QString &head, qint64 id) {
                *signIn = SignIn {token, head, id};
                succeed(reg);
            },
            failureOf(reg));
        QVERIFY(wait(reg));
        QVERIFY2(reg->success, qPrintable(reg->failure));
        QVERIFY(!signIn->token.isEmpty());
        QVERIFY(signIn->ID > 0);
        m_secrets << signIn->token;

        // No person record yet: success without a model.
        OutcomePtr p;
        auto model = profile(signIn->token, &p);
        QVERIFY2(p->success, qPrintable(p->failure));
        QVERIFY(!model.has_value());

        KXSetUserInfoModel person;
        person.token = signIn->token;
        person.name = QStringLiteral("测试者");
        person.sex = 2;
        person.birthday = "1991-03-04";
        auto insert = std::make_shared<Outcome>();
        KXNetworkManager::insertUserWithParam(
            person, [insert] { succeed(insert); }, failureOf(insert));
        QVERIFY(wait(insert));
        QVERIFY2(insert->success, qPrintable(insert->failure));

        model = profile(signIn->token, &p);
        QVERIFY(model.has_value());
        QVERIFY(model->memberID > 0);
        QCOMPARE(model->name, QStringLiteral("测试者"));
        QCOMPARE(model->sex, 2);
        QCOMPARE(model->birthday, QString("1991-03-04"));

        // An update of the existing record; a model without a name keeps the name.
        KXSetUserInfoModel update;
        update.token = signIn->token;
        update.sex = 1;
        update.birthday = "1992-05-06";
        auto set = std::make_shared<Outcome>();
        KXNetworkManager::setUserInfoWithParam(
            update, model->memberID, [set] { succeed(set); }, failureOf(set));
        QVERIFY(wait(set));
        QVERIFY2(set->success, qPrintable(set->failure));
        const auto updated = profile(signIn->token, &p);
        QVERIFY(updated.has_value());
        QCOMPARE(updated->memberID, model->memberID);
        QCOMPARE(updated->name, QStringLiteral("测试者"));
        QCOMPARE(updated->sex, 1);
        QCOMPARE(updated->birthday, QString("1992-05-06"));

        // The number is taken now.
        auto again = std::make_shared<Outcome>();
        KXNetworkManager::verifyPhoneNumber(
            phone, [again] { succeed(again); }, failureOf(again));
        QVERIFY(wait(again));
        QCOMPARE(again->failure, QStringLiteral("该号码已注册"));
    }

    void passwordReset()
    {
        const QString phone = "13900003333";
        const QString first = "first123";
        const QString second = "second456";
        m_secrets << first << second;
        QVERIFY(verifyBySms(phone));
        KXUserLoginParam param;
        param.phone = phone;
        param.password = first;
        auto reg = std::make_shared<Outcome>();
        KXNetworkManager::registerWithParam(
            param,
            [reg](const QString &t, const QString &, qint64) {
                Q_UNUSED(t);
                succeed(reg);
            },
            failureOf(reg));
        QVERIFY(wait(reg) && reg->success);

        QVERIFY(verifyBySms(phone));
        param.password = second;
        auto reset = std::make_shared<Outcome>();
        KXNetworkManager::resetPasswordWithParam(
            param, [reset] { succeed(reset); }, failureOf(reset));
        QVERIFY(wait(reset));
        QVERIFY2(reset->success, qPrintable(reset->failure));

        OutcomePtr o;
        login(phone, first, &o);
        QVERIFY(!o->success);
        const SignIn s = login(phone, second, &o);
        QVERIFY2(o->success, qPrintable(o->failure));
        QVERIFY(!s.token.isEmpty());
    }

    void signOutEndsTheToken()
    {
        const SignIn s = login(StandinServer::demoPhone(), StandinServer::demoPassword());
        QVERIFY(!s.token.isEmpty());
        auto out = std::make_shared<Outcome>();
        KXNetworkManager::logoutWithToken(
            s.token, [out] { succeed(out); }, failureOf(out));
        QVERIFY(wait(out));
        QVERIFY2(out->success, qPrintable(out->failure));
        OutcomePtr p;
        const auto model = profile(s.token, &p);
        QVERIFY(!p->success);
        QVERIFY(!model.has_value());
        QVERIFY(!p->failure.isEmpty());
    }

    // Avatar: the upload (no "PostKey") gives a stored file's address, which the
    // avatar setting keeps and the server serves.
    void avatarUploadAndSetting()
    {
        const SignIn s = login(StandinServer::demoPhone(), StandinServer::demoPassword());
        auto up = std::make_shared<Outcome>();
        auto path = std::make_shared<QString>();
        KXNetworkManager::uploadImage(
            portrait(),
            [up, path](const QString &p) {
                *path = p;
                succeed(up);
            },
            failureOf(up));
        QVERIFY(wait(up));
        QVERIFY2(up->success, qPrintable(up->failure));
        QVERIFY2(path->contains("/p/FacePic/"), qPrintable(*path));

        auto set = std::make_shared<Outcome>();
        auto avatar = std::make_shared<QString>();
        KXNetworkManager::setUserAvatarWithToken(
            s.token, *path,
            [set, avatar](const QString &a) {
                *avatar = a;
                succeed(set);
            },
            failureOf(set));
        QVERIFY(wait(set));
        QVERIFY2(set->success, qPrintable(set->failure));
        QCOMPARE(*avatar, *path);

        // The stored picture is served at that address.
        auto fetched = std::make_shared<Outcome>();
        auto bytes = std::make_shared<QByteArray>();
        auto *client = new HttpClient;
        client->setReplySerializer(HttpClient::ReplySerializer::Raw);
        client->GET(
            QUrl(*path), {},
            [fetched, bytes](const HttpResponse &r) {
                *bytes = r.body;
                succeed(fetched);
            },
            [fetched](const HttpError &e) {
                fetched->done = true;
                fetched->failure = e.description;
            });
        QVERIFY(wait(fetched));
        QVERIFY2(fetched->success, qPrintable(fetched->failure));
        QCOMPARE(QImage::fromData(*bytes).size(), QSize(64, 64));

        // The next sign-in hands over the new avatar.
        QCOMPARE(login(StandinServer::demoPhone(), StandinServer::demoPassword()).headimgurl, *path);
    }

    void explanationPages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::newRow("item 0 normal") << 0 << 1;
        QTest::newRow("item 3 mild") << 3 << 2;
        QTest::newRow("item 11 severe") << 11 << 3;
        QTest::newRow("unknown item") << 999 << 1;
    }

    void explanationPages()
    {
        QFETCH(int, type);
        QFETCH(int, state);
        auto o = std::make_shared<Outcome>();
        auto page = std::make_shared<QString>();
        KXNetworkManager::showDetectionInstruction(
            type, state,
            [o, page](const QString &html) {
                *page = html;
                succeed(o);
            },
            failureOf(o));
        QVERIFY(wait(o));
        QVERIFY2(o->success, qPrintable(o->failure));
        QVERIFY(!page->isNull());
        QVERIFY2(page->contains("<html", Qt::CaseInsensitive), qPrintable(page->left(200)));
    }

    void homeContent()
    {
        auto banner = std::make_shared<Outcome>();
        auto info = std::make_shared<KXBannerInfo>();
        KXNetworkManager::getBannerImageSuccess(
            [banner, info](const KXBannerInfo &b) {
                *info = b;
                succeed(banner);
            },
            failureOf(banner));
        auto news = std::make_shared<Outcome>();
        auto items = std::make_shared<QList<KXHomeNews>>();
        KXNetworkManager::getNewsForHomeSuccess(
            [news, items](const QList<KXHomeNews> &n) {
                *items = n;
                succeed(news);
            },
            failureOf(news));
        auto launch = std::make_shared<Outcome>();
        auto advert = std::make_shared<KXLaunchInfo>();
        KXNetworkManager::getLaunchImageSuccess(
            [launch, advert](const KXLaunchInfo &l) {
                *advert = l;
                succeed(launch);
            },
            failureOf(launch));
        QVERIFY(wait(banner) && wait(news) && wait(launch));
        QVERIFY2(banner->success, qPrintable(banner->failure));
        QVERIFY(!info->topBanner.isEmpty());
        for (const KXBannerImageModel &b : std::as_const(info->topBanner) + info->bottomBanner)
            QVERIFY2(b.url.startsWith("http://"), qPrintable(b.url));
        QVERIFY2(news->success, qPrintable(news->failure));
        QVERIFY(!items->isEmpty());
        QVERIFY(items->first().ID > 0);
        QVERIFY(!items->first().title.isEmpty());
        QVERIFY2(launch->success, qPrintable(launch->failure));
        QVERIFY(advert->time > 0);
    }

    // A deployment whose request key differs: every keyed request is refused with
    // the server's message, while the avatar upload, which carries no key, works.
    void requestKeyIsChecked()
    {
        StandinServer other({"--post-key", "00000000000000000000000000000000"});
        QVERIFY2(other.isRunning(), qPrintable(other.errorString()));
        ServerConfig::setAccountServer(other.accountBase());
        auto keyed = std::make_shared<Outcome>();
        KXNetworkManager::getBannerImageSuccess([keyed](const KXBannerInfo &) { succeed(keyed); }, failureOf(keyed));
        auto upload = std::make_shared<Outcome>();
        KXNetworkManager::uploadImage(
            portrait(), [upload](const QString &) { succeed(upload); }, failureOf(upload));
        const bool finished = wait(keyed) && wait(upload);
        ServerConfig::setAccountServer(m_server->accountBase());
        QVERIFY(finished);
        QVERIFY(!keyed->success);
        QVERIFY(!keyed->failure.isEmpty() && keyed->failure != "<null>");
        QVERIFY2(upload->success, qPrintable(upload->failure));
    }
};

QTEST_GUILESS_MAIN(TestAccountClient)
#include "tst_accountclient.moc"
