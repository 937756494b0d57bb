// Malformed and failed replies of both servers, from a scripted peer: every one ends
// in exactly one callback (the failure callback with a text, or the outcome the
// client defines for it), never a crash or a hang.
#include "net/KXNetworkManager.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "support/NobodyListens.h"
#include "support/ScriptedHttpPeer.h"
#include "util/ServerConfig.h"

#include <QImage>
#include <QPointer>
#include <QTest>
#include <memory>

namespace {

struct Outcome
{
    int calls = 0;
    bool success = false;
    QString text; // failure text, or a summary of what the success callback received
};
using OutcomePtr = std::shared_ptr<Outcome>;
using Runner = std::function<void(const OutcomePtr &)>;

QWNetworkManager::Failure failed(const OutcomePtr &o)
{
    return [o](const QString &text) {
        o->calls++;
        o->success = false;
        o->text = text;
    };
}

void succeeded(const OutcomePtr &o, const QString &summary)
{
    o->calls++;
    o->success = true;
    o->text = summary;
}

QString nullable(const QString &t)
{
    return t.isNull() ? QStringLiteral("<null>") : t;
}

QImage smallImage()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Every operation of both clients, with the arguments a screen would give.
const QMap<QString, Runner> &operations()
{
    static const QMap<QString, Runner> ops = {
        {"kx.login",
         [](const OutcomePtr &o) {
             KXUserLoginParam p;
             p.phone = "13800000000";
             p.password = "secret";
             KXNetworkManager::loginWithParam(
                 p,
                 [o](const QString &token, const QString &head, qint64 id) {
                     succeeded(o, nullable(token) + "|" + nullable(head) + "|" + QString::number(id));
                 },
                 failed(o));
         }},
        {"kx.register",
         [](const OutcomePtr &o) {
             KXUserLoginParam p;
             p.phone = "13800000001";
             p.password = "secret";
             KXNetworkManager::registerWithParam(
                 p,
                 [o](const QString &token, const QString &, qint64 id) {
                     succeeded(o, nullable(token) + "|" + QString::number(id));
                 },
                 failed(o));
         }},
        {"kx.homeNews",
         [](const OutcomePtr &o) {
             KXNetworkManager::getNewsForHomeSuccess(
                 [o](const QList<KXHomeNews> &news) { succeeded(o, QString::number(news.size())); }, failed(o));
         }},
        {"kx.verifyPhone",
         [](const OutcomePtr &o) {
             KXNetworkManager::verifyPhoneNumber(
                 "13800000001", [o] { succeeded(o, "free"); }, failed(o));
         }},
        {"kx.resetPassword",
         [](const OutcomePtr &o) {
             KXUserLoginParam p;
             p.phone = "13800000000";
             p.password = "secret";
             KXNetworkManager::resetPasswordWithParam(
                 p, [o] { succeeded(o, "done"); }, failed(o));
         }},
        {"kx.logout",
         [](const OutcomePtr &o) {
             KXNetworkManager::logoutWithToken(
                 "tok", [o] { succeeded(o, "done"); }, failed(o));
         }},
        {"kx.profile",
         [](const OutcomePtr &o) {
             KXNetworkManager::getUserInfoWithParam(
                 "tok",
                 [o](const std::optional<KXGetUserInfoModel> &m) {
                     succeeded(o,
                               m ? nullable(m->name) + "|" + QString::number(m->memberID) : QStringLiteral("<none>"));
                 },
                 failed(o));
         }},
        {"kx.setPerson",
         [](const OutcomePtr &o) {
             KXSetUserInfoModel m;
             m.token = "tok";
             KXNetworkManager::setUserInfoWithParam(
                 m, 7, [o] { succeeded(o, "done"); }, failed(o));
         }},
        {"kx.insertPerson",
         [](const OutcomePtr &o) {
             KXSetUserInfoModel m;
             m.token = "tok";
             KXNetworkManager::insertUserWithParam(
                 m, [o] { succeeded(o, "done"); }, failed(o));
         }},
        {"kx.uploadImage",
         [](const OutcomePtr &o) {
             KXNetworkManager::uploadImage(
                 smallImage(), [o](const QString &path) { succeeded(o, nullable(path)); }, failed(o));
         }},
        {"kx.setAvatar",
         [](const OutcomePtr &o) {
             KXNetworkManager::setUserAvatarWithToken(
                 "tok", "http://x/a.jpg", [o](const QString &a) { succeeded(o, nullable(a)); }, failed(o));
         }},
        {"kx.instruction",
         [](const OutcomePtr &o) {
             KXNetworkManager::showDetectionInstruction(
                 3, 1, [o](const QString &page) { succeeded(o, nullable(page)); }, failed(o));
         }},
        {"kx.banner",
         [](const OutcomePtr &o) {
             KXNetworkManager::getBannerImageSuccess(
                 [o](const KXBannerInfo &b) {
                     succeeded(o, QString("%1|%2").arg(b.topBanner.size()).arg(b.bottomBanner.size()));
                 },
                 failed(o));
         }},
        {"kx.launch",
         [](const OutcomePtr &o) {
             KXNetworkManager::getLaunchImageSuccess([o](const KXLaunchInfo &l) { succeeded(o, nullable(l.url)); },
                                                     failed(o));
         }},
        {"qw.register",
         [](const OutcomePtr &o) {
             QWRegisterParamModel m;
             m.telephone = "1";
             QWNetworkManager::registerWithModel(
                 m, [o](const QJsonValue &) { succeeded(o, "done"); }, failed(o));
         }},
        {"qw.login",
         [](const OutcomePtr &o) {
             QWLoginParamModel m;
             m.name = "a";
             m.pass = "b";
             QWNetworkManager::loginWithModel(
                 m, [o](const UserInfoModel &u) { succeeded(o, nullable(u.realname)); }, failed(o));
         }},
        {"qw.updateField",
         [](const OutcomePtr &o) {
             QWNetworkManager::updateUserInfoWithToken(
                 "tok", "sex", 1, [o](const QJsonValue &) { succeeded(o, "done"); }, failed(o));
         }},
        {"qw.customerView",
         [](const OutcomePtr &o) {
             QWNetworkManager::getUserInfoWithSid(
                 "Session", [o](const UserInfoModel &u) { succeeded(o, nullable(u.realname)); }, failed(o));
         }},
        {"qw.resetPassword",
         [](const OutcomePtr &o) {
             QWLoginParamModel m;
             QWNetworkManager::resetPasswordWithModel(
                 m, [o](const QJsonValue &) { succeeded(o, "done"); }, failed(o));
         }},
        {"qw.logout",
         [](const OutcomePtr &o) {
             QWNetworkManager::logoutWithToken(
                 "tok", [o](const QJsonValue &) { succeeded(o, "done"); }, failed(o));
         }},
        {"qw.avatarUrl",
         [](const OutcomePtr &o) {
             QWNetworkManager::getUserAvatarUrlWithToken(
                 "tok", [o](const QString &u) { succeeded(o, nullable(u)); }, failed(o));
         }},
        {"qw.medical",
         [](const OutcomePtr &o) {
             QWNetworkManager::getMedicalRecordsWithToken(
                 "tok", [o](const MedicalRecordModel &m) { succeeded(o, QString::number(m.recordList.size())); },
                 failed(o));
         }},
        {"qw.news",
         [](const OutcomePtr &o) {
             QWInformationParamModel m;
             m.classid = 101;
             QWNetworkManager::getBriefInformationListWithModel(
                 m, [o](const BriefInformationList &l) { succeeded(o, QString::number(l.newsList.size())); },
                 failed(o));
         }},
        {"qw.upload",
         [](const OutcomePtr &o) {
             ScannedResult r;
             r.qrcode = "A123456789012345";
             QWNetworkManager::uploadScannedResultWithToken(
                 "tok", r, [o](const QJsonValue &) { succeeded(o, "done"); }, failed(o));
         }},
        {"qw.history",
         [](const OutcomePtr &o) {
             QWNetworkManager::fetchLatestResultsWithToken(
                 "tok", "1",
                 [o](const std::optional<QList<ScannedResult>> &list) {
                     succeeded(o, list ? QString::number(list->size()) : QStringLiteral("<none>"));
                 },
                 failed(o));
         }},
        {"qw.article",
         [](const OutcomePtr &o) {
             QWNetworkManager::getArticleContentWithID(
                 5, [o](const QString &page) { succeeded(o, nullable(page)); }, failed(o));
         }},
        {"qw.uploadAvatar",
         [](const OutcomePtr &o) {
             QWNetworkManager::uploadUserAvatar(
                 smallImage(), "tok", [o](const QString &u) { succeeded(o, nullable(u)); }, failed(o));
         }},
        {"qw.insertRecord",
         [](const OutcomePtr &o) {
             KXNetworkManager::insertRecordWithIDString(
                 "A123", "tok", [o] { succeeded(o, "done"); }, failed(o));
         }},
    };
    return ops;
}

bool isRaw(const QString &op)
{
    return op == "kx.instruction" || op == "qw.article";
}

using Reply = ScriptedHttpPeer::Reply;

} // namespace

class TestBadReplies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { HttpClient::setDefaultTimeout(0); }
    void cleanupTestCase()
    {
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
    }

    // Transport-level failures end in the failure callback with a text, for every
    // operation of both clients.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("kind");
        for (auto it = operations().constBegin(); it != operations().constEnd(); ++it) {
            const QString op = it.key();
            QStringList kinds = {"500", "404 html", "closed", "never answers", "refused"};
            if (!isRaw(op))
                kinds << "not json"
                      << "html page"
                      << "truncated json"
                      << "xml content type";
            if (op == "kx.instruction")
                kinds << "text/plain";
            for (const QString &kind : kinds)
                QTest::newRow(qPrintable(op + " / " + kind)) << op << kind;
        }
    }

    void transportFailures()
    {
        QFETCH(QString, op);
        QFETCH(QString, kind);
        ScriptedHttpPeer peer;
        QVERIFY(peer.isListening());
        Reply reply;
        if (kind == "500")
            reply = Reply::json(R"({"return_code":"Success","code":"10000","return_info":{},"result":{}})", 500);
        else if (kind == "404 html")
            reply = Reply::make(404, "text/html", "<html><body><h1>404 Not Found</h1></body></html>");
        else if (kind == "closed")
            reply = Reply::close();
        else if (kind == "never answers")
            reply = Reply::neverAnswer();
        if (kind == "never answers")
            HttpClient::setDefaultTimeout(100); // instead of a minute
        else if (kind == "not json")
            reply = Reply::make(200, "text/plain", "Success");
        else if (kind == "html page")
            reply = Reply::make(200, "text/html", "<!DOCTYPE html><html><body>Server Error</body></html>");
        else if (kind == "truncated json")
            reply = Reply::json(R"({"return_code":"Success","code":"10000","return_info":{"token":)");
        else if (kind == "xml content type")
            reply = Reply::make(200, "application/xml", R"({"return_code":"Success","code":"10000"})");
        else if (kind == "text/plain")
            reply = Reply::make(200, "text/plain", "<p>explanation</p>");
        peer.setDefaultReply(reply);
        const NobodyListens nobody;
        const QString base = kind == "refused" ? nobody.baseUrl() : peer.baseUrl();
        ServerConfig::setAccountServer(base);
        ServerConfig::setDetectServer(base);

        auto o = std::make_shared<Outcome>();
        operations().value(op)(o);
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return o->calls > 0; }));
        QVERIFY2(!o->success, qPrintable(o->text));
        QVERIFY2(!o->text.isEmpty(), "the failure carries a text");
        QCoreApplication::processEvents();
        QCOMPARE(o->calls, 1);
    }

    // Replies that arrive intact but do not carry what the operation reads.
    void envelopeShapes_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("text"); // expected failure text or success summary

        const QString unexpected = HttpClient::describe(HttpError::BadData);
        const QString null = "<null>";

        // Not an object: an envelope without a code, so a failure without a text.
        for (const char *op : {"kx.login", "kx.banner", "qw.news", "qw.history", "qw.insertRecord"}) {
            const QString name = QString::fromLatin1(op);
            QTest::newRow(qPrintable(name + " / array")) << name << QByteArray("[1,2,3]") << false << null;
            QTest::newRow(qPrintable(name + " / empty body")) << name << QByteArray("") << false << null;
            // A bare JSON value is no JSON text the decoder takes.
            QTest::newRow(qPrintable(name + " / bare string"))
                << name << QByteArray(R"("Success")") << false << unexpected;
        }
        // Missing "return_info" / "result".
        QTest::newRow("kx.login / no return_info")
            << "kx.login" << QByteArray(R"({"return_code":"Success","return_msg":"ok"})") << false << unexpected;
        QTest::newRow("kx.profile / no return_info")
            << "kx.profile" << QByteArray(R"({"return_code":"Success"})") << false << unexpected;
        QTest::newRow("kx.logout / no return_info")
            << "kx.logout" << QByteArray(R"({"return_code":"Success"})") << true << "done";
        QTest::newRow("kx.verifyPhone / no return_info")
            << "kx.verifyPhone" << QByteArray(R"({"return_code":"Success"})") << true << "free";
        QTest::newRow("qw.news / no result")
            << "qw.news" << QByteArray(R"({"code":"200","message":"ok"})") << false << unexpected;
        QTest::newRow("qw.medical / no result")
            << "qw.medical" << QByteArray(R"({"code":"10006"})") << false << unexpected;
        QTest::newRow("qw.history / no result")
            << "qw.history" << QByteArray(R"({"code":"10000"})") << true << "<none>";
        QTest::newRow("qw.avatarUrl / no result")
            << "qw.avatarUrl" << QByteArray(R"({"code":"10101"})") << false << unexpected;
        QTest::newRow("qw.login / no result") << "qw.login" << QByteArray(R"({"code":"10000"})") << false << unexpected;
        QTest::newRow("qw.insertRecord / no result")
            << "qw.insertRecord" << QByteArray(R"({"code":"10000"})") << true << "done";

        // Wrong types in every envelope field.
        QTest::newRow("kx envelope of wrong types")
            << "kx.login" << QByteArray(R"({"return_code":["Success"],"return_msg":{"a":1},"return_info":7})") << false
            << null;
        QTest::newRow("kx message as number")
            << "kx.login" << QByteArray(R"({"return_code":"Fail","return_msg":404})") << false << "404";
        QTest::newRow("kx return_code letter case")
            << "kx.login" << QByteArray(R"({"return_code":"success","return_msg":"bad case"})") << false << "bad case";
        QTest::newRow("qw envelope of wrong types")
            << "qw.news" << QByteArray(R"({"code":{"v":200},"message":[1],"result":"x"})") << false << null;
        QTest::newRow("qw code as number")
            << "qw.news" << QByteArray(R"({"code":200,"result":{"news.list":[{"id":1}]}})") << true << "1";
        QTest::newRow("qw code as fraction")
            << "qw.news" << QByteArray(R"({"code":200.5,"message":"m","result":{}})") << false << "m";

        // Wrong types inside the payload.
        QTest::newRow("kx.login payload of wrong types")
            << "kx.login"
            << QByteArray(R"({"return_code":"Success","return_info":{"token":["t"],"headimgurl":{},"id":"x12"}})")
            << true << "<null>|<null>|0";
        QTest::newRow("kx.login payload as text")
            << "kx.login" << QByteArray(R"({"return_code":"Success","return_info":"token"})") << false << unexpected;
        QTest::newRow("kx.login id as text")
            << "kx.login"
            << QByteArray(R"({"return_code":"Success","return_info":{"token":"t","headimgurl":12,"id":"42"}})") << true
            << "t|12|42";
        QTest::newRow("kx.banner lists of wrong types")
            << "kx.banner"
            << QByteArray(R"({"return_code":"Success","return_info":{"IndexAdvert":"x","LtAdvert":[1,"a",{"url":5}]}})")
            << true << "0|1";
        QTest::newRow("kx.homeNews list not an array")
            << "kx.homeNews" << QByteArray(R"({"return_code":"Success","return_info":{"list":{"id":1}}})") << true
            << "0";
        QTest::newRow("kx.profile payload array")
            << "kx.profile" << QByteArray(R"({"return_code":"Success","return_info":[{"id":1}]})") << false
            << unexpected;
        QTest::newRow("kx.profile fields of wrong types")
            << "kx.profile"
            << QByteArray(R"({"return_code":"Success","return_info":{"id":[3],"name":false,"sex":"x"}})") << true
            << "<null>|0";
        QTest::newRow("qw.news list of wrong types")
            << "qw.news" << QByteArray(R"({"code":"200","result":{"news.list":"none"}})") << true << "0";
        QTest::newRow("qw.news elements of wrong types")
            << "qw.news" << QByteArray(R"({"code":"200","result":{"news.list":[null,3,{"id":"7","title":8}]}})") << true
            << "1";
        QTest::newRow("qw.medical result as array")
            << "qw.medical" << QByteArray(R"({"code":"10006","result":[]})") << false << unexpected;
        QTest::newRow("qw.history result as text")
            << "qw.history" << QByteArray(R"({"code":"10000","result":"detectValueList"})") << true << "<none>";
        QTest::newRow("qw.history list of wrong types")
            << "qw.history" << QByteArray(R"({"code":"10000","result":{"detectValueList":7}})") << true << "0";
        QTest::newRow("qw.uploadAvatar result as number")
            << "qw.uploadAvatar" << QByteArray(R"({"code":"10000","result":1})") << false << unexpected;
        QTest::newRow("kx.uploadImage failure code")
            << "kx.uploadImage" << QByteArray(R"({"return_code":"Fail","return_msg":"too big"})") << false << "too big";
    }

    void envelopeShapes()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        QFETCH(QString, text);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(Reply::json(body));
        ServerConfig::setAccountServer(peer.baseUrl());
        ServerConfig::setDetectServer(peer.baseUrl());

        auto o = std::make_shared<Outcome>();
        operations().value(op)(o);
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return o->calls > 0; }));
        QCOMPARE(o->calls, 1);
        QCOMPARE(o->success, success);
        QCOMPARE(nullable(o->text), text);
    }

    // A screen that goes away while its requests are in flight: the callbacks still
    // run once each, see that the screen is gone, and nothing touches freed memory.
    void screenGoneWhileRequestsAreInFlight()
    {
        ScriptedHttpPeer peer;
        peer.setDefaultReply(Reply::json(
            R"({"return_code":"Success","return_info":{"token":"t","IndexAdvert":[]},"code":"200","result":{"news.list":[]}})"));
        ServerConfig::setAccountServer(peer.baseUrl());
        ServerConfig::setDetectServer(peer.baseUrl());

        struct Screen : QObject
        {
            int updates = 0;
        };
        auto *screen = new Screen;
        QPointer<Screen> guard(screen);
        int callbacks = 0;
        auto touch = [&callbacks, guard] {
            ++callbacks;
            if (guard)
                guard->updates++;
        };
        KXUserLoginParam p;
        p.phone = "1";
        p.password = "2";
        KXNetworkManager::loginWithParam(
            p, [touch](const QString &, const QString &, qint64) { touch(); }, [touch](const QString &) { touch(); });
        KXNetworkManager::getBannerImageSuccess([touch](const KXBannerInfo &) { touch(); },
                                                [touch](const QString &) { touch(); });
        QWNetworkManager::getBriefInformationListWithModel(
            QWInformationParamModel(), [touch](const BriefInformationList &) { touch(); },
            [touch](const QString &) { touch(); });
        QWNetworkManager::getArticleContentWithID(
            1, [touch](const QString &) { touch(); }, [touch](const QString &) { touch(); });
        delete screen;
        QTRY_COMPARE(callbacks, 4);
        QVERIFY(!guard);
    }

    // Absent callbacks are skipped, also on failure.
    void absentCallbacksAreSkipped()
    {
        ScriptedHttpPeer peer;
        peer.setDefaultReply(Reply::json(R"({"code":"10000"})"));
        ServerConfig::setAccountServer(peer.baseUrl());
        ServerConfig::setDetectServer(peer.baseUrl());
        KXNetworkManager::insertRecordWithIDString("A1", "tok", nullptr, nullptr);
        KXNetworkManager::loginWithParam(KXUserLoginParam(), nullptr, nullptr);
        KXNetworkManager::getUserInfoWithParam("tok", nullptr, nullptr);
        QWNetworkManager::getArticleContentWithID(1, nullptr, nullptr);
        QTRY_COMPARE(peer.requests().size(), 4);
        QTest::qWait(50); // the replies are handled without anyone to tell
    }
};

QTEST_GUILESS_MAIN(TestBadReplies)
#include "tst_badreplies.moc"
