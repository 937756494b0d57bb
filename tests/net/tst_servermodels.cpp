// Request and reply models of both servers: their JSON keys, key replacements and
// the mapping rules (integers from numbers or decimal texts, texts from texts or
// numbers, missing keys left empty, fields without a value left out of requests).
#include "model/BriefInformationList.h"
#include "model/KXBannerInfo.h"
#include "model/KXGetUserInfoModel.h"
#include "model/KXHomeNews.h"
#include "model/KXLaunchInfo.h"
#include "model/KXServerResponse.h"
#include "model/KXSetUserInfoModel.h"
#include "model/KXUserLoginParam.h"
#include "model/MedicalRecordModel.h"
#include "model/QWInformationParamModel.h"
#include "model/QWLoginParamModel.h"
#include "model/QWRegisterParamModel.h"
#include "model/QWServerResponse.h"
#include "model/Sysmajordisease.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

class TestServerModels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void envelopes()
    {
        const auto kx =
            KXServerResponse::fromJson(json(R"({"return_code":"Success","return_msg":12,"return_info":[1]})"));
        QVERIFY(kx.isSuccess());
        QCOMPARE(kx.return_msg, QString("12"));
        QVERIFY(kx.return_info.isArray());
        QVERIFY(!KXServerResponse::fromJson(json(R"({"return_code":"SUCCESS"})")).isSuccess());
        QVERIFY(!KXServerResponse::fromJson(json(R"({"return_code":"Success "})")).isSuccess());

        const auto empty = KXServerResponse::fromJson(QJsonArray {1, 2});
        QVERIFY(empty.return_code.isNull());
        QVERIFY(empty.return_msg.isNull());
        QVERIFY(empty.return_info.isUndefined());

        const auto qw = QWServerResponse::fromJson(json(R"({"code":10006,"message":null})"));
        QCOMPARE(qw.code, QString("10006"));
        QVERIFY(qw.message.isNull());
        QVERIFY(qw.result.isUndefined());
    }

    void profileRequestParameters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<qint64>("sex");
        QTest::addColumn<QVariantMap>("params");
        QTest::newRow("full") << "Li"
                              << "1990-01-02" << qint64(2)
                              << QVariantMap {
                                     {"token", "t"}, {"name", "Li"}, {"sex", qint64(2)}, {"age", "1990-01-02"}};
        QTest::newRow("no name, sex unset")
            << QString() << QString() << qint64(0) << QVariantMap {{"token", "t"}, {"sex", qint64(0)}};
        QTest::newRow("empty name is a value")
            << "" << QString() << qint64(1) << QVariantMap {{"token", "t"}, {"name", ""}, {"sex", qint64(1)}};
    }

    void profileRequestParameters()
    {
        QFETCH(QString, name);
        QFETCH(QString, birthday);
        QFETCH(qint64, sex);
        QFETCH(QVariantMap, params);
        KXSetUserInfoModel m;
        m.token = "t";
        m.name = name;
        m.birthday = birthday;
        m.sex = sex;
        QCOMPARE(m.toParams(), params);
        // The key replacement works both ways.
        const auto back = KXSetUserInfoModel::fromJson(QJsonObject::fromVariantMap(params));
        QCOMPARE(back.birthday, birthday);
        QCOMPARE(back.name, name);
    }

    void requestModels()
    {
        QWInformationParamModel news;
        QCOMPARE(news.toParams(),
                 (QVariantMap {{"classid", qint64(0)}, {"classid1", qint64(0)}, {"id", qint64(0)}, {"d", qint64(0)}}));
        news.ID = 57;
        QCOMPARE(news.toParams().value("id").toLongLong(), 57);

        KXUserLoginParam login;
        login.phone = "a@b.cn";
        QCOMPARE(login.toParams(), (QVariantMap {{"phone", "a@b.cn"}}));

        QWLoginParamModel qwLogin;
        qwLogin.name = "n";
        qwLogin.pass = "p";
        QCOMPARE(qwLogin.toParams(), (QVariantMap {{"name", "n"}, {"pass", "p"}}));

        QWRegisterParamModel reg;
        reg.telephone = "1";
        reg.nickname = "k";
        QCOMPARE(reg.toParams(), (QVariantMap {{"telephone", "1"}, {"nickname", "k"}}));

        const auto disease = Sysmajordisease::fromJson(json(R"({"id":"8","major":"M","disease":"D"})"));
        QCOMPARE(disease.diseaseID, 8);
        QCOMPARE(disease.toParams().value("id").toLongLong(), 8);
    }

    void replyModels()
    {
        const auto person =
            KXGetUserInfoModel::fromJson(json(R"({"id":" 31 ","name":7,"sex":"2","age":"1990-02-03"})"));
        QCOMPARE(person.memberID, 31);
        QCOMPARE(person.name, QString("7"));
        QCOMPARE(person.sex, 2);
        QCOMPARE(person.birthday, QString("1990-02-03"));
        QVERIFY(person.create_time.isNull());

        const auto banners = KXBannerInfo::fromJson(json(
            R"({"IndexAdvert":[{"url":"u1","value":"3","mark":"m"},{"url":"u2"}],"LtAdvert":[{"url":"u3","value":4.0}]})"));
        QCOMPARE(banners.topBanner.size(), 2);
        QCOMPARE(banners.topBanner[0].url, QString("u1"));
        QCOMPARE(banners.topBanner[0].value, 3);
        QCOMPARE(banners.topBanner[1].value, 0);
        QVERIFY(banners.topBanner[1].mark.isNull());
        QCOMPARE(banners.bottomBanner.size(), 1);
        QCOMPARE(banners.bottomBanner[0].value, 4);

        const auto item = KXHomeNews::fromJson(json(R"({"id":5,"title":"T","img_url":"I"})"));
        QCOMPARE(item.ID, 5);
        QVERIFY(item.content.isNull());

        const auto list = BriefInformationList::fromJson(json(R"({"newsList":[{"id":"9","publish_date":20240102}]})"));
        QCOMPARE(list.newsList.size(), 1);
        QCOMPARE(list.newsList[0].ID, 9);
        QCOMPARE(list.newsList[0].publish_date, QString("20240102"));

        const auto records =
            MedicalRecordModel::fromJson(json(R"({"recordList":[{"set_day":"d","hospital_id":"12"}]})"));
        QCOMPARE(records.recordList.size(), 1);
        QCOMPARE(records.recordList[0].hospital_id, 12);
    }

    void launchFlag_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("open");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("text 1") << QByteArray(R"("1")") << true;
        QTest::newRow("text true") << QByteArray(R"("true")") << true;
        QTest::newRow("text no") << QByteArray(R"("no")") << false;
        QTest::newRow("null") << QByteArray("null") << false;
    }

    void launchFlag()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, open);
        const auto info =
            KXLaunchInfo::fromJson(QJsonDocument::fromJson(R"({"open":)" + value + R"(,"time":"3"})").object());
        QCOMPARE(info.open, open);
        QCOMPARE(info.time, 3);
    }
};

QTEST_GUILESS_MAIN(TestServerModels)
#include "tst_servermodels.moc"
