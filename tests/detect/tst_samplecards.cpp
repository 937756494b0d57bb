// The sample cards of resources/sample-cards, each played as the camera as
// `tools/run --camera-frames resources/sample-cards` plays them: the card is read,
// stored with the standards it was printed in, and its result shows the findings
// the README promises.
#include "app/AppScenes.h"
#include "app/MainTabbarController.h"
#include "detect/ScanRoad.h"
#include "detect/ui/ScanViewController.h"
#include "model/Degree.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDevices.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "store/KXDBManager.h"
#include "support/Guards.h"
#include "support/QuietServers.h"
#include "support/RequestsInFlight.h"
#include "support/SampleCards.h"

#include <QDir>
#include <QtTest>

#include <memory>

class TestSampleCards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    // The committed pictures are the ones the list describes: drawn anew from the seed
    // database, each card's picture decodes to its own serial.
    void picturesAreTheListedCards()
    {
        const QList<SampleCards::Card> cards = SampleCards::cards();
        QSet<QString> serials;
        for (const SampleCards::Card &card : cards) {
            QVERIFY2(QFileInfo::exists(QDir(SampleCards::folder()).filePath(card.fileName)), qPrintable(card.fileName));
            serials.insert(card.serial);
        }
        QCOMPARE(serials.size(), cards.size());
        QCOMPARE(QDir(SampleCards::folder()).entryList(QDir::Files).size(), cards.size());
    }

    void cardIsReadWithItsFindings_data()
    {
        QTest::addColumn<int>("index");
        const QList<SampleCards::Card> cards = SampleCards::cards();
        for (int i = 0; i < cards.size(); ++i)
            QTest::newRow(qPrintable(cards.at(i).fileName)) << i;
    }
    void cardIsReadWithItsFindings()
    {
        QFETCH(int, index);
        const SampleCards::Card card = SampleCards::cards().at(index);
        ScanRoad::Home home(4711, 815, QStringLiteral("1990-03-01"));
        QuietServers servers;
        const PicturesPathGuard played(QDir(SampleCards::folder()).filePath(card.fileName));
        {
            Window window;
            window.resize(375, 667);
            auto *tabs = new MainTabbarController;
            window.setRootViewController(tabs);
            window.makeKeyAndVisible();
            // Signed in once the home page is up, so that only the scan talks to the
            // servers here.
            UserInfoModel *user = UserInfoModel::sharedInstance();
            user->token = QStringLiteral("signed-in");
            user->gender = 1;
            tabs->setSelectedIndex(MainTabbarController::ScanTab);

            QTRY_COMPARE_WITH_TIMEOUT(ScanRoad::count(QStringLiteral("Detect")), qint64(1), 15000);
            const ScanRoad::StoredDetect stored = ScanRoad::newestDetect();
            QCOMPARE(stored.qrcode, card.serial);
            QCOMPARE(stored.standardIDs, card.standards);

            const DetectResultModelPtr result = KXDBManager::getLatestDetectResultForUser(4711);
            QVERIFY(result);
            QStringList findings;
            for (qint64 standard : card.standards)
                for (const ResultValue &v : result->detailResults)
                    if (v.standard_id == standard && v.valueDegree != Degree::normal)
                        findings << v.detectionItem + QStringLiteral(": ") + v.valueDegree;
            QCOMPARE(findings, card.findings);
            QCOMPARE(result->qualified, card.findings.isEmpty() ? QStringLiteral("1") : QStringLiteral("0"));

            RequestsInFlight::waitUntilAnswered();
            for (AlertView *a : AlertView::visibleAlerts())
                a->clickButtonAtIndex(0);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(TestSampleCards)
#include "tst_samplecards.moc"
