// The result detail screen: the scan road's detection with its not-yet-uploaded mark
// until the upload is acknowledged (against the stand-in, from a rendered card), no
// upload from the screen itself, the summary sentence, the table groups and the item
// explanation and trend it opens.
#include "detect/ScanRoad.h"
#include "flows/DetectionUpload.h"
#include "model/UserInfoModel.h"
#include "platform/HttpClient.h"
#include "platform/ui/NavigationItem.h"
#include "results/CircleButton.h"
#include "results/DetectInstructionViewController.h"
#include "results/ResultDetailTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/ResultRows.h"
#include "results/ResultScreens.h"
#include "results/SingleIndexViewController.h"
#include "store/DetectionHistory.h"
#include "support/DetectionFixtures.h"
#include "support/RequestsInFlight.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"
#include "util/KXColorHelper.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace DetectionFixtures;
using ResultScreens::Phone;

namespace {

// The most severe standard of each of the twelve items: every row names a department.
QList<qint64> severeStandards()
{
    QList<qint64> ids;
    for (int item = 1; item <= 12; ++item) {
        qint64 worst = item * 10 + 1;
        for (const KXDetectItemStandardModel &s : KXDBManager::getItemStandardArrayWithItemID(item))
            if (s.determine == QStringLiteral("重症"))
                worst = s.ID;
        ids << worst;
    }
    return ids;
}

// A product-A card printed with the standards of mixedStandards(): two "重症" items
// and one shown "轻症" away from the first patches, so the table's order is not the
// patch order.
TestCardOptions mixedCard(const QString &text)
{
    TestCardOptions o;
    o.text = text;
    const QList<qint64> standards = mixedStandards();
    for (int patch = 0; patch < 12; ++patch) {
        for (const KXDetectItemStandardModel &s : KXDBManager::getItemStandardArrayWithItemID(patch + 1))
            if (s.ID == standards.at(patch))
                o.patchColors << QColor(int(s.standardR), int(s.standardG), int(s.standardB));
    }
    return o;
}

QList<qint64> tableOrder(const DetectResultModel &detection)
{
    QList<qint64> ids;
    for (const ResultValue &item : detection.detailResults)
        ids << item.standard_id;
    return ids;
}

QAbstractButton *confirmButton(ViewController *screen)
{
    return qobject_cast<QAbstractButton *>(screen->navigationItem()->rightBarButtonItem());
}

} // namespace

class TestResultDetail : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStandin> m_standin;
    std::unique_ptr<TestHome> m_home;
    int m_serial = 0;

    // A stored detection of the signed-in user on the given standards.
    DetectResultModelPtr stored(const QList<qint64> &standards, qint64 score = 62)
    {
        const QString qr = QStringLiteral("A20260721DETAIL%1").arg(++m_serial, 4, 10, QLatin1Char('0'));
        const qint64 user = UserInfoModel::sharedInstance()->ID;
        if (!store(record(user, qr, QStringLiteral("2026-07-21 08:30:00"), standards, score)))
            return {};
        DetectionHistory::sharedInstance()->restore();
        return KXDBManager::getLatestDetectResultForUser(user);
    }

    // The detail screen of a stored detection, as the history opens it.
    static ResultDetailsViewController *showDetail(Phone &phone, const DetectResultModelPtr &detection)
    {
        auto *detail = new ResultDetailsViewController;
        detail->setResultInfo(detection);
        return phone.push(detail);
    }

private Q_SLOTS:
    void initTestCase()
    {
        ResultScreens::setUp();
        m_standin = std::make_unique<SignedInStandin>();
        QVERIFY2(m_standin->errorString().isNull(), qPrintable(m_standin->errorString()));
    }
    void init() { m_home = m_standin->freshHome(); }
    void cleanup() { m_home.reset(); }
    void cleanupTestCase() { m_standin.reset(); }

    // The scan road: a card scanned from a rendered frame is stored, the detail screen
    // opens without a detection and shows the newest one with "确定" and the mark of a
    // result not yet on the server; the screen sends nothing. Once the detection is
    // sent (once, the twelve values in the table's order) the mark goes from the
    // screen on screen; opened again from the history it shows no mark.
    void scanRoadShowsThePendingMarkUntilUploaded()
    {
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->birthday = QStringLiteral("1990-01-01");
        user->memberID = 1;
        const QString qr = QStringLiteral("A2026072100000042");
        const TestCardRender render = TestCardRenderer::render(mixedCard(qr));
        QVERIFY2(render.ok, qPrintable(render.error));
        const ScanRoad::Outcome out = ScanRoad::run(render.frame);
        QCOMPARE(out.code, 0);
        const QByteArray before = dumpDetection(qr);

        Phone phone;
        auto *detail = phone.push(new ResultDetailsViewController);
        QVERIFY(detail->resultInfo());
        QCOMPARE(detail->resultInfo()->qrString, qr);
        QVERIFY(confirmButton(detail));
        QCOMPARE(confirmButton(detail)->text(), QStringLiteral("确定"));
        const QList<qint64> order = tableOrder(*detail->resultInfo());
        QCOMPARE(order.first(), 44); // the first row is a "重症" item, not patch 0
        QVERIFY(detail->uploadPendingLabel()->isVisible());
        QCOMPARE(detail->uploadPendingLabel()->text(), QStringLiteral("未上传"));
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCOMPARE(standinReceived(m_standin->server(), qr).uploads.size(), 0);

        QCOMPARE(DetectionUpload::sendPendingUploads(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!detail->uploadPendingLabel()->isVisible(), 20000);
        StandinReceived received = standinReceived(m_standin->server(), qr);
        QCOMPARE(received.uploads.size(), 1);
        QCOMPARE(received.records, 1);
        QCOMPARE(received.uploads.first(), order);

        // "确定" closes the screen.
        confirmButton(detail)->click();
        Phone::flush();
        QCOMPARE(phone.nav()->viewControllers().size(), 1);

        // From the history: shown, not uploaded again.
        auto *again = new ResultDetailsViewController;
        again->setResultInfo(DetectionHistory::sharedInstance()->items.first());
        phone.push(again);
        QVERIFY(!confirmButton(again));
        QVERIFY(!again->uploadPendingLabel()->isVisible());
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        received = standinReceived(m_standin->server(), qr);
        QCOMPARE(received.uploads.size(), 1);
        QCOMPARE(received.records, 1);
        QVERIFY(dumpDetection(qr) != before); // acknowledged
    }

    void withoutTokenNothingIsUploaded()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        const DetectResultModelPtr detection = stored(mixedStandards());
        QVERIFY(detection);
        UserInfoModel *user = UserInfoModel::sharedInstance();
        const QString token = user->token;
        user->token = QString();
        Phone phone;
        auto *detail = phone.push(new ResultDetailsViewController);
        QTest::qWait(200);
        user->token = token;
        QCOMPARE(detail->resultInfo()->qrString, detection->qrString);
        QCOMPARE(detail->productInfoLabel()->text(), detection->productVersion);
        QCOMPARE(detail->detailListTableView()->numberOfRowsInSection(0), 12);
        QVERIFY(confirmButton(detail));
        QVERIFY(peer.requests().isEmpty());
    }

    // A scan's detection whose screen loads after another account signed in: shown
    // as it was stored, but not sent with the other account's token.
    void anotherAccountsDetectionIsNotUploaded()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        const DetectResultModelPtr detection = stored(mixedStandards());
        QVERIFY(detection);
        UserInfoModel *user = UserInfoModel::sharedInstance();
        const qint64 id = user->ID;
        user->ID = id + 1;
        Phone phone;
        auto *detail = new ResultDetailsViewController;
        detail->setNewDetection(detection);
        phone.push(detail);
        QTest::qWait(200);
        user->ID = id;
        QCOMPARE(detail->resultInfo()->qrString, detection->qrString);
        QVERIFY(confirmButton(detail));
        QVERIFY(peer.requests().isEmpty());
    }

    // The scan road with nothing stored: an empty screen that says so, nothing sent.
    void scanRoadWithNothingStored()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        Phone phone;
        auto *detail = phone.push(new ResultDetailsViewController);
        QVERIFY(!detail->resultInfo());
        QVERIFY(confirmButton(detail));
        QCOMPARE(detail->descriptionLabel()->text(), QStringLiteral("暂无检测记录"));
        QCOMPARE(detail->detailListTableView()->numberOfRowsInSection(0), 0);
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    void summarySentence_data()
    {
        QTest::addColumn<QList<qint64>>("standards");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("red");
        QTest::newRow("normal") << normalStandards() << "您的检测结果为62分(正常)，请继续保持！"
                                << "";
        QTest::newRow("severe") << mixedStandards() << "您的检测结果为62分(重症)，建议就诊科室为\n肾内科"
                                << "肾内科";
    }

    void summarySentence()
    {
        QFETCH(QList<qint64>, standards);
        QFETCH(QString, text);
        QFETCH(QString, red);
        const DetectResultModelPtr detection = stored(standards);
        QVERIFY(detection);
        Phone phone;
        ResultDetailsViewController *detail = showDetail(phone, detection);
        QLabel *label = detail->descriptionLabel();
        if (red.isEmpty()) {
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), text);
            return;
        }
        QCOMPARE(label->textFormat(), Qt::RichText);
        QTextDocument doc;
        doc.setHtml(label->text());
        QCOMPARE(doc.toPlainText().replace(QChar::LineSeparator, QLatin1Char('\n')), text);
        const QTextBlock block = doc.begin();
        QCOMPARE(block.blockFormat().alignment(), Qt::AlignHCenter);
        QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(block.blockFormat().lineHeight(), 4.0);
        // The department, and only it, in pure red.
        QString redText;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() == ResultRows::pureRed())
                redText += it.fragment().text();
        }
        QCOMPARE(redText, red);
    }

    // Shown degrees "重症", "重症", "轻症", then nine "正常": rows 1, 2 and 11 end a
    // group (50 points), the others are 35; the lines show in rows 1 and 2 only; the
    // normal rows read "---" as department.
    void tableGroups()
    {
        const DetectResultModelPtr detection = stored(mixedStandards());
        QVERIFY(detection);
        Phone phone;
        ResultDetailsViewController *detail = showDetail(phone, detection);
        TableView *table = detail->detailListTableView();
        QCOMPARE(table->numberOfRowsInSection(0), 12);
        QStringList degrees;
        for (const ResultValue &item : detection->detailResults)
            degrees << item.valueDegree;
        QCOMPARE(degrees.mid(0, 4), QStringList({"重症", "重症", "轻症", "正常"}));
        for (int row = 0; row < 12; ++row) {
            const bool end = row == 1 || row == 2 || row == 11;
            QCOMPARE(detail->isCurrentCellButtom(IndexPath(0, row)), end);
            QCOMPARE(table->rectForRowAtIndexPath(IndexPath(0, row)).height(), end ? 50 : 35);
            table->scrollToRowAtIndexPath(IndexPath(0, row));
            QCoreApplication::processEvents();
            auto *cell = qobject_cast<ResultDetailTableViewCell *>(table->cellForRowAtIndexPath(IndexPath(0, row)));
            QVERIFY(cell);
            QCOMPARE(cell->showButtomLine(), row == 1 || row == 2);
            QCOMPARE(cell->leftLine()->isHidden(), !(row == 1 || row == 2));
            QCOMPARE(cell->rightLine()->isHidden(), !(row == 1 || row == 2));
            const ResultValue &item = detection->detailResults.at(row);
            QCOMPARE(cell->detectionItemLabel()->text(), item.detectionItem);
            QCOMPARE(cell->detectionValueLabel()->text(), item.detectionValue);
            QCOMPARE(cell->normalValueLabel()->text(), item.standardRange);
            QCOMPARE(cell->departmentLabel()->text(), row >= 3 ? QStringLiteral("---") : item.department);
            const QColor colour = row < 2    ? KXColorHelper::systemRed()
                                  : row == 2 ? KXColorHelper::systemLightRed()
                                             : KXColorHelper::systemGreen();
            QCOMPARE(cell->cellColor(), colour);
            QCOMPARE(cell->questionMarkButton()->property("tag").toInt(), row);
        }
    }

    void columnsReadWholeAtEveryWindowSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("320, the smallest window") << QSize(320, 480);
        QTest::newRow("375, the phone") << QSize(375, 667);
        QTest::newRow("450") << QSize(450, 700);
        QTest::newRow("500") << QSize(500, 700);
        QTest::newRow("700") << QSize(700, 700);
        QTest::newRow("1000") << QSize(1000, 700);
    }
    // At every window size the four titles stand over their own columns and nothing
    // stands over no column; every title and every chip's text shows whole inside the
    // table (a title may take two lines), nothing reaches past the right edge, columns
    // do not overlap.
    void columnsReadWholeAtEveryWindowSize()
    {
        QFETCH(QSize, window);
        const DetectResultModelPtr detection = stored(severeStandards());
        Phone phone;
        phone.window().resize(window);
        ResultDetailsViewController *detail = showDetail(phone, detection);
        QCoreApplication::processEvents();
        TableView *table = detail->detailListTableView();
        const int edge = table->viewport()->width();
        QVERIFY(edge <= window.width());
        QWidget *header = table->headerViewForSection(0);
        QVERIFY(header);
        QCOMPARE(header->height(), 40);
        QCOMPARE(header->width(), edge);
        QStringList titles;
        QList<QLabel *> titleLabels;
        for (QLabel *label : header->findChildren<QLabel *>(Qt::FindDirectChildrenOnly)) {
            if (!label->isVisibleTo(header))
                continue;
            titles << label->text();
            titleLabels << label;
        }
        QCOMPARE(titles, QStringList({"检测项", "检测值", "正常值", "建议就诊科室"}));
        const auto fitsWhole = [](const QLabel *label) {
            const QRect needed = QFontMetrics(label->font()).boundingRect(
                QRect(0, 0, label->width(), 1000), Qt::AlignCenter | Qt::TextWordWrap, label->text());
            return needed.width() <= label->width() && needed.height() <= label->height();
        };
        for (QLabel *title : std::as_const(titleLabels))
            QVERIFY2(fitsWhole(title), qPrintable(title->text() + " in " + QString::number(title->width())));
        QWidget *line = header->findChild<QWidget *>(QStringLiteral("headerLine"));
        QVERIFY(line);
        QCOMPARE(line->geometry(), QRect(0, 39, header->width() - 15, 1));

        // Each row, scrolled to as a user does.
        for (int row = 0; row < 12; ++row) {
            table->scrollToRowAtIndexPath(IndexPath(0, row));
            QCoreApplication::processEvents();
            auto *cell = qobject_cast<ResultDetailTableViewCell *>(table->cellForRowAtIndexPath(IndexPath(0, row)));
            QVERIFY(cell);
            const QList<QWidget *> inOrder = {cell->detectionItemLabel(), cell->questionMarkButton(),
                                              cell->detectionValueLabel(), cell->normalValueLabel(),
                                              cell->departmentLabel()};
            for (int i = 0; i < inOrder.size(); ++i) {
                const QRect r = inOrder.at(i)->geometry();
                QVERIFY2(r.right() < edge, qPrintable(QString("row %1, part %2").arg(row).arg(i)));
                if (i > 0)
                    QVERIFY(r.left() > inOrder.at(i - 1)->geometry().right());
            }
            for (QLabel *chip : {cell->detectionItemLabel(), cell->detectionValueLabel(), cell->normalValueLabel(),
                                 cell->departmentLabel()}) {
                QVERIFY(!chip->text().isEmpty());
                QVERIFY2(QFontMetrics(chip->font()).horizontalAdvance(chip->text()) <= chip->width(),
                         qPrintable(QString("row %1: %2 in %3").arg(row).arg(chip->text()).arg(chip->width())));
            }
            // The x-range of each column's cells (the item's box with its question
            // mark, then each chip) in the table's coordinates, beside the titles'.
            const auto span = [table](QWidget *w) {
                const QPoint at = w->mapTo(table->widget(), QPoint(0, 0));
                return std::pair<int, int>(at.x(), at.x() + w->width() - 1);
            };
            const QList<std::pair<int, int>> columns = {
                {span(cell->detectionItemLabel()).first, span(cell->questionMarkButton()).second},
                span(cell->detectionValueLabel()), span(cell->normalValueLabel()), span(cell->departmentLabel())};
            for (int i = 0; i < titleLabels.size(); ++i) {
                const auto [left, right] = span(titleLabels.at(i));
                const QString where = QString("row %1, %2 over %3..%4").arg(row).arg(titles.at(i)).arg(left).arg(right);
                // Over its own column's cells...
                const int middle = (columns.at(i).first + columns.at(i).second) / 2;
                QVERIFY2(left <= middle && middle <= right, qPrintable(where));
                QVERIFY2(left <= columns.at(i).first && columns.at(i).second <= right, qPrintable(where));
                // ...and over no other column's, nor beyond the last column.
                for (int j = 0; j < columns.size(); ++j)
                    if (j != i)
                        QVERIFY2(right < columns.at(j).first || left > columns.at(j).second, qPrintable(where));
                QVERIFY2(right <= columns.last().second + ResultDetailColumns::kChipMargin, qPrintable(where));
            }
        }
    }

    // A picture of the table with mixed degrees: red, light red and green chips.
    void pictureOfMixedDegrees()
    {
        const DetectResultModelPtr detection = stored(mixedStandards());
        Phone phone;
        ResultDetailsViewController *detail = showDetail(phone, detection);
        TableView *table = detail->detailListTableView();
        const QImage picture = table->grab().toImage();
        QVERIFY(!picture.isNull());
        const qreal dpr = picture.devicePixelRatio();
        auto chipColour = [&](int row) {
            const QRect r = table->rectForRowAtIndexPath(IndexPath(0, row));
            const QPoint inView = table->widget()->mapTo(table, QPoint(250, r.top() + 8));
            return picture.pixelColor(int(inView.x() * dpr), int(inView.y() * dpr));
        };
        QCOMPARE(chipColour(0), KXColorHelper::systemRed());
        QCOMPARE(chipColour(2), KXColorHelper::systemLightRed());
        QCOMPARE(chipColour(5), KXColorHelper::systemGreen());
        // KELVURA_TEST_PICTURES=DIR keeps the picture for a look.
        if (qEnvironmentVariableIsSet("KELVURA_TEST_PICTURES"))
            picture.save(QDir(qEnvironmentVariable("KELVURA_TEST_PICTURES")).filePath("detail-mixed-degrees.png"));
    }

    // The item type of the explanation is its place in "DetectItem" (-1 when
    // missing), the state 3, 2 or 1 by the shown degree.
    void explanationTypeAndState()
    {
        ResultDetailsViewController detail;
        QCOMPARE(detail.serverItemIndexArray().size(), 12);
        QCOMPARE(detail.itemTypeForItem(QStringLiteral("白细胞")), 0);
        QCOMPARE(detail.itemTypeForItem(QStringLiteral("葡萄糖")), 9);
        QCOMPARE(detail.itemTypeForItem(QStringLiteral("不存在的项目")), -1);
        QCOMPARE(ResultDetailsViewController::itemStateForDegree(QStringLiteral("重症")), 3);
        QCOMPARE(ResultDetailsViewController::itemStateForDegree(QStringLiteral("轻症")), 2);
        QCOMPARE(ResultDetailsViewController::itemStateForDegree(QStringLiteral("正常")), 1);
        QCOMPARE(ResultDetailsViewController::itemStateForDegree(QStringLiteral("中症")), 1);
    }

    // The question mark of a row opens that item's explanation; the row itself opens
    // the item's trend and stays selected.
    void questionMarkAndRowOpenTheirScreens()
    {
        const DetectResultModelPtr detection = stored(mixedStandards());
        Phone phone;
        ResultDetailsViewController *detail = showDetail(phone, detection);
        TableView *table = detail->detailListTableView();
        auto *cell = qobject_cast<ResultDetailTableViewCell *>(table->cellForRowAtIndexPath(IndexPath(0, 1)));
        QVERIFY(cell);
        QTest::mouseClick(cell->questionMarkButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        auto *instruction = qobject_cast<DetectInstructionViewController *>(phone.top());
        QVERIFY(instruction);
        const ResultValue &item = detection->detailResults.at(1);
        QCOMPARE(instruction->title(), QStringLiteral("%1(%2)").arg(item.detectionItem, item.valueDegree));
        QCOMPARE(instruction->itemType(), detail->itemTypeForItem(item.detectionItem));
        QCOMPARE(instruction->itemState(), 3);
        phone.pop();

        QVERIFY(ResultScreens::tapRow(table, 2));
        auto *trend = qobject_cast<SingleIndexViewController *>(phone.top());
        QVERIFY(trend);
        QCOMPARE(trend->detectItemID(), detection->detailResults.at(2).item_id);
        QCOMPARE(table->indexPathForSelectedRow(), IndexPath(0, 2));
    }
};

QTEST_MAIN(TestResultDetail)
#include "tst_resultdetail.moc"
