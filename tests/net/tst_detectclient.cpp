// The customer/detection client against the stand-in server: every operation with
// the parameters the screens give, and the replies the screens rely on.
#include "net/KXNetworkManager.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "support/StandinServer.h"
#include "util/ServerConfig.h"

#include <QImage>
#include <QSet>
#include <QTest>
#include <memory>

using namespace StandinCall;

class TestDetectClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    QString m_token;
    qint64 m_accountID = 0;
    qint64 m_memberID = 0;

    QList<BriefInformationModel> news(qint64 classid, qint64 classid1, qint64 anchor, qint64 d,
                                      OutcomePtr *outcome = nullptr)
    {
        QWInformationParamModel param;
        param.classid = classid;
        param.classid1 = classid1;
        param.ID = anchor;
        param.d = d;
        auto o = std::make_shared<Outcome>();
        auto list = std::make_shared<QList<BriefInformationModel>>();
        QWNetworkManager::getBriefInformationListWithModel(
            param,
            [o, list](const BriefInformationList &l) {
                *list = l.newsList;
                succeed(o);
            },
            failureOf(o));
        wait(o);
        if (outcome)
            *outcome = o;
        return *list;
    }

    std::optional<QList<ScannedResult>> history(OutcomePtr *outcome)
    {
        auto o = std::make_shared<Outcome>();
        auto list = std::make_shared<std::optional<QList<ScannedResult>>>();
        QWNetworkManager::fetchLatestResultsWithToken(
            m_token, QString::number(m_accountID),
            [o, list](const std::optional<QList<ScannedResult>> &l) {
                *list = l;
                succeed(o);
            },
            failureOf(o));
        wait(o);
        *outcome = o;
        return *list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        ServerConfig::setAccountServer(m_server->accountBase());
        ServerConfig::setDetectServer(m_server->detectBase());

        // Signed in through the account/content server, as the application is.
        auto o = std::make_shared<Outcome>();
        KXUserLoginParam param;
        param.phone = StandinServer::demoPhone();
        param.password = StandinServer::demoPassword();
        KXNetworkManager::loginWithParam(
            param,
            [this, o](const QString &token, const QString &, qint64 id) {
                m_token = token;
                m_accountID = id;
                succeed(o);
            },
            failureOf(o));
        QVERIFY(wait(o));
        QVERIFY2(o->success, qPrintable(o->failure));
        auto p = std::make_shared<Outcome>();
        KXNetworkManager::getUserInfoWithParam(
            m_token,
            [this, p](const std::optional<KXGetUserInfoModel> &m) {
                m_memberID = m ? m->memberID : 0;
                succeed(p);
            },
            failureOf(p));
        QVERIFY(wait(p) && p->success);
        QVERIFY(m_memberID > 0);
    }

    void cleanupTestCase()
    {
        m_server.reset();
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
    }

    // Field edits of the profile settings, gender, province and city choices.
    void profileFieldEdits_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("success");
        QTest::newRow("name") << "realname" << QVariant(QStringLiteral("李明明")) << true;
        QTest::newRow("gender as number") << "sex" << QVariant(qint64(2)) << true;
        QTest::newRow("province") << "province_id" << QVariant(qint64(11)) << true;
        QTest::newRow("city") << "city_id" << QVariant(qint64(1101)) << true;
        QTest::newRow("e-mail") << "email" << QVariant("demo@example.com") << true;
        QTest::newRow("bad e-mail") << "email" << QVariant("not an address") << false;
        QTest::newRow("unknown field") << "no_such_field" << QVariant("x") << false;
    }

    void profileFieldEdits()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, success);
        auto o = std::make_shared<Outcome>();
        QWNetworkManager::updateUserInfoWithToken(
            m_token, key, value, [o](const QJsonValue &) { succeed(o); }, failureOf(o));
        QVERIFY(wait(o));
        QCOMPARE(o->success, success);
        if (!success)
            QVERIFY(!o->failure.isEmpty() && o->failure != "<null>");
    }

    void fieldEditWithAnEndedToken()
    {
        auto o = std::make_shared<Outcome>();
        QWNetworkManager::updateUserInfoWithToken(
            "not-a-token", "sex", 1, [o](const QJsonValue &) { succeed(o); }, failureOf(o));
        QVERIFY(wait(o));
        QVERIFY(!o->success);
        QVERIFY(!o->failure.isEmpty() && o->failure != "<null>");
    }

    void medicalRecords()
    {
        auto o = std::make_shared<Outcome>();
        auto model = std::make_shared<MedicalRecordModel>();
        QWNetworkManager::getMedicalRecordsWithToken(
            m_token,
            [o, model](const MedicalRecordModel &m) {
                *model = m;
                succeed(o);
            },
            failureOf(o));
        QVERIFY(wait(o));
        QVERIFY2(o->success, qPrintable(o->failure));
        QVERIFY(!model->recordList.isEmpty());
        for (const RecordModel &r : std::as_const(model->recordList)) {
            QVERIFY(QDate::fromString(r.set_day.left(10), "yyyy-MM-dd").isValid());
            QVERIFY(!r.department.isEmpty());
        }
    }

    // The lists of the home page and the information pager, with their paging.
    void articleLists_data()
    {
        QTest::addColumn<qint64>("classid");
        QTest::addColumn<qint64>("classid1");
        QTest::newRow("hot news") << qint64(101) << qint64(0);
        QTest::newRow("health knowledge") << qint64(103) << qint64(0);
        QTest::newRow("medical knowledge 1") << qint64(102) << qint64(1);
        QTest::newRow("medical knowledge 2") << qint64(102) << qint64(2);
        QTest::newRow("medical knowledge 3") << qint64(102) << qint64(3);
    }

    void articleLists()
    {
        QFETCH(qint64, classid);
        QFETCH(qint64, classid1);
        OutcomePtr o;
        const QList<BriefInformationModel> first = news(classid, classid1, 0, 0, &o);
        QVERIFY2(o->success, qPrintable(o->failure));
        QVERIFY(!first.isEmpty());
        for (int i = 1; i < first.size(); ++i)
            QVERIFY(first[i - 1].ID > first[i].ID); // newest first
        for (const BriefInformationModel &b : first) {
            QVERIFY(b.ID > 0);
            QVERIFY(!b.title.isEmpty());
            QVERIFY(!b.publish_date.isEmpty());
            QVERIFY(b.img_url.startsWith("http://"));
        }
        // Loading more from the oldest one gives only older articles.
        const qint64 oldest = first.last().ID;
        const QList<BriefInformationModel> more = news(classid, classid1, oldest, 1, &o);
        QVERIFY2(o->success, qPrintable(o->failure));
        for (const BriefInformationModel &b : more)
            QVERIFY(b.ID < oldest);
        // Refreshing from the newest one gives nothing older than it.
        const QList<BriefInformationModel> fresh = news(classid, classid1, first.first().ID, 0, &o);
        QVERIFY2(o->success, qPrintable(o->failure));
        for (const BriefInformationModel &b : fresh)
            QVERIFY(b.ID > first.first().ID);
    }

    void unknownListFails()
    {
        OutcomePtr o;
        news(999, 0, 0, 0, &o);
        QVERIFY(!o->success);
        QVERIFY(!o->failure.isEmpty());
    }

    void articlePage()
    {
        OutcomePtr o;
        const QList<BriefInformationModel> list = news(101, 0, 0, 0, &o);
        QVERIFY(!list.isEmpty());
        auto page = std::make_shared<QString>();
        auto p = std::make_shared<Outcome>();
        QWNetworkManager::getArticleContentWithID(
            list.first().ID,
            [p, page](const QString &html) {
                *page = html;
                succeed(p);
            },
            failureOf(p));
        QVERIFY(wait(p));
        QVERIFY2(p->success, qPrintable(p->failure));
        QVERIFY(page->contains(list.first().title.toHtmlEscaped()));

        auto missing = std::make_shared<Outcome>();
        QWNetworkManager::getArticleContentWithID(
            987654, [missing](const QString &) { succeed(missing); }, failureOf(missing));
        QVERIFY(wait(missing));
        QVERIFY(!missing->success);
        QVERIFY(!missing->failure.isEmpty());
    }

    // A detection goes up, its record insertion follows (sent to the account
    // client's class), and the history brings it back first, field for field.
    void uploadThenHistory()
    {
        OutcomePtr h;
        const auto before = history(&h);
        QVERIFY2(h->success, qPrintable(h->failure));
        QVERIFY(before.has_value());
        QVERIFY(!before->isEmpty()); // the demo account's detections

        ScannedResult r;
        r.user_id = m_accountID;
        r.home_id = m_memberID;
        r.score = 73;
        r.qualified = 0;
        r.product_id = 1;
        r.detect_age_month = 437;
        r.detect_date = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        r.qrcode = "A2026KVTESTUPLOAD0001";
        for (int i = 1; i <= 12; ++i) {
            DetailValue v;
            v.standard_id = i * 10 + 1;
            v.value_r = 200 + i;
            v.value_g = 100 + i;
            v.value_b = 50 + i;
            r.detailValues.append(v);
        }
        auto up = std::make_shared<Outcome>();
        QWNetworkManager::uploadScannedResultWithToken(
            m_token, r, [up](const QJsonValue &) { succeed(up); }, failureOf(up));
        QVERIFY(wait(up));
        QVERIFY2(up->success, qPrintable(up->failure));

        auto record = std::make_shared<Outcome>();
        KXNetworkManager::insertRecordWithIDString(
            r.qrcode, m_token, [record] { succeed(record); }, failureOf(record));
        QVERIFY(wait(record));
        QVERIFY2(record->success, qPrintable(record->failure));

        const auto after = history(&h);
        QVERIFY2(h->success, qPrintable(h->failure));
        QVERIFY(after.has_value());
        QCOMPARE(after->size(), before->size() + 1);
        const ScannedResult &back = after->first();
        QCOMPARE(back.qrcode, r.qrcode);
        QCOMPARE(back.user_id, r.user_id);
        QCOMPARE(back.home_id, r.home_id);
        QCOMPARE(back.score, r.score);
        QCOMPARE(back.detect_date, r.detect_date);
        QCOMPARE(back.detect_age_month, r.detect_age_month);
        QCOMPARE(back.detailValues.size(), 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(back.detailValues[i].standard_id, r.detailValues[i].standard_id);
            QCOMPARE(back.detailValues[i].value_r, r.detailValues[i].value_r);
            QCOMPARE(back.detailValues[i].value_b, r.detailValues[i].value_b);
        }
    }

    void historyOfAnotherUserIsRefused()
    {
        auto o = std::make_shared<Outcome>();
        QWNetworkManager::fetchLatestResultsWithToken(
            m_token, QString::number(m_accountID + 1000),
            [o](const std::optional<QList<ScannedResult>> &) { succeed(o); }, failureOf(o));
        QVERIFY(wait(o));
        QVERIFY(!o->success);
        QVERIFY(!o->failure.isEmpty());
    }

    void avatarUploadAndAddress()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(QColor("#fa802a"));
        auto up = std::make_shared<Outcome>();
        auto url = std::make_shared<QString>();
        QWNetworkManager::uploadUserAvatar(
            image, m_token,
            [up, url](const QString &u) {
                *url = u;
                succeed(up);
            },
            failureOf(up));
        QVERIFY(wait(up));
        QVERIFY2(up->success, qPrintable(up->failure));
        QVERIFY2(url->startsWith(m_server->detectBase() + "/p/FacePic/"), qPrintable(*url));

        auto get = std::make_shared<Outcome>();
        auto address = std::make_shared<QString>();
        QWNetworkManager::getUserAvatarUrlWithToken(
            m_token,
            [get, address](const QString &u) {
                *address = u;
                succeed(get);
            },
            failureOf(get));
        QVERIFY(wait(get));
        QVERIFY2(get->success, qPrintable(get->failure));
        QCOMPARE(*address, *url);

        // The customer record names the same picture (the user model puts the base
        // address and "/p/FacePic/" before what it receives).
        auto view = std::make_shared<Outcome>();
        auto viewed = std::make_shared<UserInfoModel>();
        QWNetworkManager::getUserInfoWithSid(
            m_token,
            [view, viewed](const UserInfoModel &u) {
                *viewed = u;
                succeed(view);
            },
            failureOf(view));
        QVERIFY(wait(view));
        QVERIFY2(view->success, qPrintable(view->failure));
        QCOMPARE(viewed->avatar_url, *url);
    }

    // The operations no screen calls still end in one callback each.
    void operationsWithoutCallers()
    {
        QWLoginParamModel login;
        login.name = StandinServer::demoPhone();
        login.pass = StandinServer::demoPassword();
        auto signIn = std::make_shared<Outcome>();
        auto user = std::make_shared<UserInfoModel>();
        QWNetworkManager::loginWithModel(
            login,
            [signIn, user](const UserInfoModel &u) {
                *user = u;
                succeed(signIn);
            },
            failureOf(signIn));
        QVERIFY(wait(signIn));
        QVERIFY2(signIn->success, qPrintable(signIn->failure));
        QCOMPARE(user->ID, m_accountID);
        QVERIFY(!user->token.isEmpty());

        auto view = std::make_shared<Outcome>();
        auto viewed = std::make_shared<UserInfoModel>();
        QWNetworkManager::getUserInfoWithSid(
            user->token,
            [view, viewed](const UserInfoModel &u) {
                *viewed = u;
                succeed(view);
            },
            failureOf(view));
        QVERIFY(wait(view));
        QVERIFY2(view->success, qPrintable(view->failure));
        QCOMPARE(viewed->ID, m_accountID);

        auto out = std::make_shared<Outcome>();
        QWNetworkManager::logoutWithToken(
            user->token, [out](const QJsonValue &) { succeed(out); }, failureOf(out));
        QVERIFY(wait(out));
        QVERIFY2(out->success, qPrintable(out->failure));

        QWRegisterParamModel reg;
        reg.telephone = StandinServer::demoPhone();
        reg.password = "whatever1";
        auto created = std::make_shared<Outcome>();
        QWNetworkManager::registerWithModel(
            reg, [created](const QJsonValue &) { succeed(created); }, failureOf(created));
        QVERIFY(wait(created));
        QVERIFY(!created->success); // the number is taken

        QWLoginParamModel reset;
        reset.name = "13911112222";
        reset.pass = "whatever1";
        auto resetOutcome = std::make_shared<Outcome>();
        QWNetworkManager::resetPasswordWithModel(
            reset, [resetOutcome](const QJsonValue &) { succeed(resetOutcome); }, failureOf(resetOutcome));
        QVERIFY(wait(resetOutcome));
        QVERIFY(!resetOutcome->success); // no such account
    }
};

QTEST_GUILESS_MAIN(TestDetectClient)
#include "tst_detectclient.moc"
