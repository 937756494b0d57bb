#include "model/DetailValue.h"
#include "model/DetectResultModel.h"
#include "model/ResultValue.h"
#include "model/ScannedResult.h"
#include "platform/AppEnvironment.h"
#include "support/TestHome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <ctime>

namespace {

ResultValue item(const QString &degree, const QString &department, qint64 itemID)
{
    ResultValue value;
    value.valueDegree = degree;
    value.department = department;
    value.item_id = itemID;
    return value;
}

QJsonObject valueObject(qint64 id, qint64 standard, qint64 r, qint64 g, qint64 b, qint64 spot)
{
    return QJsonObject {{"id", id},    {"standard_id", standard}, {"value_r", r}, {"value_g", g}, {"value_b", b},
                        {"spot", spot}};
}

QJsonObject record(const QString &qrcode, bool thirdAsText)
{
    QJsonObject r;
    r.insert("id", 999); // the record's own id is not kept
    r.insert("detect", QJsonObject {{"user_id", "42"},
                                    {"home_id", 7},
                                    {"score", 88},
                                    {"qualified", 1},
                                    {"product_id", "2"},
                                    {"detect_age_month", 400},
                                    {"detect_date", "2024-07-01 08:00:00"},
                                    {"qrcode", qrcode},
                                    {"detail", "PellundDetail"},
                                    {"unknown", "ignored"}});
    for (int i = 1; i <= 12; ++i) {
        const QJsonObject v = valueObject(100 + i, 10 * i, i, 2 * i, 3 * i, 0);
        if (i == 3 && thirdAsText)
            r.insert(QStringLiteral("value_%1").arg(i), QString::fromUtf8(QJsonDocument(v).toJson()));
        else
            r.insert(QStringLiteral("value_%1").arg(i), v);
    }
    return r;
}

} // namespace

class TestResultModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resetResultsOrder_data()
    {
        QTest::addColumn<QStringList>("degrees");
        QTest::addColumn<QStringList>("sorted");
        QTest::addColumn<QString>("worst");

        QTest::newRow("mixed") << QStringList {"正常", "重症", "轻症", "重症", "中症"}
                               << QStringList {"重症", "重症", "中症", "轻症", "正常"} << "重症";
        QTest::newRow("absent and unknown words end normal and last")
            << QStringList {QString(), "轻症", "阳性", "", "正常"}
            << QStringList {"轻症", "正常", "正常", "正常", "正常"} << "轻症";
        QTest::newRow("all normal") << QStringList {"正常", "正常"} << QStringList {"正常", "正常"} << "正常";
        QTest::newRow("letters are not kept")
            << QStringList {"A", "B", "C"} << QStringList {"正常", "正常", "正常"} << "正常";
    }

    void resetResultsOrder()
    {
        QFETCH(QStringList, degrees);
        QFETCH(QStringList, sorted);
        QFETCH(QString, worst);

        DetectResultModel model;
        for (int i = 0; i < degrees.size(); ++i)
            model.detailResults.append(item(degrees.at(i), QStringLiteral("科%1").arg(i), i));
        model.resetResultsOrder();

        QStringList got;
        for (const ResultValue &v : model.detailResults)
            got << v.valueDegree;
        QCOMPARE(got, sorted);
        QCOMPARE(model.valueDegree, worst);
        QCOMPARE(model.department, model.detailResults.first().department);
        QCOMPARE(model.eachItemNormal(), worst == QStringLiteral("正常"));
        // The department is that of an item which really had the worst degree.
        const QString firstDegree = degrees.at(model.detailResults.first().item_id);
        const bool known = firstDegree == QStringLiteral("重症") || firstDegree == QStringLiteral("中症")
                           || firstDegree == QStringLiteral("轻症");
        QCOMPARE(known ? firstDegree : QStringLiteral("正常"), worst);
    }

    void resetResultsOrderWithoutItemsLeavesDegreeAbsent()
    {
        DetectResultModel model;
        model.resetResultsOrder();
        QVERIFY(model.valueDegree.isNull());
        QVERIFY(model.department.isNull());
        QVERIFY(!model.eachItemNormal());
    }

    void letterConversionsRoundTrip()
    {
        DetectResultModel model;
        for (const char *degree : {"重症", "中症", "轻症", "正常"})
            model.detailResults.append(item(QString::fromUtf8(degree), QString(), 0));
        model.convertValueDegreeString2Letter();
        QStringList letters;
        for (const ResultValue &v : model.detailResults)
            letters << v.valueDegree;
        QCOMPARE(letters, (QStringList {"A", "B", "C", "D"}));
        model.convertValueLetter2DegreeString();
        QCOMPARE(model.detailResults.at(1).valueDegree, QStringLiteral("中症"));
        QCOMPARE(model.detailResults.at(3).valueDegree, QStringLiteral("正常"));
    }

    void timeIntervalSinceNow_data()
    {
        QTest::addColumn<QString>("dateString");
        QTest::addColumn<QString>("expected");
        // now is 2024-07-31 12:00:00 local time
        QTest::newRow("23 hours back") << "2024-07-30 13:00:00"
                                       << "0天";
        QTest::newRow("49 hours back") << "2024-07-29 11:00:00"
                                       << "2天";
        QTest::newRow("date only, 10 days back") << "2024-07-21"
                                                 << "10天";
        QTest::newRow("future") << "2024-08-03 12:00:00"
                                << "-3天";
        QTest::newRow("unreadable counts as now") << "2024/07/01"
                                                  << "0天";
        QTest::newRow("absent counts as now") << QString() << "0天";
    }

    void timeIntervalSinceNow()
    {
        QFETCH(QString, dateString);
        QFETCH(QString, expected);
        TestHome home;
        AppEnvironment::setNow(QDateTime(QDate(2024, 7, 31), QTime(12, 0)));
        DetectResultModel model;
        model.dateString = dateString;
        QCOMPARE(model.timeIntervalSinceNow(), expected);
    }

    void suggestedExamineDate_data()
    {
        QTest::addColumn<QString>("dateString");
        QTest::addColumn<QString>("expected");
        // now is 2024-07-31 23:30:00 in UTC+8: a date read in another zone than it
        // was written in would move to the next day.
        QTest::newRow("10 days old: 20 days ahead") << "2024-07-21 23:30:00"
                                                    << "2024-08-20";
        QTest::newRow("40 days old: today") << "2024-06-21 10:00:00"
                                            << "2024-07-31";
        QTest::newRow("exactly 30 days: today") << "2024-07-01 23:30:00"
                                                << "2024-07-31";
        QTest::newRow("unreadable: today") << "21.07.2024"
                                           << "2024-07-31";
        QTest::newRow("absent: today") << QString() << "2024-07-31";
    }

    void suggestedExamineDate()
    {
        QFETCH(QString, dateString);
        QFETCH(QString, expected);
        TestHome home;
        AppEnvironment::setNow(QDateTime(QDate(2024, 7, 31), QTime(23, 30)));
        DetectResultModel model;
        model.dateString = dateString;
        QCOMPARE(model.suggestedExamineDate(), expected);
    }

    void historyReplyWithoutListIsAbsent_data()
    {
        QTest::addColumn<QJsonValue>("result");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("count");
        QTest::newRow("no list key") << QJsonValue(QJsonObject {{"other", 1}}) << false << 0;
        QTest::newRow("null result") << QJsonValue() << false << 0;
        QTest::newRow("empty list") << QJsonValue(QJsonObject {{"detectValueList", QJsonArray()}}) << true << 0;
        QTest::newRow("two records") << QJsonValue(
            QJsonObject {{"detectValueList", QJsonArray {record("Q1", false), record("Q2", false)}}})
                                     << true << 2;
    }

    void historyReplyWithoutListIsAbsent()
    {
        QFETCH(QJsonValue, result);
        QFETCH(bool, present);
        QFETCH(int, count);
        const auto records = ScannedResult::getResultsFromObject(result);
        QCOMPARE(records.has_value(), present);
        if (present)
            QCOMPARE(records->size(), count);
    }

    void historyRecordIsMappedInReplyOrder()
    {
        const QJsonObject result {{"detectValueList", QJsonArray {record("FIRST", false), record("SECOND", true)}}};
        const auto records = ScannedResult::getResultsFromObject(result);
        QVERIFY(records.has_value());
        QCOMPARE(records->size(), 2);
        QCOMPARE(records->at(0).qrcode, QStringLiteral("FIRST"));
        QCOMPARE(records->at(1).qrcode, QStringLiteral("SECOND"));

        const ScannedResult &r = records->at(1);
        QCOMPARE(r.user_id, 42); // number given as text
        QCOMPARE(r.home_id, 7);
        QCOMPARE(r.score, 88);
        QCOMPARE(r.qualified, 1);
        QCOMPARE(r.product_id, 2);
        QCOMPARE(r.detect_age_month, 400);
        QCOMPARE(r.detect_date, QStringLiteral("2024-07-01 08:00:00"));
        QCOMPARE(r.detail, QStringLiteral("PellundDetail"));
        QCOMPARE(r.detailValues.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const DetailValue &v = r.detailValues.at(i);
            QCOMPARE(v.ID, 101 + i);
            QCOMPARE(v.standard_id, 10 * (i + 1));
            QCOMPARE(v.value_g, 2 * (i + 1));
        }
        // The third value came as the JSON text of an object and reads the same.
        QCOMPARE(records->at(1).detailValues.at(2), records->at(0).detailValues.at(2));
    }

    void missingTextsStayAbsent()
    {
        QJsonObject r = record("X", false);
        r.insert("detect", QJsonObject {{"user_id", 1}, {"detail", ""}});
        const ScannedResult s = ScannedResult::fromRecord(r);
        QVERIFY(s.qrcode.isNull());
        QVERIFY(s.detect_date.isNull());
        QVERIFY(!s.detail.isNull());
        QVERIFY(s.detail.isEmpty());
    }

    void uploadParameters_data()
    {
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("qrcode");
        QTest::addColumn<bool>("hasDetail");
        QTest::addColumn<bool>("hasQrcode");
        QTest::newRow("all texts") << "PellundDetail"
                                   << "A123" << true << true;
        QTest::newRow("no detail") << QString() << "A123" << false << true;
        QTest::newRow("empty detail is sent") << "" << QString() << true << false;
    }

    void uploadParameters()
    {
        QFETCH(QString, detail);
        QFETCH(QString, qrcode);
        QFETCH(bool, hasDetail);
        QFETCH(bool, hasQrcode);

        ScannedResult s;
        s.user_id = 42;
        s.score = 73;
        s.detail = detail;
        s.qrcode = qrcode;
        for (int i = 0; i < 12; ++i) {
            DetailValue v;
            v.standard_id = 500 + i;
            v.value_r = 255;
            v.value_g = i;
            s.detailValues.append(v);
        }
        const QVariantMap params = s.convertToServerUploadParamDict();

        QCOMPARE(params.contains("detail"), hasDetail);
        QCOMPARE(params.contains("qrcode"), hasQrcode);
        QVERIFY(!params.contains("detect_date"));
        if (hasDetail)
            QCOMPARE(params.value("detail").toString(), detail);
        // Integers are always sent, 0 included.
        for (const char *key : {"user_id", "home_id", "score", "qualified", "product_id", "detect_age_month"})
            QVERIFY2(params.contains(key), key);
        QCOMPARE(params.value("user_id").toLongLong(), 42);
        QCOMPARE(params.value("home_id").toLongLong(), 0);
        QVERIFY(!params.contains("value_0"));
        QVERIFY(!params.contains("value_13"));
        for (int i = 1; i <= 12; ++i) {
            const QString text = params.value(QStringLiteral("value_%1").arg(i)).toString();
            QVERIFY2(!text.contains(' ') && !text.contains('\n'), qPrintable(text));
            const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
            QCOMPARE(o.size(), 6);
            QCOMPARE(o.value("id").toInteger(), 0);
            QCOMPARE(o.value("standard_id").toInteger(), 500 + i - 1);
            QCOMPARE(o.value("value_g").toInteger(), i - 1);
            QVERIFY(!o.contains("ID"));
        }
    }
};

int main(int argc, char **argv)
{
    // The date tests run in a zone far from UTC, so that a date read in another zone
    // than it was written in shows.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    QCoreApplication app(argc, argv);
    TestResultModels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resultmodels.moc"
