// The result summary screen: the newest stored detection of the current user in the
// three result rows, what the rows open, when it reads again, and the navigation
// bar it makes transparent while it loads.
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/NotificationCenter.h"
#include "platform/SqliteDatabase.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "results/DetectResultViewController.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/ResultScreens.h"
#include "results/SuggestionTableViewCell.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/TestHome.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"
#include "util/ui/QWPieChartView.h"

#include <QLabel>
#include <QTest>
#include <memory>

using namespace DetectionFixtures;
using ResultScreens::Phone;

namespace {
constexpr qint64 kUser = 7;

DetectResultViewController *summary(Phone &phone)
{
    ViewController *screen =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Main"), DetectResultViewController::storyboardID());
    return phone.push(qobject_cast<DetectResultViewController *>(screen));
}

template<typename Cell>
Cell *row(DetectResultViewController *screen, int r)
{
    return qobject_cast<Cell *>(screen->tableView()->cellForRowAtIndexPath(IndexPath(0, r)));
}
} // namespace

class TestResultSummary : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResultScreens::LocalUser> m_user;

private Q_SLOTS:
    void initTestCase() { ResultScreens::setUp(); }
    void init() { m_user = std::make_unique<ResultScreens::LocalUser>(kUser); }
    void cleanup() { m_user.reset(); }

    // Without a stored detection: the fallbacks, and no row opens anything.
    void noDetection()
    {
        Phone phone;
        DetectResultViewController *screen = summary(phone);
        QVERIFY(screen);
        QVERIFY(!screen->latestResult());
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 3);
        for (int r = 0; r < 3; ++r)
            QCOMPARE(screen->tableView()->rectForRowAtIndexPath(IndexPath(0, r)).height(), 120);
        QCOMPARE(row<PredictionTableViewCell>(screen, 0)->predictionTextLabel()->text(),
                 QStringLiteral("建议您立刻进行检查"));
        HealthStatusTableViewCell *ring = row<HealthStatusTableViewCell>(screen, 1);
        QCOMPARE(ring->healthPieChart()->score(), 0);
        QVERIFY(!ring->hintLabel()->isHidden());
        SuggestionTableViewCell *next = row<SuggestionTableViewCell>(screen, 2);
        QCOMPARE(next->dateLabel()->text(), QStringLiteral("建议您立即检查"));
        QCOMPARE(next->timesLabel()->text(), QStringLiteral("1次"));
        for (int r = 0; r < 3; ++r) {
            QVERIFY(ResultScreens::tapRow(screen->tableView(), r));
            QCOMPARE(phone.top(), screen);
        }
    }

    // The newest detection of the user; rows 1 and 2 open its details (no upload
    // road), row 0 nothing.
    void newestDetectionAndItsDetails()
    {
        QVERIFY(store(record(kUser, "A-OLDER-000000001", "2026-07-01 08:00:00", normalStandards(), 95)));
        QVERIFY(store(record(kUser, "A-NEWER-000000002", "2026-07-11 08:00:00", mixedStandards(), 58)));
        QVERIFY(store(record(kUser + 1, "A-OTHER-000000003", "2026-07-12 08:00:00", normalStandards(), 99)));
        Phone phone;
        DetectResultViewController *screen = summary(phone);
        QCOMPARE(screen->latestResult()->qrString, QStringLiteral("A-NEWER-000000002"));
        QCOMPARE(row<HealthStatusTableViewCell>(screen, 1)->healthPieChart()->score(), 58);
        QCOMPARE(row<HealthStatusTableViewCell>(screen, 1)->healthStatusLabel()->text(), QStringLiteral("重症"));

        QVERIFY(ResultScreens::tapRow(screen->tableView(), 0));
        QCOMPARE(phone.top(), screen);
        for (int r : {1, 2}) {
            QVERIFY(ResultScreens::tapRow(screen->tableView(), r));
            auto *detail = qobject_cast<ResultDetailsViewController *>(phone.top());
            QVERIFY(detail);
            QCOMPARE(detail->resultInfo(), screen->latestResult());
            QVERIFY(!detail->navigationItem()->rightBarButtonItem());
            QVERIFY(!screen->tableView()->indexPathForSelectedRow().isValid());
            phone.pop();
        }
    }

    // A new detection: read again on "kNewDetectResultNotification", and when the
    // store announces it.
    void readsAgainWhenANewDetectionIsStored()
    {
        Phone phone;
        DetectResultViewController *screen = summary(phone);
        QVERIFY(!screen->latestResult());
        QVERIFY(store(record(kUser, "A-FIRST-000000001", "2026-07-01 08:00:00", normalStandards(), 95)));
        QTRY_VERIFY(screen->latestResult()); // detectionsChanged
        QCOMPARE(row<PredictionTableViewCell>(screen, 0)->predictionTextLabel()->text(),
                 QStringLiteral("恭喜您身体状况良好"));

        // Written behind the store's back: only the notification tells.
        SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadWrite);
        QVERIFY(db.exec(QStringLiteral("UPDATE Detect SET score = 41")));
        db.close();
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kNewDetectResultNotification);
        QCOMPARE(screen->latestResult()->score, 41);
        QCOMPARE(row<HealthStatusTableViewCell>(screen, 1)->healthPieChart()->score(), 41);
    }

    // The bar is transparent while the summary shows; after a pushed screen it stays
    // non-translucent.
    void navigationBarLook()
    {
        Phone phone;
        NavigationBar *bar = phone.nav()->navigationBar();
        DetectResultViewController *screen = summary(phone);
        QVERIFY(bar->isTranslucent());
        QVERIFY(bar->isTransparent());
        QVERIFY(bar->effectiveShadowImage().has_value() && bar->effectiveShadowImage()->isNull());
        // The blue band under the transparent bar, the page colour below it.
        const QImage picture = phone.window().grab().toImage();
        const qreal dpr = picture.devicePixelRatio();
        QCOMPARE(picture.pixelColor(int(5 * dpr), int(30 * dpr)), QColor(0x21, 0x94, 0xd3));
        QVERIFY(store(record(kUser, "A-FIRST-000000001", "2026-07-01 08:00:00", normalStandards(), 95)));
        QTRY_VERIFY(screen->latestResult());
        QVERIFY(ResultScreens::tapRow(screen->tableView(), 1));
        QVERIFY(phone.top() != screen);
        QVERIFY(!bar->isTranslucent());
        phone.pop();
        QCOMPARE(phone.top(), screen);
        QVERIFY(!bar->isTranslucent());
    }
};

QTEST_MAIN(TestResultSummary)
#include "tst_resultsummary.moc"
