#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "support/TestHome.h"

#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAreKeptInTheHomesPreferencesFile()
    {
        TestHome home;
        QVERIFY(!UserDefaults::contains("hideInforView"));
        QVERIFY(!UserDefaults::value("hideInforView").isValid());
        QCOMPARE(UserDefaults::value("hideInforView", "NO").toString(), QStringLiteral("NO"));

        UserDefaults::setValue("hideInforView", "YES");
        QVERIFY(UserDefaults::contains("hideInforView"));
        QVERIFY(UserDefaults::synchronize());
        QVERIFY(QFileInfo(AppEnvironment::preferencesPath()).isFile());
        QVERIFY(AppEnvironment::preferencesPath().startsWith(home.path()));

        QSettings file(AppEnvironment::preferencesPath(), QSettings::IniFormat);
        QCOMPARE(file.value("hideInforView").toString(), QStringLiteral("YES"));

        UserDefaults::remove("hideInforView");
        QVERIFY(!UserDefaults::contains("hideInforView"));
    }

    void switchingHomesSwitchesPreferences()
    {
        TestHome home; // restores the home afterwards
        QTemporaryDir a;
        QTemporaryDir b;
        AppEnvironment::setHomePath(a.path());
        UserDefaults::setValue("hideInforView", "YES");
        AppEnvironment::setHomePath(b.path());
        QVERIFY(!UserDefaults::contains("hideInforView"));
        UserDefaults::setValue("other", 1);
        AppEnvironment::setHomePath(a.path());
        QCOMPARE(UserDefaults::value("hideInforView").toString(), QStringLiteral("YES"));
        QVERIFY(!UserDefaults::contains("other"));
        AppEnvironment::setHomePath(b.path());
        QCOMPARE(UserDefaults::value("other").toInt(), 1);
    }

    void emptyTextIsNotAbsent()
    {
        TestHome home;
        UserDefaults::setValue("empty", QStringLiteral(""));
        UserDefaults::synchronize();
        QVERIFY(UserDefaults::contains("empty"));
        QCOMPARE(UserDefaults::value("empty").toString(), QStringLiteral(""));
    }
};

QTEST_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
