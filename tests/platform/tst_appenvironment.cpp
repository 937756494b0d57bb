#include "platform/AppEnvironment.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestAppEnvironment : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void homeIsTheTestsOwn()
    {
        TestHome home;
        QCOMPARE(AppEnvironment::homePath(), home.path());
        QVERIFY(QFileInfo(AppEnvironment::documentsPath()).isDir());
        QVERIFY(AppEnvironment::documentsPath().startsWith(home.path()));
    }

    void seedDatabaseIsInThePackage()
    {
        QVERIFY2(QFileInfo::exists(AppEnvironment::pathForResource("Kelvura_core", "db")),
                 qPrintable(AppEnvironment::bundlePath()));
    }

    void clockCanBeFrozen()
    {
        TestHome home;
        const QDateTime fixed(QDate(2024, 7, 21), QTime(23, 30));
        AppEnvironment::setNow(fixed);
        QCOMPARE(AppEnvironment::now(), fixed);
        AppEnvironment::setNow(QDateTime());
        QVERIFY(qAbs(AppEnvironment::now().secsTo(QDateTime::currentDateTime())) < 5);
    }
};

QTEST_GUILESS_MAIN(TestAppEnvironment)
#include "tst_appenvironment.moc"
