#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "store/KXCacheManager.h"
#include "support/TestHome.h"

#include <QFile>
#include <QSettings>
#include <QTest>

class TestKXCacheManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void neverWrittenReadsAsNone()
    {
        TestHome home;
        QVERIFY(!KXCacheManager::getTopBannerImage().has_value());
        QVERIFY(!KXCacheManager::getBottomBannerImage().has_value());
    }

    void arraysComeBackWhole_data()
    {
        QTest::addColumn<QStringList>("addresses");
        QTest::newRow("empty array") << QStringList();
        QTest::newRow("one address") << QStringList {"http://a.example/1.png"};
        QTest::newRow("one empty text") << QStringList {""};
        QTest::newRow("in banner order") << QStringList {"http://a.example/3.png", "http://a.example/1.png",
                                                         "http://a.example/2.png"};
        QTest::newRow("awkward characters")
            << QStringList {"http://a.example/p?x=1,2;y=\"3\"", QStringLiteral("http://图片.example/横幅 1.jpg"),
                            "@Invalid()", "  padded  ", "back\\slash"};
    }

    void arraysComeBackWhole()
    {
        QFETCH(QStringList, addresses);
        TestHome home;
        KXCacheManager::setTopBannerImage(addresses);
        QCOMPARE(KXCacheManager::getTopBannerImage(), std::optional<QStringList>(addresses));
        QVERIFY(!KXCacheManager::getBottomBannerImage().has_value());

        // Written to storage at once: another reader of the file sees the same array.
        QSettings file(AppEnvironment::preferencesPath(), QSettings::IniFormat);
        QVERIFY(file.contains("kTopBannerImageKey"));
    }

    void arraysComeBackWholeAfterARestart_data() { arraysComeBackWhole_data(); }

    void arraysComeBackWholeAfterARestart()
    {
        // The preferences as the next run finds them: the written file, parsed anew
        // (a new home, so that no settings object of this process has it cached).
        QFETCH(QStringList, addresses);
        QByteArray written;
        {
            TestHome home;
            KXCacheManager::setTopBannerImage(addresses);
            QFile file(AppEnvironment::preferencesPath());
            QVERIFY(file.open(QIODevice::ReadOnly));
            written = file.readAll();
        }
        TestHome next;
        QFile file(AppEnvironment::preferencesPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(written);
        file.close();
        QCOMPARE(KXCacheManager::getTopBannerImage(), std::optional<QStringList>(addresses));
        QVERIFY(!KXCacheManager::getBottomBannerImage().has_value());
    }

    void eachWriteReplacesTheWholeArray()
    {
        TestHome home;
        KXCacheManager::setBottomBannerImage({"a", "b", "c"});
        KXCacheManager::setBottomBannerImage({"d"});
        QCOMPARE(KXCacheManager::getBottomBannerImage(), std::optional<QStringList>(QStringList {"d"}));
        KXCacheManager::setTopBannerImage({"t"});
        QCOMPARE(KXCacheManager::getBottomBannerImage(), std::optional<QStringList>(QStringList {"d"}));
    }

    void cacheFollowsTheHome()
    {
        {
            TestHome first;
            KXCacheManager::setTopBannerImage({"first"});
        }
        TestHome second;
        QVERIFY(!KXCacheManager::getTopBannerImage().has_value());
    }
};

QTEST_MAIN(TestKXCacheManager)
#include "tst_kxcachemanager.moc"
