// What each client operation puts on the wire (method, path, parameters), and the
// reply rules that depend on exact texts, checked against a scripted peer.
#include "net/KXNetworkManager.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "support/ScriptedHttpPeer.h"
#include "util/ServerConfig.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

namespace {
using Reply = ScriptedHttpPeer::Reply;
using Peer = ScriptedHttpPeer;

QImage smallImage()
{
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(QColor("#81c345"));
    return image;
}

ScannedResult sampleResult()
{
    ScannedResult r;
    r.user_id = 12;
    r.home_id = 34;
    r.score = 88;
    r.qualified = 0;
    r.product_id = 2;
    r.detect_age_month = 400;
    r.detect_date = "2024-07-21 08:30:00";
    r.qrcode = "A123456789012345";
    for (int i = 1; i <= 12; ++i) {
        DetailValue v;
        v.standard_id = 100 + i;
        v.value_r = i;
        v.value_g = 2 * i;
        v.value_b = 3 * i;
        r.detailValues.append(v);
    }
    return r;
}

// Runs one request and waits until the peer saw it and a callback ran.
struct Call
{
    int calls = 0;
    bool success = false;
    QString text;
};
using CallPtr = std::shared_ptr<Call>;

QWNetworkManager::Failure fails(const CallPtr &c)
{
    return [c](const QString &t) {
        c->calls++;
        c->text = t;
    };
}
void ok(const CallPtr &c, const QString &text = QString())
{
    c->calls++;
    c->success = true;
    c->text = text;
}
} // namespace

class TestRequestParams : public QObject
{
    Q_OBJECT

    std::unique_ptr<Peer> m_peer;
    QString m_key;

    void serve(const QByteArray &json) { m_peer->setDefaultReply(Reply::json(json)); }

private Q_SLOTS:
    void init()
    {
        m_peer = std::make_unique<Peer>();
        QVERIFY(m_peer->isListening());
        ServerConfig::setAccountServer(m_peer->baseUrl() + "/"); // a trailing "/" is dropped
        ServerConfig::setDetectServer(m_peer->baseUrl());
        m_key = ServerConfig::postKey();
        QCOMPARE(m_key.size(), 32);
        serve(R"({"return_code":"Success","return_info":{},"code":"10000","result":{}})");
    }
    void cleanup()
    {
        m_peer.reset();
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
    }

    // Every form POST of the account/content server, with "PostKey" added.
    void accountServerForms_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("form");
        QTest::newRow("login") << "login"
                               << "/index/UserLogin"
                               << QVariantMap {{"phone", "13800000000"}, {"password", "pa ss+&="}};
        QTest::newRow("login by e-mail") << "login mail"
                                         << "/index/UserLogin"
                                         << QVariantMap {{"phone", "a.b+c@example.com"}, {"password", "x"}};
        QTest::newRow("register") << "register"
                                  << "/index/UserReg" << QVariantMap {{"phone", "13900000000"}, {"password", "abc123"}};
        QTest::newRow("reset") << "reset"
                               << "/index/FindPass"
                               << QVariantMap {{"phone", "13900000000"}, {"new_password", "abc456"}};
        QTest::newRow("verify") << "verify"
                                << "/index/VeriPhoneExist" << QVariantMap {{"phone", "13900000000"}};
        QTest::newRow("logout") << "logout"
                                << "/index/OutLogin" << QVariantMap {{"token", "tok-1"}};
        QTest::newRow("profile") << "profile"
                                 << "/index/FindHomeItem" << QVariantMap {{"token", "tok-1"}};
        QTest::newRow("set person") << "set person"
                                    << "/index/InsertPerson"
                                    << QVariantMap {{"token", "tok-1"},
                                                    {"name", QStringLiteral("李四")},
                                                    {"sex", "2"},
                                                    {"age", "1990-02-03"},
                                                    {"id", "77"}};
        QTest::newRow("set person without name")
            << "set person no name"
            << "/index/InsertPerson" << QVariantMap {{"token", "tok-1"}, {"sex", "0"}, {"id", "77"}};
        QTest::newRow("insert person") << "insert person"
                                       << "/index/InsertPerson"
                                       << QVariantMap {
                                              {"token", "tok-1"}, {"name", "N"}, {"sex", "1"}, {"age", "2000-01-01"}};
        QTest::newRow("set avatar") << "set avatar"
                                    << "/index/EditUserAvatar"
                                    << QVariantMap {{"token", "tok-1"}, {"url", "http://h/p/FacePic/a.jpg"}};
        QTest::newRow("banner") << "banner"
                                << "/index/IndexV1" << QVariantMap {};
        QTest::newRow("home news") << "home news"
                                   << "/index/IndexNews" << QVariantMap {};
        QTest::newRow("launch") << "launch"
                                << "/index/LoadAdvert" << QVariantMap {};
        QTest::newRow("given PostKey is replaced") << "raw post"
                                                   << "/index/Anything" << QVariantMap {{"a", "1"}};
    }

    void accountServerForms()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QVariantMap, form);
        auto c = std::make_shared<Call>();
        auto done = [c] { ok(c); };
        KXUserLoginParam login;
        login.phone = "13800000000";
        login.password = "pa ss+&=";
        KXSetUserInfoModel person;
        person.token = "tok-1";
        person.name = QStringLiteral("李四");
        person.sex = 2;
        person.birthday = "1990-02-03";

        if (op == "login") {
            KXNetworkManager::loginWithParam(
                login, [c](const QString &, const QString &, qint64) { ok(c); }, fails(c));
        } else if (op == "login mail") {
            login.phone = "a.b+c@example.com";
            login.password = "x";
            KXNetworkManager::loginWithParam(
                login, [c](const QString &, const QString &, qint64) { ok(c); }, fails(c));
        } else if (op == "register") {
            login.phone = "13900000000";
            login.password = "abc123";
            KXNetworkManager::registerWithParam(
                login, [c](const QString &, const QString &, qint64) { ok(c); }, fails(c));
        } else if (op == "reset") {
            login.phone = "13900000000";
            login.password = "abc456";
            KXNetworkManager::resetPasswordWithParam(login, done, fails(c));
        } else if (op == "verify") {
            KXNetworkManager::verifyPhoneNumber("13900000000", done, fails(c));
        } else if (op == "logout") {
            KXNetworkManager::logoutWithToken("tok-1", done, fails(c));
        } else if (op == "profile") {
            KXNetworkManager::getUserInfoWithParam(
                "tok-1", [c](const std::optional<KXGetUserInfoModel> &) { ok(c); }, fails(c));
        } else if (op == "set person") {
            KXNetworkManager::setUserInfoWithParam(person, 77, done, fails(c));
        } else if (op == "set person no name") {
            KXSetUserInfoModel bare;
            bare.token = "tok-1";
            KXNetworkManager::setUserInfoWithParam(bare, 77, done, fails(c));
        } else if (op == "insert person") {
            person.name = "N";
            person.sex = 1;
            person.birthday = "2000-01-01";
            KXNetworkManager::insertUserWithParam(person, done, fails(c));
        } else if (op == "set avatar") {
            KXNetworkManager::setUserAvatarWithToken(
                "tok-1", "http://h/p/FacePic/a.jpg", [c](const QString &) { ok(c); }, fails(c));
        } else if (op == "banner") {
            KXNetworkManager::getBannerImageSuccess([c](const KXBannerInfo &) { ok(c); }, fails(c));
        } else if (op == "home news") {
            KXNetworkManager::getNewsForHomeSuccess([c](const QList<KXHomeNews> &) { ok(c); }, fails(c));
        } else if (op == "launch") {
            KXNetworkManager::getLaunchImageSuccess([c](const KXLaunchInfo &) { ok(c); }, fails(c));
        } else if (op == "raw post") {
            KXNetworkManager::postRequestWithUrlPattern(
                "/index/Anything", {{"a", "1"}, {"PostKey", "0000"}}, [c](const KXServerResponse &) { ok(c); },
                fails(c));
        }
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QVERIFY2(c->success, qPrintable(c->text));
        QCOMPARE(m_peer->requests().size(), 1);
        const auto req = m_peer->lastRequest();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, path);
        QVERIFY(req.rawQuery.isEmpty());
        QVERIFY(req.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        form.insert("PostKey", m_key);
        QCOMPARE(req.formItems(), form);
    }

    // Every GET of the customer/detection server: the parameters unchanged in the
    // query string, nothing added.
    void detectServerQueries_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariantMap>("query");
        const QVariantMap pair {{"sid", "Session"}, {"token", "tok-2"}};
        auto with = [pair](QVariantMap extra) {
            for (auto it = pair.begin(); it != pair.end(); ++it)
                extra.insert(it.key(), it.value());
            return extra;
        };
        QTest::newRow("edit field") << "edit"
                                    << "/customer/customerEdit"
                                    << with({{"key", "realname"}, {"val", QStringLiteral("王五 &+")}});
        QTest::newRow("edit number field") << "edit sex"
                                           << "/customer/customerEdit" << with({{"key", "sex"}, {"val", "2"}});
        QTest::newRow("medical records") << "medical"
                                         << "/customer/customerGetRecord" << pair;
        QTest::newRow("knowledge category 2, first refresh")
            << "news"
            << "/news/getNews" << QVariantMap {{"classid", "102"}, {"classid1", "2"}, {"id", "0"}, {"d", "0"}};
        QTest::newRow("hot news, load more")
            << "news more"
            << "/news/getNews" << QVariantMap {{"classid", "101"}, {"classid1", "0"}, {"id", "57"}, {"d", "1"}};
        QTest::newRow("history") << "history"
                                 << "/detect/getDetect" << with({{"user_id", "12"}});
        QTest::newRow("insert record through KX")
            << "record"
            << "/index/InsertRecord" << QVariantMap {{"code", "A123456789012345"}, {"token", "tok-2"}};
        QTest::newRow("logout") << "logout"
                                << "/index/logout" << pair;
        QTest::newRow("avatar address") << "avatar url"
                                        << "/customer/customerViewFace" << pair;
        QTest::newRow("customer view") << "view"
                                       << "/customer/customerView" << QVariantMap {{"sid", "tok-2"}};
        QTest::newRow("login") << "login"
                               << "/index/login" << QVariantMap {{"name", "n"}, {"pass", "p"}};
        QTest::newRow("reset") << "reset"
                               << "/customer/customerResetPassword"
                               << QVariantMap {{"telephone", "n"}, {"newpass", "p"}};
        QTest::newRow("register") << "register"
                                  << "/customer/customerCreate"
                                  << QVariantMap {{"telephone", "13900000000"}, {"password", "abc123"}};
        QTest::newRow("article") << "article"
                                 << "/news/showNews" << QVariantMap {{"id", "42"}};
    }

    void detectServerQueries()
    {
        QFETCH(QString, op);
        QFETCH(QString, path);
        QFETCH(QVariantMap, query);
        if (op == "news" || op == "news more")
            serve(R"({"code":"200","result":{}})");
        else if (op == "medical")
            serve(R"({"code":"10006","result":{}})");
        else if (op == "avatar url")
            serve(R"({"code":"10101","result":{"faceurl":"p/FacePic/x.jpg"}})");
        else
            serve(R"({"code":"10000","result":{"Customer":{}}})");
        auto c = std::make_shared<Call>();
        auto result = [c](const QJsonValue &) { ok(c); };
        QWLoginParamModel login;
        login.name = "n";
        login.pass = "p";
        QWInformationParamModel news;
        if (op == "edit") {
            QWNetworkManager::updateUserInfoWithToken("tok-2", "realname", QStringLiteral("王五 &+"), result, fails(c));
        } else if (op == "edit sex") {
            QWNetworkManager::updateUserInfoWithToken("tok-2", "sex", qint64(2), result, fails(c));
        } else if (op == "medical") {
            QWNetworkManager::getMedicalRecordsWithToken(
                "tok-2", [c](const MedicalRecordModel &) { ok(c); }, fails(c));
        } else if (op == "news") {
            news.classid = 102;
            news.classid1 = 2;
            QWNetworkManager::getBriefInformationListWithModel(
                news, [c](const BriefInformationList &) { ok(c); }, fails(c));
        } else if (op == "news more") {
            news.classid = 101;
            news.ID = 57;
            news.d = 1;
            QWNetworkManager::getBriefInformationListWithModel(
                news, [c](const BriefInformationList &) { ok(c); }, fails(c));
        } else if (op == "history") {
            QWNetworkManager::fetchLatestResultsWithToken(
                "tok-2", "12", [c](const std::optional<QList<ScannedResult>> &) { ok(c); }, fails(c));
        } else if (op == "record") {
            KXNetworkManager::insertRecordWithIDString(
                "A123456789012345", "tok-2", [c] { ok(c); }, fails(c));
        } else if (op == "logout") {
            QWNetworkManager::logoutWithToken("tok-2", result, fails(c));
        } else if (op == "avatar url") {
            QWNetworkManager::getUserAvatarUrlWithToken(
                "tok-2", [c](const QString &) { ok(c); }, fails(c));
        } else if (op == "view") {
            QWNetworkManager::getUserInfoWithSid(
                "tok-2", [c](const UserInfoModel &) { ok(c); }, fails(c));
        } else if (op == "login") {
            QWNetworkManager::loginWithModel(
                login, [c](const UserInfoModel &) { ok(c); }, fails(c));
        } else if (op == "reset") {
            QWNetworkManager::resetPasswordWithModel(login, result, fails(c));
        } else if (op == "register") {
            QWRegisterParamModel reg;
            reg.telephone = "13900000000";
            reg.password = "abc123";
            QWNetworkManager::registerWithModel(reg, result, fails(c));
        } else if (op == "article") {
            QWNetworkManager::getArticleContentWithID(
                42, [c](const QString &) { ok(c); }, fails(c));
        }
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QVERIFY2(c->success, qPrintable(c->text));
        QCOMPARE(m_peer->requests().size(), 1);
        const auto req = m_peer->lastRequest();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.path, path);
        QVERIFY(req.body.isEmpty());
        QCOMPARE(req.queryItems(), query);
    }

    void explanationPageIsAGetWithPostKey()
    {
        m_peer->setDefaultReply(Reply::make(200, "text/html; charset=utf-8", QStringLiteral("<p>尿蛋白</p>").toUtf8()));
        auto c = std::make_shared<Call>();
        KXNetworkManager::showDetectionInstruction(
            4, 2, [c](const QString &t) { ok(c, t); }, fails(c));
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QVERIFY(c->success);
        QCOMPARE(c->text, QStringLiteral("<p>尿蛋白</p>"));
        const auto req = m_peer->lastRequest();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.path, QString("/index/FindTestNotes"));
        QCOMPARE(req.queryItems(), (QVariantMap {{"type", "4"}, {"state", "2"}, {"PostKey", m_key}}));
    }

    // Pages: the explanation page takes only "text/html", the article page anything.
    void pageContentTypes_data()
    {
        QTest::addColumn<bool>("article");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        const QByteArray page = QStringLiteral("<html>维生素C</html>").toUtf8();
        const QString pageText = QStringLiteral("<html>维生素C</html>");
        QTest::newRow("explanation html") << false << QByteArray("text/html") << page << true << pageText;
        QTest::newRow("explanation text/plain refused")
            << false << QByteArray("text/plain") << page << false << QString();
        QTest::newRow("explanation json refused")
            << false << QByteArray("application/json") << page << false << QString();
        QTest::newRow("explanation not utf-8")
            << false << QByteArray("text/html") << QByteArray("<p>\xff\xfe</p>") << true << "<null>";
        QTest::newRow("article html") << true << QByteArray("text/html") << page << true << pageText;
        QTest::newRow("article octet-stream")
            << true << QByteArray("application/octet-stream") << page << true << pageText;
        QTest::newRow("article text/plain") << true << QByteArray("text/plain") << page << true << pageText;
        QTest::newRow("article without type") << true << QByteArray() << page << true << pageText;
        QTest::newRow("article not utf-8")
            << true << QByteArray("text/html") << QByteArray("\xc3\x28 broken") << true << "<null>";
        QTest::newRow("article empty") << true << QByteArray("text/html") << QByteArray() << true << "";
    }

    void pageContentTypes()
    {
        QFETCH(bool, article);
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, text);
        m_peer->setDefaultReply(Reply::make(200, type, body));
        auto c = std::make_shared<Call>();
        auto got = [c](const QString &t) { ok(c, t.isNull() ? QStringLiteral("<null>") : t); };
        if (article)
            QWNetworkManager::getArticleContentWithID(9, got, fails(c));
        else
            KXNetworkManager::showDetectionInstruction(1, 1, got, fails(c));
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QCOMPARE(c->success, success);
        if (success)
            QCOMPARE(c->text, text);
        else
            QVERIFY(!c->text.isEmpty());
    }

    void articleLinkIsTheSharedAddress()
    {
        QCOMPARE(QWNetworkManager::articleURLWithID(42), m_peer->baseUrl() + "/news/showNews?id=42");
    }

    // The avatar upload of the account/content server: one file part, no "PostKey".
    void accountAvatarUploadHasNoPostKey()
    {
        serve("{\"return_code\":\"Success\",\"return_info\":{\"file_path\":\"http://h/p/FacePic/1.jpg\"}}");
        auto c = std::make_shared<Call>();
        KXNetworkManager::uploadImage(
            smallImage(), [c](const QString &p) { ok(c, p); }, fails(c));
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QCOMPARE(c->text, QString("http://h/p/FacePic/1.jpg"));
        const auto req = m_peer->lastRequest();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QString("/fileupload/douploadimg/client"));
        QVERIFY(req.rawQuery.isEmpty());
        QVERIFY(!req.body.contains("PostKey"));
        QVERIFY(!req.body.contains(m_key.toLatin1()));
        const auto parts = req.multipartParts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QString("updoimgfile"));
        QCOMPARE(parts[0].fileName, QString("avatar.jpg"));
        QCOMPARE(parts[0].contentType, QByteArray("image/jpeg"));
        QBuffer buffer;
        buffer.setData(parts[0].data);
        QImageReader reader(&buffer);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.read().size(), QSize(16, 12));
    }

    void detectAvatarUploadCarriesTheSignInPair()
    {
        serve(R"({"code":"10000","result":{"faceurl":"f1.jpg"}})");
        auto c = std::make_shared<Call>();
        QWNetworkManager::uploadUserAvatar(
            smallImage(), "tok-3", [c](const QString &u) { ok(c, u); }, fails(c));
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QCOMPARE(c->text, m_peer->baseUrl() + "/p/FacePic/f1.jpg");
        const auto req = m_peer->lastRequest();
        QCOMPARE(req.path, QString("/customer/customerSetFace"));
        const auto parts = req.multipartParts();
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].name, QString("sid"));
        QCOMPARE(parts[0].data, QByteArray("Session"));
        QCOMPARE(parts[1].name, QString("token"));
        QCOMPARE(parts[1].data, QByteArray("tok-3"));
        QCOMPARE(parts[2].name, QString("imagefile"));
        QCOMPARE(parts[2].fileName, QString("avatar.jpg"));
        QCOMPARE(parts[2].contentType, QByteArray("image/jpeg"));
    }

    void avatarAddressOfTheDetectServer()
    {
        serve(R"({"code":10101,"result":{"faceurl":"p/FacePic/9.jpg"}})");
        auto c = std::make_shared<Call>();
        QWNetworkManager::getUserAvatarUrlWithToken(
            "tok", [c](const QString &u) { ok(c, u); }, fails(c));
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QCOMPARE(c->text, m_peer->baseUrl() + "/p/FacePic/9.jpg");
    }

    void resultUploadSendsTheServerForm()
    {
        auto c = std::make_shared<Call>();
        const ScannedResult r = sampleResult();
        QWNetworkManager::uploadScannedResultWithToken(
            "tok-4", r, [c](const QJsonValue &) { ok(c); }, fails(c));
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QVERIFY(c->success);
        const auto req = m_peer->lastRequest();
        QCOMPARE(req.path, QString("/detect/receiveDetect"));
        const QVariantMap q = req.queryItems();
        QCOMPARE(q.value("sid").toString(), QString("Session"));
        QCOMPARE(q.value("token").toString(), QString("tok-4"));
        QCOMPARE(q.value("user_id").toString(), QString("12"));
        QCOMPARE(q.value("home_id").toString(), QString("34"));
        QCOMPARE(q.value("score").toString(), QString("88"));
        QCOMPARE(q.value("qualified").toString(), QString("0"));
        QCOMPARE(q.value("detect_date").toString(), QString("2024-07-21 08:30:00"));
        QCOMPARE(q.value("qrcode").toString(), QString("A123456789012345"));
        QVERIFY(!q.contains("detail")); // absent text, no key
        for (int i = 1; i <= 12; ++i) {
            const QString text = q.value(QString("value_%1").arg(i)).toString();
            QVERIFY2(!text.contains(' '), qPrintable(text));
            const QJsonObject v = QJsonDocument::fromJson(text.toUtf8()).object();
            QCOMPARE(v.value("id").toInteger(), 0);
            QCOMPARE(v.value("standard_id").toInteger(), 100 + i);
            QCOMPARE(v.value("value_b").toInteger(), 3 * i);
        }
        QCOMPARE(q.size(), 2 + 6 + 2 + 12);
    }

    // Exact texts that change the outcome.
    void decisiveTexts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text");
        QTest::newRow("phone existed") << "verify" << QByteArray(R"({"return_code":"Success","return_msg":"existed"})")
                                       << false << QStringLiteral("该号码已注册");
        QTest::newRow("phone Existed") << "verify" << QByteArray(R"({"return_code":"Success","return_msg":"Existed"})")
                                       << true << "";
        QTest::newRow("phone free") << "verify" << QByteArray(R"({"return_code":"Success","return_msg":"available"})")
                                    << true << "";
        QTest::newRow("phone no message") << "verify" << QByteArray(R"({"return_code":"Success"})") << true << "";
        QTest::newRow("phone check failed")
            << "verify" << QByteArray(R"({"return_code":"Fail","return_msg":"existed"})") << false << "existed";
        QTest::newRow("no person record")
            << "profile" << QStringLiteral(R"({"return_code":"Fail","return_msg":"没有绑定个人信息"})").toUtf8() << true
            << "<none>";
        QTest::newRow("other profile failure")
            << "profile" << QStringLiteral(R"({"return_code":"Fail","return_msg":"没有绑定个人信息。"})").toUtf8()
            << false << QStringLiteral("没有绑定个人信息。");
        QTest::newRow("profile of a person")
            << "profile"
            << QByteArray(
                   R"({"return_code":"Success","return_info":{"id":"31","name":"Li","sex":2,"age":"1990-02-03","create_time":"2024-01-01 10:00:00"}})")
            << true << "31|Li|2|1990-02-03|2024-01-01 10:00:00";
        QTest::newRow("sign-in id as text")
            << "login"
            << QByteArray(R"({"return_code":"Success","return_info":{"token":"T","headimgurl":"H","id":"123"}})")
            << true << "T|H|123";
        QTest::newRow("sign-in without id")
            << "login" << QByteArray(R"({"return_code":"Success","return_info":{"token":"T","headimgurl":"H"}})")
            << true << "T|H|0";
        QTest::newRow("records dotted key")
            << "medical"
            << QStringLiteral(
                   R"({"code":"10006","result":{"record.list":[{"set_day":"2024-05-06","hospital_id":"3","department":"肾内科","realname":"张三"},{"set_day":"2024-06-01"}]}})")
                   .toUtf8()
            << true << QStringLiteral("2:2024-05-06|3|肾内科|张三");
        QTest::newRow("records nested") << "medical"
                                        << QByteArray(
                                               R"({"code":"10006","result":{"record":{"list":[{"set_day":"x"}]}}})")
                                        << true << "0:";
        QTest::newRow("records with code 10000")
            << "medical" << QByteArray(R"({"code":"10000","message":"m","result":{}})") << false << "m";
        QTest::newRow("news dotted key")
            << "news"
            << QByteArray(
                   R"({"code":"200","result":{"news.list":[{"id":"7","publish_date":"2024-01-02","title":"T","content":"C","img_url":"U"}]}})")
            << true << "1:7|2024-01-02|T|C|U";
        QTest::newRow("news nested") << "news" << QByteArray(R"({"code":"200","result":{"news":{"list":[{"id":1}]}}})")
                                     << true << "0:";
        QTest::newRow("news with code 10000")
            << "news" << QByteArray(R"({"code":"10000","message":"wrong code","result":{"news.list":[]}})") << false
            << "wrong code";
        QTest::newRow("news code as number")
            << "news" << QByteArray(R"({"code":200,"result":{"news.list":[]}})") << true << "0:";
        QTest::newRow("edit code as number") << "edit" << QByteArray(R"({"code":10000,"result":{}})") << true << "";
        QTest::newRow("edit code 10000.0") << "edit" << QByteArray(R"({"code":10000.0,"result":{}})") << true << "";
        QTest::newRow("edit failure message")
            << "edit" << QByteArray(R"({"code":"10003","message":"姓名过长"})") << false << QStringLiteral("姓名过长");
        QTest::newRow("edit failure without message")
            << "edit" << QByteArray(R"({"code":"10003"})") << false << "<null>";
    }

    void decisiveTexts()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, reply);
        QFETCH(bool, success);
        QFETCH(QString, text);
        serve(reply);
        auto c = std::make_shared<Call>();
        auto failure = [c](const QString &t) {
            c->calls++;
            c->text = t.isNull() ? QStringLiteral("<null>") : t;
        };
        if (op == "verify") {
            KXNetworkManager::verifyPhoneNumber(
                "13800000000", [c] { ok(c, ""); }, failure);
        } else if (op == "profile") {
            KXNetworkManager::getUserInfoWithParam(
                "tok",
                [c](const std::optional<KXGetUserInfoModel> &m) {
                    ok(c, !m ? QStringLiteral("<none>")
                             : QStringList {QString::number(m->memberID), m->name, QString::number(m->sex), m->birthday,
                                            m->create_time}
                                   .join('|'));
                },
                failure);
        } else if (op == "login") {
            KXUserLoginParam p;
            KXNetworkManager::loginWithParam(
                p,
                [c](const QString &t, const QString &h, qint64 id) { ok(c, t + "|" + h + "|" + QString::number(id)); },
                failure);
        } else if (op == "medical") {
            QWNetworkManager::getMedicalRecordsWithToken(
                "tok",
                [c](const MedicalRecordModel &m) {
                    QString s = QString::number(m.recordList.size()) + ":";
                    if (!m.recordList.isEmpty()) {
                        const RecordModel &r = m.recordList.first();
                        s +=
                            QStringList {r.set_day, QString::number(r.hospital_id), r.department, r.realname}.join('|');
                    }
                    ok(c, s);
                },
                failure);
        } else if (op == "news") {
            QWNetworkManager::getBriefInformationListWithModel(
                QWInformationParamModel(),
                [c](const BriefInformationList &l) {
                    QString s = QString::number(l.newsList.size()) + ":";
                    if (!l.newsList.isEmpty()) {
                        const BriefInformationModel &b = l.newsList.first();
                        s += QStringList {QString::number(b.ID), b.publish_date, b.title, b.content, b.img_url}.join(
                            '|');
                    }
                    ok(c, s);
                },
                failure);
        } else if (op == "edit") {
            QWNetworkManager::updateUserInfoWithToken(
                "tok", "realname", "x", [c](const QJsonValue &) { ok(c, ""); }, failure);
        }
        QVERIFY(Peer::waitUntil([&] { return c->calls > 0; }));
        QCOMPARE(c->calls, 1);
        QCOMPARE(c->success, success);
        QCOMPARE(c->text, text);
    }

    // The record insertion sent through the account client goes to the
    // customer/detection server.
    void recordInsertionGoesToTheDetectServer()
    {
        ScriptedHttpPeer accountPeer;
        accountPeer.setDefaultReply(Reply::json(R"({"return_code":"Success"})"));
        ServerConfig::setAccountServer(accountPeer.baseUrl());
        serve(R"({"code":"10000"})");
        bool done = false;
        KXNetworkManager::insertRecordWithIDString(
            "A1", "tok", [&] { done = true; }, nullptr);
        QVERIFY(Peer::waitUntil([&] { return done; }));
        QCOMPARE(m_peer->requests().size(), 1);
        QCOMPARE(m_peer->lastRequest().path, QString("/index/InsertRecord"));
        QCOMPARE(accountPeer.requests().size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRequestParams)
#include "tst_requestparams.moc"
