// The medical records from the stand-in with their score ring, and the disease form.
#include "account/DiseaseRecordsTableViewController.h"
#include "account/MedicalRecordTableViewCell.h"
#include "account/MedicalRecordTableViewController.h"
#include "app/AppScenes.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "support/ProfileFixture.h"
#include "support/ScreenStack.h"
#include "support/ScriptedHttpPeer.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"
#include "util/ui/QWPieChartView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QtTest>

namespace {
struct Stack : ScreenStack
{
    ViewController *settings = at(0);
};

QColor textColour(QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}
} // namespace

class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    void medicalRecordsFromTheServer()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack stack;
        auto *screen = qobject_cast<MedicalRecordTableViewController *>(
            QWUtils::getControllerInstanceInStoryboard("Others", "MedicalRecordTableViewController"));
        QVERIFY(screen);
        stack.nav->pushViewController(screen, true);
        QVERIFY(!screen->recordList()); // absent until the reply
        QTRY_VERIFY_WITH_TIMEOUT(screen->recordList().has_value(), 15000);
        TableView *table = screen->tableView();
        QCOMPARE(table->numberOfRowsInSection(0), 3);
        QCOMPARE(table->rowHeight(), 80.0);
        QVERIFY(table->tableFooterView());

        auto *cell = qobject_cast<MedicalRecordTableViewCell *>(table->cellForRowAtIndexPath(IndexPath(0, 0)));
        QVERIFY(cell && cell->isVisible());
        const RecordModel first = screen->recordList()->first();
        QCOMPARE(cell->dateLabel()->text(), first.set_day);
        QCOMPARE(cell->doctorLabel()->text(), QStringLiteral("12 | 肾内科 | 王建国"));
        QCOMPARE(cell->scoreLabel()->text(), QStringLiteral("就医评分:99分"));
        QCOMPARE(cell->piechart()->score(), 99);
        QCOMPARE(textColour(cell->scoreLabel()), KXColorHelper::systemGreen());
        QCOMPARE(cell->selectionStyle(), TableViewCell::SelectionStyleNone);
    }

    void emptyOrFailedRepliesLeaveAnEmptyList_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("empty list") << QByteArray(R"({"code":"10006","result":{"record.list":[]}})");
        QTest::newRow("refused") << QByteArray(R"({"code":"10002","message":"登录已失效"})");
        QTest::newRow("garbage") << QByteArray("<html>oops</html>");
    }

    void emptyOrFailedRepliesLeaveAnEmptyList()
    {
        QFETCH(QByteArray, reply);
        TestHome home;
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::json(reply));
        ServerConfig::setDetectServer(peer.baseUrl());
        UserInfoModel::sharedInstance()->token = QStringLiteral("t0");
        Stack stack;
        auto *screen = new MedicalRecordTableViewController;
        stack.nav->pushViewController(screen, true);
        QTRY_COMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.lastRequest().path, QStringLiteral("/customer/customerGetRecord"));
        QTest::qWait(50);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 0);
        QVERIFY(AlertView::visibleAlerts().isEmpty()); // silent
        ServerConfig::setDetectServer(QString());
        UserInfoModel::resetSharedInstanceForTesting();
    }

    void scoreBandsColourTheRing_data()
    {
        QTest::addColumn<qint64>("score");
        QTest::addColumn<QColor>("main");
        QTest::addColumn<QColor>("back");
        const QColor green = KXColorHelper::systemGreen(), greenBack = KXColorHelper::systemBackColorForGreen();
        const QColor yellow = KXColorHelper::systemYellow(), yellowBack = KXColorHelper::systemBackColorforYellow();
        const QColor orange = KXColorHelper::systemOrange(), orangeBack = KXColorHelper::systemBackColorForOrange();
        const QColor red = KXColorHelper::systemRed(), redBack = KXColorHelper::systemBackColorForRed();
        QTest::newRow("100") << qint64(100) << green << greenBack;
        QTest::newRow("90") << qint64(90) << green << greenBack;
        QTest::newRow("89") << qint64(89) << yellow << yellowBack;
        QTest::newRow("75") << qint64(75) << yellow << yellowBack;
        QTest::newRow("74") << qint64(74) << orange << orangeBack;
        QTest::newRow("60") << qint64(60) << orange << orangeBack;
        QTest::newRow("59") << qint64(59) << red << redBack;
        QTest::newRow("101") << qint64(101) << red << redBack;
        QTest::newRow("-1") << qint64(-1) << red << redBack;
    }

    void scoreBandsColourTheRing()
    {
        QFETCH(qint64, score);
        QFETCH(QColor, main);
        QFETCH(QColor, back);
        MedicalRecordTableViewCell cell;
        cell.setScore(score);
        QCOMPARE(cell.score(), score);
        QCOMPARE(cell.scoreLabel()->text(), QStringLiteral("就医评分:%1分").arg(score));
        QCOMPARE(textColour(cell.scoreLabel()), main);
        QCOMPARE(cell.piechart()->circleHighlightColor(), main);
        QCOMPARE(cell.piechart()->circleBackgroundColor(), back);
    }

    void doctorLineSeparatesItsThreeParts()
    {
        RecordModel r;
        r.hospital_id = 12;
        r.department = QStringLiteral("肾内科 %1");
        r.realname = QStringLiteral("李 | 四");
        QCOMPARE(MedicalRecordTableViewController::doctorLine(r), QStringLiteral("12 | 肾内科 %1 | 李 | 四"));
    }

    void diseaseFormConfirmsWithoutChangingAnything()
    {
        ProfileFixture f;
        Stack stack;
        UserInfoModel *user = f.user();
        user->realname = QStringLiteral("张三");
        user->saveOrUpdate();
        auto *screen = qobject_cast<DiseaseRecordsTableViewController *>(
            QWUtils::getControllerInstanceInStoryboard("Others", "DiseaseRecordsTableViewController"));
        QVERIFY(screen);
        stack.nav->pushViewController(screen, true);
        TableView *table = screen->tableView();
        QCOMPARE(screen->heightForHeaderInSection(table, 0), 15.0);
        QCOMPARE(screen->heightForHeaderInSection(table, 1), std::numeric_limits<double>::min());
        QCOMPARE(screen->heightForHeaderInSection(table, 2), 15.0);
        // A tap on a row only removes its selection.
        TableViewCell *row = table->cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(30, 20));
        QVERIFY(!table->indexPathForSelectedRow().isValid());
        QCOMPARE(stack.nav->topViewController(), screen);

        QVERIFY(screen->confirmButton());
        QTest::mouseClick(screen->confirmButton(), Qt::LeftButton);
        QCOMPARE(stack.nav->topViewController(), stack.settings);
        ProfileFixture::restart();
        QCOMPARE(f.user()->realname, QStringLiteral("张三"));
    }
};

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
