// Property lists of the package: a top-level array of strings, and files that are
// not one.
#include "platform/AppEnvironment.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPropertyList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theItemListOfThePackage()
    {
        const auto items = PropertyList::stringArrayWithContentsOfFile(
            AppEnvironment::pathForResource(QStringLiteral("DetectItem"), QStringLiteral("plist")));
        QVERIFY(items);
        QCOMPARE(items->size(), 12);
        QCOMPARE(items->first(), QStringLiteral("白细胞"));
        QCOMPARE(items->at(9), QStringLiteral("葡萄糖"));
    }

    void files_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QStringList>("strings");
        QTest::newRow("strings") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                               "<string>a &amp; b</string><string></string></array></plist>")
                                 << true << QStringList({"a & b", ""});
        QTest::newRow("empty array") << QByteArray("<plist><array/></plist>") << true << QStringList();
        QTest::newRow("dictionary") << QByteArray("<plist><dict><key>a</key><string>b</string></dict></plist>") << false
                                    << QStringList();
        QTest::newRow("a number inside") << QByteArray("<plist><array><string>a</string><integer>1</integer>"
                                                       "</array></plist>")
                                         << false << QStringList();
        QTest::newRow("not XML") << QByteArray("bplist00\x01\x02") << false << QStringList();
        QTest::newRow("cut off") << QByteArray("<plist><array><string>a</string>") << false << QStringList();
    }

    void files()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, read);
        QFETCH(QStringList, strings);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.plist"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const auto result = PropertyList::stringArrayWithContentsOfFile(path);
        QCOMPARE(result.has_value(), read);
        if (read)
            QCOMPARE(*result, strings);
    }

    void missingFile()
    {
        QVERIFY(!PropertyList::stringArrayWithContentsOfFile(QStringLiteral("/nonexistent/DetectItem.plist")));
    }
};

QTEST_GUILESS_MAIN(TestPropertyList)
#include "tst_propertylist.moc"
