// The history screen against the stand-in: the synchronisation each new screen runs,
// paging by tens, deletion of a detection with its item values, the rows' rings and
// degrees, and the detail screen a row opens (without upload).
#include "detect/KXColor.h"
#include "model/UserInfoModel.h"
#include "platform/SqliteDatabase.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/RefreshControl.h"
#include "results/HistoryTableViewCell.h"
#include "results/HistoryTableViewController.h"
#include "results/ResultDetailsViewController.h"
#include "results/ResultScreens.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/ScriptedHttpPeer.h"
#include "support/Scrolling.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"
#include "util/ui/QWPieChartView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace DetectionFixtures;
using ResultScreens::Phone;

namespace {

// A new history screen on the phone, once its synchronisation has ended.
HistoryTableViewController *history(Phone &phone)
{
    auto *screen = qobject_cast<HistoryTableViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), HistoryTableViewController::storyboardID()));
    if (!screen)
        return nullptr;
    QSignalSpy synchronised(screen, &HistoryTableViewController::synchronised);
    phone.push(screen);
    if (synchronised.isEmpty() && !synchronised.wait(TestWaits::kMinimumTryMs))
        return nullptr;
    return screen;
}

// The ways a user deletes a row.
enum class DeleteBy { Button, DeleteKey, RowMenu };

qint64 count(const QString &sql)
{
    SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadOnly);
    SqliteStatement s = db.prepare(sql);
    return s.step() == SqliteStatement::Row ? s.columnInt64(0) : -1;
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStandin> m_standin;
    std::unique_ptr<TestHome> m_home;
    qint64 m_user = 0;

    // Stores n detections of the user, the last one newest.
    void storeLocal(int n, const QString &prefix = QStringLiteral("A-LOCAL-"))
    {
        for (int i = 0; i < n; ++i)
            QVERIFY(store(record(m_user, prefix + QString::number(1000 + i),
                                 QStringLiteral("2026-06-%1 08:00:00").arg(i + 1, 2, 10, QLatin1Char('0')),
                                 i % 2 ? mixedStandards() : normalStandards(), 60 + i)));
        DetectionHistory::sharedInstance()->restore();
    }

    // The history synchronisation answered by a scripted peer without a list.
    std::unique_ptr<ScriptedHttpPeer> quietServer()
    {
        auto peer = std::make_unique<ScriptedHttpPeer>();
        peer->setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"code":"10000","result":{}})"));
        ServerConfig::setDetectServer(peer->baseUrl());
        return peer;
    }

private Q_SLOTS:
    void initTestCase()
    {
        ResultScreens::setUp();
        m_standin = std::make_unique<SignedInStandin>();
        QVERIFY2(m_standin->errorString().isNull(), qPrintable(m_standin->errorString()));
        m_user = UserInfoModel::sharedInstance()->ID;
    }
    void init()
    {
        m_home = m_standin->freshHome();
        DetectionHistory::sharedInstance()->restore();
    }
    void cleanup() { m_home.reset(); }
    void cleanupTestCase() { m_standin.reset(); }

    // A new screen synchronises: the stand-in's four detections are stored and shown,
    // each row with its date, degree and ring.
    void synchronisesWhenOpened()
    {
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 4);
        QCOMPARE(storedQRCodes(m_user).size(), 4);
        QCOMPARE(screen->tableView()->rowHeight(), 70.0);
        QCOMPARE(screen->tableView()->separatorColor(), KXColorHelper::systemGrayWithTransparency());
        for (int r = 0; r < 4; ++r) {
            const DetectResultModelPtr &item = screen->historyItems().at(r);
            auto *cell =
                qobject_cast<HistoryTableViewCell *>(screen->tableView()->cellForRowAtIndexPath(IndexPath(0, r)));
            QVERIFY(cell);
            QCOMPARE(cell->dateLabel()->text(), item->dateString);
            QCOMPARE(cell->healthStatusLabel()->text(), item->valueDegree);
            QCOMPARE(cell->healthPieChart()->score(), item->score);
            const KXColor colour = KXColor::colorForValueDegree(item->valueDegree);
            QCOMPARE(cell->healthPieChart()->circleHighlightColor(), colour.foreColor());
            QCOMPARE(cell->healthPieChart()->circleBackgroundColor(), colour.backColor());
        }
        // Newest first, as the list holds them.
        QCOMPARE(screen->historyItems().first()->qrString, storedQRCodes(m_user).last());
    }

    // Without any record the list says so, in place of a blank page; a record that
    // comes takes the word away.
    void anEmptyHistorySaysSo()
    {
        auto server = quietServer();
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 0);
        auto *word = screen->findChild<QLabel *>(QStringLiteral("noRecordsLabel"));
        QVERIFY(word && word->isVisible());
        QCOMPARE(word->text(), QStringLiteral("暂无记录"));
        storeLocal(1);
        QTRY_COMPARE(screen->tableView()->numberOfRowsInSection(0), 1);
        QTRY_VERIFY(!screen->findChild<QLabel *>(QStringLiteral("noRecordsLabel")));
    }

    // The reply may come after the screen has closed: the records are still stored.
    void synchronisationOutlivesTheScreen()
    {
        Phone phone;
        ViewController *screen = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"),
                                                                            HistoryTableViewController::storyboardID());
        phone.nav()->pushViewController(screen, false);
        QVERIFY(screen->isViewLoaded());
        phone.pop();
        QTRY_COMPARE(storedQRCodes(m_user).size(), 4);
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 4);
    }

    // 14 stored: 10 shown, a load-more appends the 4 older ones, the next appends
    // nothing; the footer ends its refreshing each time.
    void loadsMoreByTens()
    {
        const auto peer = quietServer();
        storeLocal(14);
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(peer->requests().size(), 1);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 10);
        RefreshControl *footer = screen->tableView()->loadMoreFooter();
        QVERIFY(footer);
        footer->beginRefreshing();
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 14);
        QVERIFY(!footer->isRefreshing());
        QList<qint64> ids;
        for (const DetectResultModelPtr &item : screen->historyItems())
            ids << item->ID;
        QVERIFY(std::is_sorted(ids.rbegin(), ids.rend()));
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 14);
        footer->beginRefreshing();
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 14);
        QVERIFY(!footer->isRefreshing());
    }

    void deletesADetection_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("swipe and its 删除") << int(DeleteBy::Button);
        QTest::newRow("Delete on the focused row") << int(DeleteBy::DeleteKey);
        QTest::newRow("删除 in the right-click menu") << int(DeleteBy::RowMenu);
    }
    // The row's "删除", the Delete key on the focused row and "删除" in its right-click
    // menu all do the same: the row goes, and the detection with its twelve values;
    // nothing is sent to the server.
    void deletesADetection()
    {
        QFETCH(int, way);
        const auto peer = quietServer();
        storeLocal(3);
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(peer->requests().size(), 1);
        const DetectResultModelPtr second = screen->historyItems().at(1);
        TableView *table = screen->tableView();
        QCOMPARE(count("SELECT count(*) FROM DetectItemValue"), 36);
        switch (DeleteBy(way)) {
        case DeleteBy::Button: {
            table->showDeleteConfirmationForRowAtIndexPath(IndexPath(0, 1));
            QAbstractButton *button = table->deleteConfirmationButton();
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("删除"));
            button->click();
            break;
        }
        case DeleteBy::DeleteKey:
            phone.window().activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&phone.window(), TestWaits::kMinimumTryMs));
            table->setFocus(Qt::TabFocusReason);
            QTest::keyClick(phone.window().windowHandle(), Qt::Key_Home);
            QCOMPARE(table->focusedRow(), IndexPath(0, 0));
            QTest::keyClick(phone.window().windowHandle(), Qt::Key_Down);
            QCOMPARE(table->focusedRow(), IndexPath(0, 1));
            QVERIFY(table->isFocusRingShown());
            // Delete has no second step of its own: it asks first, naming the row.
            // Escape keeps the row; asked again, Return takes the delete button.
            QTest::keyClick(phone.window().windowHandle(), Qt::Key_Delete);
            QVERIFY(table->deleteQuestion());
            QCOMPARE(table->deleteQuestion()->message(),
                     QStringLiteral("%1的检测记录（%2分）将从本机删除，服务器上的记录不受影响。")
                         .arg(second->dateString.left(10))
                         .arg(second->score));
            QCOMPARE(table->deleteQuestion()->buttonTitleAtIndex(1), QStringLiteral("删除"));
            QCOMPARE(table->numberOfRowsInSection(0), 3);
            QTest::keyClick(table->deleteQuestion(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            QVERIFY(!table->deleteQuestion());
            QCOMPARE(table->numberOfRowsInSection(0), 3);
            QCOMPARE(count("SELECT count(*) FROM Detect"), 3);
            QCOMPARE(table->focusedRow(), IndexPath(0, 1));
            QTest::keyClick(phone.window().windowHandle(), Qt::Key_Delete);
            QVERIFY(table->deleteQuestion());
            QTest::keyClick(table->deleteQuestion(), Qt::Key_Return);
            break;
        case DeleteBy::RowMenu: {
            // A right-click as the window system delivers it.
            const QRect r = table->rectForRowAtIndexPath(IndexPath(0, 1));
            const QPoint at = table->widget()->mapTo(&phone.window(), QPoint(100, r.center().y()));
            QTest::mouseClick(phone.window().windowHandle(), Qt::RightButton, Qt::NoModifier, at);
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QCOMPARE(menu->actions().size(), 1);
            QAction *remove = menu->actions().first();
            QCOMPARE(remove->text(), QStringLiteral("删除"));
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(remove).center());
            break;
        }
        }
        QCoreApplication::processEvents();
        QCOMPARE(table->numberOfRowsInSection(0), 2);
        QCOMPARE(screen->historyItems().size(), 2);
        QVERIFY(!screen->historyItems().contains(second));
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Detect WHERE id = %1").arg(second->ID)), 0);
        QCOMPARE(count("SELECT count(*) FROM DetectItemValue"), 24);
        QCOMPARE(count("SELECT count(*) FROM Detect"), 2);
        QCOMPARE(peer->requests().size(), 1); // nothing sent to the server
        QVERIFY(qobject_cast<HistoryTableViewController *>(phone.top()) == screen); // no detail opened
    }

    // A row the user deleted stays deleted on this phone: the history opened again
    // (its synchronisation), a restart and 清理缓存 followed by a synchronisation do
    // not bring it back, while the account's other records come back. The stand-in
    // still lists it: the deletion was not sent.
    void aDeletedRowStaysDeleted()
    {
        QString deleted;
        {
            Phone phone;
            HistoryTableViewController *screen = history(phone);
            QVERIFY(screen);
            QCOMPARE(screen->historyItems().size(), 4);
            deleted = screen->historyItems().at(1)->qrString;
            TableView *table = screen->tableView();
            table->showDeleteConfirmationForRowAtIndexPath(IndexPath(0, 1));
            QVERIFY(table->deleteConfirmationButton());
            table->deleteConfirmationButton()->click();
            QCOMPARE(table->numberOfRowsInSection(0), 3);
            phone.pop();
            HistoryTableViewController *again = history(phone);
            QVERIFY(again);
            QCOMPARE(again->tableView()->numberOfRowsInSection(0), 3);
            for (const DetectResultModelPtr &item : again->historyItems())
                QVERIFY(item->qrString != deleted);
        }
        // A restart (the launch's schema step, the list read anew), then 清理缓存.
        QVERIFY(KXDBManager::upgradeSchema());
        DetectionHistory::sharedInstance()->restore();
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 3);
        KXDBManager::clearCache();
        QVERIFY(storedQRCodes(m_user).isEmpty());
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 3);
        QCOMPARE(storedQRCodes(m_user).size(), 3);
        QVERIFY(!storedQRCodes(m_user).contains(deleted));

        // The stand-in still lists it: a new phone of the account gets all four.
        auto other = m_standin->freshHome();
        DetectionHistory::sharedInstance()->restore();
        Phone second;
        HistoryTableViewController *elsewhere = history(second);
        QVERIFY(elsewhere);
        QCOMPARE(elsewhere->tableView()->numberOfRowsInSection(0), 4);
        QVERIFY(storedQRCodes(m_user).contains(deleted));
    }

    // A row dragged slowly to the left, a few points at a time as a finger goes on a
    // phone, shows its "删除" in its row; deleting then goes as after a flick.
    void slowDragShowsDelete()
    {
        const auto peer = quietServer();
        storeLocal(3);
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        TableView *table = screen->tableView();
        TableViewCell *row = table->cellForRowAtIndexPath(IndexPath(0, 1));
        QVERIFY(row);
        const int y = row->height() / 2;
        QTest::mousePress(row, Qt::LeftButton, Qt::NoModifier, QPoint(320, y));
        for (int x = 318; x >= 250; x -= 2) {
            QTest::mouseMove(row, QPoint(x, y + (x % 3) - 1));
        }
        QTest::mouseRelease(row, Qt::LeftButton, Qt::NoModifier, QPoint(250, y));
        QAbstractButton *button = table->deleteConfirmationButton();
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("删除"));
        const QRect rowRect = table->rectForRowAtIndexPath(IndexPath(0, 1));
        QCOMPARE(button->geometry().top(), rowRect.top());
        QVERIFY(button->geometry().bottom() <= rowRect.bottom());
        QVERIFY(qobject_cast<HistoryTableViewController *>(phone.top()) == screen); // no detail opened
        const qint64 second = screen->historyItems().at(1)->ID;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(table->numberOfRowsInSection(0), 2);
        QCOMPARE(count(QStringLiteral("SELECT count(*) FROM Detect WHERE id = %1").arg(second)), 0);
    }

    // The wheel and a drag of the scroll indicator take the list to its end, loading
    // the older detections on the way, and leave it there: no blank below the rows.
    void restsAtItsEnd()
    {
        const auto peer = quietServer();
        storeLocal(14);
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        TableView *table = screen->tableView();
        Scrolling::spin(table->viewport(), 40);
        QCoreApplication::processEvents();
        QCOMPARE(table->numberOfRowsInSection(0), 14);
        Scrolling::spin(table->viewport(), 10, 5000);
        QCOMPARE(Scrolling::beyondItsEnd(table), QString());
        QScrollBar *bar = table->verticalScrollBar();
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(bar->maximum() > 0);

        bar->setValue(0);
        QVERIFY(bar->isVisible());
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, 4));
        QTest::mouseMove(bar, QPoint(bar->width() / 2, bar->height() + 400));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() + 400));
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(Scrolling::beyondItsEnd(table), QString());
    }

    // A row opens its detection's details, without the upload road.
    // A row not on the server says 未上传; one that is never sent says why under it
    // (the server's refusal, values the database lost), and so does its detail.
    void rowsNotOnTheServerSayWhy()
    {
        const auto peer = quietServer();
        QVERIFY(store(record(m_user, QStringLiteral("A-ON-SERVER"), QStringLiteral("2026-06-01 08:00:00"),
                             normalStandards())));
        const qint64 pending = storeScanned(
            record(m_user, QStringLiteral("A-PENDING"), QStringLiteral("2026-06-02 08:00:00"), normalStandards()));
        const qint64 refused = storeScanned(
            record(m_user, QStringLiteral("A-REFUSED"), QStringLiteral("2026-06-03 08:00:00"), mixedStandards(), 101));
        const qint64 damaged = storeScanned(
            record(m_user, QStringLiteral("A-DAMAGED"), QStringLiteral("2026-06-04 08:00:00"), normalStandards()));
        QVERIFY(pending > 0 && refused > 0 && damaged > 0);
        QVERIFY(KXDBManager::setUploadRefused(refused, QStringLiteral("A-REFUSED"), QStringLiteral("服务器拒收：参数错误")));
        {
            SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("DELETE FROM DetectItemValue WHERE id IN (SELECT value_id1 FROM Detect "
                                           "WHERE qrcode = 'A-DAMAGED')")));
        }
        DetectionHistory::sharedInstance()->restore();
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 4);
        const QList<QPair<QString, QString>> shown = {{QStringLiteral("A-DAMAGED"), QStringLiteral("检测数据已损坏")},
                                                      {QStringLiteral("A-REFUSED"), QStringLiteral("服务器拒收：参数错误")},
                                                      {QStringLiteral("A-PENDING"), QString()},
                                                      {QStringLiteral("A-ON-SERVER"), QString()}};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(screen->historyItems().at(r)->qrString, shown.at(r).first);
            auto *cell =
                qobject_cast<HistoryTableViewCell *>(screen->tableView()->cellForRowAtIndexPath(IndexPath(0, r)));
            QVERIFY(cell);
            QCOMPARE(cell->uploadPendingLabel()->isVisible(), r < 3);
            QCOMPARE(cell->uploadRefusalLabel()->isVisible(), r < 2);
            if (r < 2) {
                QCOMPARE(cell->uploadRefusalLabel()->text(), shown.at(r).second);
                // Within the row, beside 未上传.
                const QRect mark = cell->uploadPendingLabel()->geometry();
                const QRect reason = cell->uploadRefusalLabel()->geometry();
                QVERIFY(cell->contentView()->rect().contains(reason));
                QVERIFY(reason.top() >= mark.bottom());
            }
        }
        QVERIFY(ResultScreens::tapRow(screen->tableView(), 1));
        auto *detail = qobject_cast<ResultDetailsViewController *>(phone.top());
        QVERIFY(detail);
        QVERIFY(detail->uploadPendingLabel()->isVisible());
        QCOMPARE(detail->uploadPendingLabel()->text(), QStringLiteral("未上传（服务器拒收：参数错误）"));
    }

    void rowOpensTheDetailWithoutUpload()
    {
        const auto peer = quietServer();
        storeLocal(2);
        Phone phone;
        HistoryTableViewController *screen = history(phone);
        QVERIFY(screen);
        QCOMPARE(peer->requests().size(), 1);
        QVERIFY(ResultScreens::tapRow(screen->tableView(), 1));
        auto *detail = qobject_cast<ResultDetailsViewController *>(phone.top());
        QVERIFY(detail);
        QCOMPARE(detail->resultInfo(), screen->historyItems().at(1));
        QVERIFY(!screen->tableView()->indexPathForSelectedRow().isValid());
        QTest::qWait(200);
        QCOMPARE(peer->requests().size(), 1); // only the history request
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
