// A user's whole journey through the application, offscreen: the application
// started as the entry point starts it, against the stand-in servers in a child
// process, in a fresh application home, driven by taps, swipes and typing only
// (support/Journey.h walks it). Each step is one test function, run in order; the
// first step that misbehaves fails with the step's name, and the later steps are
// skipped.
#include "support/Journey.h"

#include <QtTest>

class TestJourney : public QObject
{
    Q_OBJECT

    Journey m_journey;
    QString m_stoppedAt;

private slots:
    void initTestCase() { QVERIFY2(m_journey.prepare(), qPrintable(m_journey.error())); }

    void init()
    {
        if (!m_stoppedAt.isEmpty())
            QSKIP(qPrintable(QStringLiteral("the journey stopped at %1").arg(m_stoppedAt)));
    }

    void cleanup()
    {
        if (QTest::currentTestFailed() && m_stoppedAt.isEmpty())
            m_stoppedAt = QString::fromLatin1(QTest::currentTestFunction());
    }

    void cleanupTestCase() { m_journey.quit(); }

    void step1_firstLaunch() { QVERIFY2(m_journey.firstLaunch(), qPrintable(m_journey.error())); }

    void step2_registerFromTheScanTab() { QVERIFY2(m_journey.registerFromTheScanTab(), qPrintable(m_journey.error())); }

    void step3_scanACard() { QVERIFY2(m_journey.scanACard(), qPrintable(m_journey.error())); }

    void step4_readTheResults() { QVERIFY2(m_journey.readTheResults(), qPrintable(m_journey.error())); }

    void step5_readAnArticle() { QVERIFY2(m_journey.readAnArticle(), qPrintable(m_journey.error())); }

    void step6_personalCentreAndSignOut()
    {
        QVERIFY2(m_journey.personalCentreAndSignOut(), qPrintable(m_journey.error()));
    }

    void step7_restart() { QVERIFY2(m_journey.restart(), qPrintable(m_journey.error())); }

    void step8_secondPhone() { QVERIFY2(m_journey.secondPhone(), qPrintable(m_journey.error())); }
};

QTEST_MAIN(TestJourney)
#include "tst_journey.moc"
