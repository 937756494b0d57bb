#include "platform/JsonMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// The key rules every model follows when it reads a server reply.
class TestJsonMapper : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void integers_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("number") << QJsonValue(42) << qint64(42);
        QTest::newRow("negative number") << QJsonValue(-7) << qint64(-7);
        QTest::newRow("fraction cut toward zero") << QJsonValue(-2.9) << qint64(-2);
        QTest::newRow("decimal text") << QJsonValue(QStringLiteral("10006")) << qint64(10006);
        QTest::newRow("text with spaces") << QJsonValue(QStringLiteral(" 12 ")) << qint64(12);
        QTest::newRow("decimal text with fraction") << QJsonValue(QStringLiteral("12.0")) << qint64(12);
        QTest::newRow("text that is no number") << QJsonValue(QStringLiteral("abc")) << qint64(0);
        QTest::newRow("empty text") << QJsonValue(QStringLiteral("")) << qint64(0);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << qint64(0);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << qint64(0);
        QTest::newRow("bool") << QJsonValue(true) << qint64(0);
        QTest::newRow("array") << QJsonValue(QJsonArray {1}) << qint64(0);
        QTest::newRow("huge number") << QJsonValue(1e300) << std::numeric_limits<qint64>::max();
    }
    void integers()
    {
        QFETCH(QJsonValue, value);
        QFETCH(qint64, expected);
        QCOMPARE(JsonMapper::toInt(value), expected);
    }

    void texts_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("absent");
        QTest::newRow("text") << QJsonValue(QStringLiteral("李明")) << QStringLiteral("李明") << false;
        QTest::newRow("empty text stays empty") << QJsonValue(QStringLiteral("")) << QString("") << false;
        QTest::newRow("whole number") << QJsonValue(10000) << QStringLiteral("10000") << false;
        QTest::newRow("fraction, shortest form") << QJsonValue(0.1) << QStringLiteral("0.1") << false;
        QTest::newRow("fraction 2.675") << QJsonValue(2.675) << QStringLiteral("2.675") << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << QString() << true;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QString() << true;
        QTest::newRow("object") << QJsonValue(QJsonObject {{"a", 1}}) << QString() << true;
    }
    void texts()
    {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QFETCH(bool, absent);
        const QString text = JsonMapper::toText(value);
        QCOMPARE(text.isNull(), absent);
        QCOMPARE(text, expected);
    }

    void objectsFromObjectsOrTheirText()
    {
        bool ok = false;
        const QJsonObject direct = JsonMapper::toObject(QJsonObject {{"id", 3}}, &ok);
        QVERIFY(ok);
        QCOMPARE(direct.value("id").toInt(), 3);

        const QJsonObject fromText = JsonMapper::toObject(QStringLiteral("{\"id\":4,\"spot\":0}"), &ok);
        QVERIFY(ok);
        QCOMPARE(fromText.value("id").toInt(), 4);

        QVERIFY(JsonMapper::toObject(QStringLiteral("[1,2]"), &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(JsonMapper::toObject(QStringLiteral("{broken"), &ok).isEmpty());
        QVERIFY(!ok);
        QVERIFY(JsonMapper::toObject(QJsonValue(5), &ok).isEmpty());
        QVERIFY(!ok);
    }

    void compactTextHasNoSpaces()
    {
        const QString text = JsonMapper::compactText(QJsonObject {{"id", 0}, {"value_r", 12}});
        QVERIFY(!text.contains(QLatin1Char(' ')));
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).object().value("value_r").toInt(), 12);
    }
};

QTEST_GUILESS_MAIN(TestJsonMapper)
#include "tst_jsonmapper.moc"
