// Screen kit: the table view through a small list screen.
#include "platform/UIAnimations.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "support/Scrolling.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {
// A list screen's table logic: sections of texts, the first section deletable.
class ListModel : public QObject, public TableViewDataSource, public TableViewDelegate
{
public:
    QList<QStringList> sections;
    QList<IndexPath> selected;
    int cellsCreated = 0;
    bool dequeue = true;
    qreal specialHeight = -1;
    QStringList index;
    QStringList sectionIndexTitlesForTableView(TableView *) override { return index; }

    int numberOfSectionsInTableView(TableView *) override { return sections.size(); }
    int numberOfRowsInSection(TableView *, int section) override { return sections.at(section).size(); }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &ip) override
    {
        TableViewCell *cell = dequeue ? table->dequeueReusableCell(QStringLiteral("Cell")) : nullptr;
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Default, QStringLiteral("Cell"));
            ++cellsCreated;
        }
        cell->textLabel()->setText(sections.at(ip.section).at(ip.row));
        return cell;
    }
    bool canEditRowAtIndexPath(TableView *, const IndexPath &ip) override { return ip.section == 0; }
    void commitDeleteForRowAtIndexPath(TableView *table, const IndexPath &ip) override
    {
        sections[ip.section].removeAt(ip.row);
        table->deleteRowsAtIndexPaths({ip}, TableView::RowAnimationFade);
    }
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &ip) override
    {
        return ip == IndexPath(1, 0) ? specialHeight : -1;
    }
    qreal heightForHeaderInSection(TableView *, int section) override
    {
        return section == 1 ? 40 : 2.2250738585072014e-308;
    }
    QWidget *viewForHeaderInSection(TableView *, int section) override
    {
        return section == 1 ? new QLabel(QStringLiteral("第二组")) : nullptr;
    }
    void didSelectRowAtIndexPath(TableView *table, const IndexPath &ip) override
    {
        selected << ip;
        table->deselectRowAtIndexPath(ip, true);
    }
};

// The table on its own, phone-wide, showing the model.
void showList(TableView &table, ListModel &model)
{
    table.resize(375, 600);
    table.setDataSource(&model);
    table.setDelegate(&model);
    table.reloadData();
    table.show();
}

QStringList texts(TableView &table, int section)
{
    QStringList out;
    for (int r = 0; r < table.numberOfRowsInSection(section); ++r)
        out << table.cellForRowAtIndexPath(IndexPath(section, r))->textLabel()->text();
    return out;
}

// Row widgets of the table, the pooled ones included; cells let go are gone.
int rowWidgetsAlive(TableView &table)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(table.widget()->findChildren<TableViewCell *>().size());
}

// Every row that the view shows has its cell in its place with its own text.
bool rowsInViewShowTheirItems(TableView &table, const ListModel &model)
{
    const int top = table.verticalScrollBar()->value();
    const QRect view(0, top, table.viewport()->width(), table.viewport()->height());
    for (int s = 0; s < table.numberOfSections(); ++s)
        for (int r = 0; r < table.numberOfRowsInSection(s); ++r) {
            const QRect rect = table.rectForRowAtIndexPath(IndexPath(s, r));
            if (!rect.intersects(view))
                continue;
            TableViewCell *cell = table.cellForRowAtIndexPath(IndexPath(s, r));
            if (!cell || !cell->isVisible() || cell->geometry().top() != rect.top()
                || cell->textLabel()->text() != model.sections.at(s).at(r)
                || table.indexPathForCell(cell) != IndexPath(s, r)) {
                qWarning("row %d/%d at %d is not shown right", s, r, rect.top());
                return false;
            }
        }
    return true;
}

void wheel(QWidget *target, int dy, ulong timestamp = 0)
{
    const QPoint pos(target->width() / 2, target->height() / 2);
    QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    e.setTimestamp(timestamp);
    QApplication::sendEvent(target, &e);
}

// Rows with a main and a detail text, in cells of the style that puts the detail at
// the right.
class DetailModel : public TableViewDataSource
{
public:
    QStringList titles;
    QStringList details;
    int numberOfSectionsInTableView(TableView *) override { return 1; }
    int numberOfRowsInSection(TableView *, int) override { return int(titles.size()); }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &ip) override
    {
        TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("Value"));
        if (!cell)
            cell = new TableViewCell(TableViewCell::Value1, QStringLiteral("Value"));
        cell->textLabel()->setText(titles.at(ip.row));
        cell->detailTextLabel()->setText(details.at(ip.row));
        return cell;
    }
};

// Why a label does not show `value` as it should (whole, or its beginning and "…"),
// inside the cell's content and in the width it was given; empty when it does.
QString misshown(const TableViewCell *cell, const QLabel *label, const QString &value)
{
    const auto *elided = qobject_cast<const ElidedLabel *>(label);
    if (!elided)
        return QStringLiteral("the label cannot elide");
    const QString shown = elided->shownText();
    if (shown != value && !(shown.endsWith(QChar(0x2026)) && value.startsWith(shown.chopped(1))))
        return QStringLiteral("shows \"%1\" for \"%2\"").arg(shown, value);
    if (label->fontMetrics().horizontalAdvance(shown) > label->width())
        return QStringLiteral("\"%1\" is wider than its label (%2)").arg(shown).arg(label->width());
    if (!value.isEmpty() && !label->isVisible())
        return QStringLiteral("\"%1\" is hidden").arg(value);
    if (!cell->contentView()->rect().contains(label->geometry()))
        return QStringLiteral("\"%1\" lies outside its cell").arg(value);
    return QString();
}
} // namespace

class TestKitTableView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        FocusRing::install();
    }

    void showsSectionsRowsAndHeights()
    {
        ListModel model;
        model.sections = {{"a", "b", "c"}, {"x", "<b>y</b>"}};
        model.specialHeight = 80;
        TableView table(TableView::Plain);
        table.resize(375, 600);
        table.setRowHeight(50);
        table.setDataSource(&model);
        table.setDelegate(&model);
        table.setTableFooterView(new QWidget);
        table.reloadData();
        table.show();

        QCOMPARE(table.numberOfSections(), 2);
        QCOMPARE(texts(table, 0), QStringList({"a", "b", "c"}));
        QCOMPARE(texts(table, 1), QStringList({"x", "<b>y</b>"}));
        QCOMPARE(table.cellForRowAtIndexPath(IndexPath(1, 1))->textLabel()->textFormat(), Qt::PlainText);
        // The first header takes no room; the second is 40 high and shows its view.
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath(0, 0)).top(), 0);
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath(1, 0)).top(), 150 + 40);
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath(1, 0)).height(), 80);
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath(1, 1)).height(), 50);
        auto *header = qobject_cast<QLabel *>(table.headerViewForSection(1));
        QVERIFY(header && header->isVisible());
        QCOMPARE(header->geometry().top(), 150);
        QCOMPARE(header->text(), QStringLiteral("第二组"));
    }

    void tappingARowSelectsItAndTheDeselectFades()
    {
        ListModel model;
        model.sections = {{"a", "b", "c"}};
        TableView table;
        showList(table, model);

        TableViewCell *cell = table.cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mousePress(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
        QVERIFY(cell->isHighlighted());
        QTest::mouseRelease(cell, Qt::LeftButton, Qt::NoModifier, cell->rect().center());
        QCOMPARE(model.selected, QList<IndexPath>({IndexPath(0, 1)}));
        QVERIFY(!table.indexPathForSelectedRow().isValid());
        QVERIFY(cell->isSelected()); // still fading out
        QTRY_VERIFY(!cell->isSelected());

        // A press dragged away is no tap.
        TableViewCell *other = table.cellForRowAtIndexPath(IndexPath(0, 2));
        QTest::mousePress(other, Qt::LeftButton, Qt::NoModifier, QPoint(100, 10));
        QTest::mouseMove(other, QPoint(100, 40));
        QTest::mouseRelease(other, Qt::LeftButton, Qt::NoModifier, QPoint(100, 40));
        QCOMPARE(model.selected.size(), 1);
    }

    void swipeShowsDeleteAndDeletingKeepsTheOtherRows()
    {
        ListModel model;
        model.sections = {{"a", "b", "c"}, {"keep"}};
        TableView table;
        showList(table, model);

        TableViewCell *b = table.cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        QTest::mouseMove(b, QPoint(200, 22));
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(200, 22));
        QAbstractButton *del = table.deleteConfirmationButton();
        QVERIFY(del);
        QCOMPARE(del->text(), QStringLiteral("删除"));
        QVERIFY(model.selected.isEmpty());

        QTest::mouseClick(del, Qt::LeftButton);
        QCOMPARE(model.sections.at(0), QStringList({"a", "c"}));
        QCOMPARE(texts(table, 0), QStringList({"a", "c"}));
        QCOMPARE(texts(table, 1), QStringList({"keep"}));
        QVERIFY(!table.deleteConfirmationButton());
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath(0, 1)).top(), 44);

        // Rows that cannot be edited show no delete button.
        table.showDeleteConfirmationForRowAtIndexPath(IndexPath(1, 0));
        QVERIFY(!table.deleteConfirmationButton());

        // Tapping a row while the button shows only hides the button.
        table.showDeleteConfirmationForRowAtIndexPath(IndexPath(0, 0));
        QVERIFY(table.deleteConfirmationButton());
        TableViewCell *c = table.cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mouseClick(c, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(!table.deleteConfirmationButton());
        QVERIFY(model.selected.isEmpty());
    }

    // From the keyboard each row is a stop: Tab enters at the first row with its ring,
    // steps row by row and leaves after the last; Shift+Tab comes back in at the last
    // row; the arrows, Home and End move; Return and Space do what a tap does. A click
    // moves the focus without a ring, and the keys go on from there.
    void keysMoveTheFocusThroughTheRowsAndOpenThem()
    {
        ListModel model;
        model.sections = {{"a", "b"}, {"x"}};
        QWidget screen;
        screen.resize(375, 600);
        auto *before = new QPushButton(QStringLiteral("前"), &screen);
        before->setGeometry(0, 0, 375, 40);
        auto *table = new TableView(TableView::Plain, &screen);
        table->setGeometry(0, 40, 375, 480);
        auto *after = new QPushButton(QStringLiteral("后"), &screen);
        after->setGeometry(0, 540, 375, 40);
        table->setDataSource(&model);
        table->setDelegate(&model);
        table->reloadData();
        screen.show();
        QApplication::setActiveWindow(&screen);
        QVERIFY(QTest::qWaitForWindowActive(&screen, TestWaits::kMinimumTryMs));
        before->setFocus(Qt::TabFocusReason);
        QWidget *ring = table->widget()->findChild<QWidget *>(QStringLiteral("rowFocusRing"));
        QVERIFY(ring);
        const auto ringOn = [&](const IndexPath &ip) {
            return table->hasFocus() && table->focusedRow() == ip && table->isFocusRingShown() && ring->isVisible()
                   && ring->geometry() == table->rectForRowAtIndexPath(ip);
        };

        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(ringOn(IndexPath(0, 0)));
        QTest::keyClick(table, Qt::Key_Tab);
        QVERIFY(ringOn(IndexPath(0, 1)));
        QTest::keyClick(table, Qt::Key_Tab); // over the second section's header
        QVERIFY(ringOn(IndexPath(1, 0)));
        QTest::keyClick(table, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), after);
        QVERIFY(!ring->isVisible());
        QTest::keyClick(after, Qt::Key_Backtab);
        QVERIFY(ringOn(IndexPath(1, 0)));
        QTest::keyClick(table, Qt::Key_Up);
        QVERIFY(ringOn(IndexPath(0, 1)));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(model.selected, QList<IndexPath>({IndexPath(0, 1)}));
        QTest::keyClick(table, Qt::Key_Home);
        QVERIFY(ringOn(IndexPath(0, 0)));
        QTest::keyClick(table, Qt::Key_Space);
        QCOMPARE(model.selected.last(), IndexPath(0, 0));
        QTest::keyClick(table, Qt::Key_End);
        QVERIFY(ringOn(IndexPath(1, 0)));
        QTest::keyClick(table, Qt::Key_Down); // the end: it stays
        QVERIFY(ringOn(IndexPath(1, 0)));
        QTest::keyClick(table, Qt::Key_Backtab);
        QTest::keyClick(table, Qt::Key_Backtab);
        QTest::keyClick(table, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), before);

        TableViewCell *b = table->cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(model.selected.last(), IndexPath(0, 1));
        QVERIFY(table->hasFocus());
        QCOMPARE(table->focusedRow(), IndexPath(0, 1));
        QVERIFY(!table->isFocusRingShown());
        QTest::keyClick(table, Qt::Key_Down);
        QVERIFY(ringOn(IndexPath(1, 0)));
    }

    // Delete on the focused row and "删除" in a row's right-click menu delete it as its
    // delete button does; a row that cannot be deleted offers neither.
    void deleteKeyAndTheRowMenuDeleteARow()
    {
        ListModel model;
        model.sections = {{"a", "b", "c"}, {"keep"}};
        TableView table;
        showList(table, model);
        QApplication::setActiveWindow(&table);
        QVERIFY(QTest::qWaitForWindowActive(&table, TestWaits::kMinimumTryMs));
        QTRY_VERIFY(table.hasFocus()); // the window's first stop
        QTest::keyClick(&table, Qt::Key_Down); // the first row in view
        QCOMPARE(table.focusedRow(), IndexPath(0, 0));
        QTest::keyClick(&table, Qt::Key_Down);
        // Delete asks first; "取消" keeps the row, the delete title deletes it.
        QTest::keyClick(&table, Qt::Key_Delete);
        QVERIFY(table.deleteQuestion());
        QCOMPARE(table.deleteQuestion()->title(), QStringLiteral("确认删除"));
        QCOMPARE(table.deleteQuestion()->message(), QStringLiteral("确定要删除吗？"));
        table.deleteQuestion()->clickButtonAtIndex(0);
        QCOMPARE(model.sections.at(0), QStringList({"a", "b", "c"}));
        QTest::keyClick(&table, Qt::Key_Delete);
        QVERIFY(table.deleteQuestion());
        // The rows changed under it (a reload): the question goes, nothing is deleted.
        table.reloadData();
        QVERIFY(!table.deleteQuestion());
        QCOMPARE(model.sections.at(0), QStringList({"a", "b", "c"}));
        QTest::keyClick(&table, Qt::Key_Delete);
        QVERIFY(table.deleteQuestion());
        QCOMPARE(table.deleteQuestion()->buttonTitleAtIndex(1), QStringLiteral("删除"));
        table.deleteQuestion()->clickButtonAtIndex(1);
        QCOMPARE(model.sections.at(0), QStringList({"a", "c"}));
        QCOMPARE(texts(table, 0), QStringList({"a", "c"}));
        QCOMPARE(table.focusedRow(), IndexPath(0, 1)); // "c" took the place and the focus
        QVERIFY(model.selected.isEmpty());

        // A right-click as the window system delivers it.
        const auto rightClick = [&table](const IndexPath &ip) {
            const QRect r = table.rectForRowAtIndexPath(ip);
            const QPoint at = table.widget()->mapTo(&table, QPoint(60, r.center().y()));
            QTest::mouseClick(table.windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        };
        rightClick(IndexPath(0, 0));
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("删除"));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(menu->actions().first()).center());
        QCOMPARE(model.sections.at(0), QStringList({"c"}));
        QCOMPARE(texts(table, 0), QStringList({"c"}));
        QCOMPARE(texts(table, 1), QStringList({"keep"}));
        QVERIFY(model.selected.isEmpty());

        // The section that cannot be deleted: no menu, and Delete does nothing.
        rightClick(IndexPath(1, 0));
        QCoreApplication::processEvents();
        QVERIFY(!QApplication::activePopupWidget());
        QTest::keyClick(&table, Qt::Key_End);
        QTest::keyClick(&table, Qt::Key_Delete);
        QCOMPARE(model.sections.at(1), QStringList({"keep"}));
    }

    void reloadHandsPooledCellsOutAgain()
    {
        ListModel model;
        model.sections = {{"a", "b"}};
        TableView table;
        table.setDataSource(&model);
        table.reloadData();
        QCOMPARE(model.cellsCreated, 2);
        QPointer<TableViewCell> first = table.cellForRowAtIndexPath(IndexPath(0, 0));
        model.sections = {{"c", "d", "e"}};
        table.reloadData();
        QCOMPARE(model.cellsCreated, 3);
        QVERIFY(!first.isNull());
        QCOMPARE(texts(table, 0), QStringList({"c", "d", "e"}));
    }

    void pullDownRefreshesAndScrollingPastTheEndLoadsMore()
    {
        ListModel model;
        for (int i = 0; i < 30; ++i)
            model.sections.isEmpty() ? model.sections.append(QStringList {QString::number(i)})
                                     : model.sections[0].append(QString::number(i));
        TableView table;
        table.resize(375, 400);
        table.setDataSource(&model);
        int heads = 0;
        int tails = 0;
        RefreshControl *header = table.setRefreshHeader([&] { ++heads; });
        RefreshControl *footer = table.setLoadMoreFooter([&] { ++tails; });
        table.reloadData();
        table.show();

        wheel(table.viewport(), 120);
        QCOMPARE(heads, 0);
        wheel(table.viewport(), 120);
        QCOMPARE(heads, 1);
        QVERIFY(header->isRefreshing());
        wheel(table.viewport(), 240);
        wheel(table.viewport(), 240);
        QCOMPARE(heads, 1); // one load at a time
        header->endRefreshing();

        // Scroll to the end, then past it: one load for the pull, none while it is on
        // its way, and none when it has brought nothing while the wheel goes on turning.
        table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
        ulong t = 1000;
        wheel(table.viewport(), -120, t);
        QCOMPARE(tails, 1);
        QVERIFY(footer->isRefreshing());
        wheel(table.viewport(), -120, t += 40);
        QCOMPARE(tails, 1);
        footer->endRefreshing(); // an empty page
        for (int i = 0; i < 20; ++i)
            wheel(table.viewport(), -120, t += 40);
        QCOMPARE(tails, 1);
        // The wheel rests, then turns again: a new pull.
        wheel(table.viewport(), -120, t += 600);
        QCOMPARE(tails, 2);

        // A page of rows: the same spin goes on through them, and reaching the end
        // anew is a new pull.
        for (int i = 30; i < 40; ++i)
            model.sections[0].append(QString::number(i));
        table.reloadData();
        footer->endRefreshing();
        int turns = 0;
        for (; tails == 2 && turns < 40; ++turns)
            wheel(table.viewport(), -120, t += 40);
        QCOMPARE(tails, 3);
        QVERIFY(turns > 1);
        QCOMPARE(table.verticalScrollBar()->value(), table.verticalScrollBar()->maximum());
    }

    // A press that moves left shows the delete button however slowly it goes, as a
    // finger does on a phone; one that goes up or down first shows nothing.
    void leftwardDragShowsDeleteAtAnySpeed_data()
    {
        QTest::addColumn<QList<QPoint>>("moves"); // after a press at (300, 20)
        QTest::addColumn<bool>("shows");
        QList<QPoint> slow;
        for (int x = 297; x >= 240; x -= 3)
            slow << QPoint(x, 20 + (x % 2));
        QList<QPoint> upright;
        for (int y = 23; y <= 44; y += 3)
            upright << QPoint(300, y);
        upright << QPoint(200, 44);
        QTest::newRow("quick flick") << QList<QPoint> {{200, 22}} << true;
        QTest::newRow("slow drag") << slow << true;
        QTest::newRow("down, then left") << upright << false;
        QTest::newRow("short") << QList<QPoint> {{290, 20}, {275, 20}} << false;
    }

    void leftwardDragShowsDeleteAtAnySpeed()
    {
        QFETCH(QList<QPoint>, moves);
        QFETCH(bool, shows);
        ListModel model;
        model.sections = {{"a", "b", "c"}};
        TableView table;
        showList(table, model);

        TableViewCell *b = table.cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(300, 20));
        for (const QPoint &to : moves)
            QTest::mouseMove(b, to);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, moves.last());
        QCOMPARE(table.deleteConfirmationButton() != nullptr, shows);
        QVERIFY(model.selected.isEmpty()); // a drag selects nothing
        if (shows) {
            QAbstractButton *del = table.deleteConfirmationButton();
            QVERIFY(del->isVisible());
            QCOMPARE(del->geometry().top(), table.rectForRowAtIndexPath(IndexPath(0, 1)).top());
            QCOMPARE(del->geometry().right(), table.viewport()->width() - 1);
        }
    }

    // An empty footer view, as screens set to end the separator lines, adds nothing
    // below the rows: neither the wheel nor a drag of the scroll indicator leaves a
    // list beyond its last row, long or short.
    void aListRestsAtItsEnd_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("grouped");
        QTest::newRow("long, plain") << 30 << false;
        QTest::newRow("short, plain") << 3 << false;
        QTest::newRow("short, grouped") << 3 << true;
    }

    void aListRestsAtItsEnd()
    {
        QFETCH(int, rows);
        QFETCH(bool, grouped);
        const TableView::Style style = grouped ? TableView::Grouped : TableView::Plain;
        ListModel model;
        model.sections = {{}};
        for (int i = 0; i < rows; ++i)
            model.sections[0] << QString::number(i);
        TableView table(style);
        table.resize(375, 400);
        table.setDataSource(&model);
        table.setTableFooterView(new QWidget);
        table.reloadData();
        table.show();
        QVERIFY(QTest::qWaitForWindowExposed(&table, TestWaits::kMinimumTryMs));

        QScrollBar *bar = table.verticalScrollBar();
        const QRect last = table.rectForRowAtIndexPath(IndexPath(0, rows - 1));
        const int gap = grouped ? 18 : 0; // a grouped section's own footer gap
        const int end = std::max(0, last.bottom() + 1 + gap - table.viewport()->height());
        Scrolling::spin(table.viewport(), 40);
        QCOMPARE(bar->value(), end);

        bar->setValue(0);
        if (end > 0) {
            QVERIFY(bar->isVisible());
            QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 4));
            QTest::mouseMove(bar, QPoint(2, bar->height() + 300));
            QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, bar->height() + 300));
            QCOMPARE(bar->value(), end);
        } else {
            QVERIFY(!bar->isVisible());
        }
    }

    // A cell handed out again keeps its place and size, so nothing resizes it; its
    // texts are laid out anew all the same, each whole where it fits and ending in
    // "…" where it does not.
    void changedTextsAreLaidOutAgain()
    {
        DetailModel model;
        model.titles = {"我的姓名", "我的性别", "出生日期", "手机号码"};
        const QList<QStringList> rounds {
            {"李华", "", "1990-01-14", "13912345678"},
            {"王小明", "女", "1985-06-15", ""},
            {QString(30, QChar(0x660E)), "男", "", "13912345678"},
            {"", "女", "1990-01-14", "138"},
            // Fields of a megabyte, as a hostile server can send them.
            {QString(1 << 20, QChar(0x660E)), QString(1 << 20, QLatin1Char('w')), "1990-01-14", "138"},
        };
        TableView table(TableView::Grouped);
        table.resize(375, 400);
        table.setDataSource(&model);
        table.show();
        for (const QStringList &details : rounds) {
            model.details = details;
            table.reloadData();
            for (int r = 0; r < details.size(); ++r) {
                TableViewCell *cell = table.cellForRowAtIndexPath(IndexPath(0, r));
                QVERIFY(cell);
                const QString detail = misshown(cell, cell->detailTextLabel(), details.at(r));
                QVERIFY2(detail.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(r).arg(detail)));
                const QString title = misshown(cell, cell->textLabel(), model.titles.at(r));
                QVERIFY2(title.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(r).arg(title)));
                QVERIFY(cell->textLabel()->geometry().right() < cell->detailTextLabel()->geometry().left()
                        || details.at(r).isEmpty());
            }
        }
        // Only the beginning of a megabyte is measured, however the cell lays it out.
        model.details = rounds.at(4);
        table.reloadData();
        (void)table.grab();
        for (int r = 0; r < 2; ++r) {
            const auto *field = qobject_cast<ElidedLabel *>(table.cellForRowAtIndexPath(IndexPath(0, r))->detailTextLabel());
            QVERIFY(field->shownText().endsWith(QChar(0x2026)));
            QVERIFY2(field->charactersMeasured() <= qMax<qsizetype>(ElidedLabel::kHintCharacters, field->width() + 3),
                     qPrintable(QString::number(field->charactersMeasured())));
            (void)field->sizeHint();
            QCOMPARE(field->charactersMeasured(), qsizetype(ElidedLabel::kHintCharacters));
        }

        // The long name is elided, not cut at an edge.
        model.details = rounds.at(2);
        table.reloadData();
        const auto *name = qobject_cast<ElidedLabel *>(table.cellForRowAtIndexPath(IndexPath(0, 0))->detailTextLabel());
        QVERIFY(name->shownText().endsWith(QChar(0x2026)));

        // A text set on a cell in view, without a reload, is laid out too.
        TableViewCell *gender = table.cellForRowAtIndexPath(IndexPath(0, 1));
        gender->detailTextLabel()->setText(QStringLiteral("保密的性别"));
        QTRY_COMPARE(misshown(gender, gender->detailTextLabel(), QStringLiteral("保密的性别")), QString());
    }

    void groupedTableDrawsSectionsOnGrey()
    {
        ListModel model;
        model.sections = {{"a"}, {"b"}};
        TableView table(TableView::Grouped);
        table.resize(375, 300);
        table.setDataSource(&model);
        table.reloadData();
        table.show();
        // Grouped sections are separated by a grey gap.
        const QRect first = table.rectForRowAtIndexPath(IndexPath(0, 0));
        const QRect second = table.rectForRowAtIndexPath(IndexPath(1, 0));
        QVERIFY(second.top() > first.bottom() + 10);
        const QImage shot = table.grab().toImage();
        QCOMPARE(shot.pixelColor(5, first.bottom() + 8).rgb(), table.backgroundColor().rgb());
        QCOMPARE(shot.pixelColor(5, first.center().y()).rgb(), QColor(Qt::white).rgb());
    }

    void sectionIndexLeadsToItsSection()
    {
        ListModel model;
        model.index = {"A", "B", "C"};
        for (int s = 0; s < 3; ++s) {
            QStringList rows;
            for (int r = 0; r < 10; ++r)
                rows << model.index.at(s) + QString::number(r);
            model.sections << rows;
        }
        TableView table;
        table.resize(375, 300);
        table.setDataSource(&model);
        table.reloadData();
        table.show();
        QCOMPARE(table.sectionIndexTitles(), model.index);
        auto *bar = table.findChild<QWidget *>(QStringLiteral("sectionIndexBar"));
        QVERIFY(bar && bar->isVisible());
        const QRect vp = table.viewport()->geometry();
        QVERIFY(bar->geometry().right() <= vp.right() && bar->geometry().left() > vp.right() - 24); // at the right edge

        // A tap on the middle letter of three scrolls to section 1.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() / 2));
        QCOMPARE(table.verticalScrollBar()->value(), table.rectForRowAtIndexPath(IndexPath(1, 0)).top());
        table.selectSectionIndex(0);
        QCOMPARE(table.verticalScrollBar()->value(), 0);

        model.index.clear();
        table.reloadData();
        QVERIFY(!bar->isVisible());
    }

    // A long list makes cells only for the rows in view and a small margin, and
    // hands them on to the rows that come into view while it scrolls.
    void longListKeepsOnlyTheRowsInViewAlive()
    {
        ListModel model;
        model.sections = {{}};
        for (int i = 0; i < 2000; ++i)
            model.sections[0] << QStringLiteral("r%1").arg(i);
        TableView table;
        table.resize(375, 667);
        table.setDataSource(&model);
        table.setDelegate(&model);
        table.show();
        table.reloadData();
        const int inView = 667 / 44 + 1;
        QVERIFY(model.cellsCreated <= 2 * inView);
        QVERIFY(rowsInViewShowTheirItems(table, model));
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath(0, 1999)));
        QCOMPARE(table.rectForRowAtIndexPath(IndexPath(0, 1999)).top(), 1999 * 44);

        table.selectRowAtIndexPath(IndexPath(0, 3), false);
        QScrollBar *bar = table.verticalScrollBar();
        QCOMPARE(bar->maximum(), 2000 * 44 - table.viewport()->height());
        int most = 0;
        for (int y = 0; y <= bar->maximum(); y += 37) { // not a whole row per step
            bar->setValue(y);
            most = std::max(most, rowWidgetsAlive(table));
            QVERIFY2(rowsInViewShowTheirItems(table, model), qPrintable(QString::number(y)));
        }
        bar->setValue(bar->maximum());
        QVERIFY(rowsInViewShowTheirItems(table, model));
        QVERIFY2(most <= 2 * inView, qPrintable(QString::number(most)));
        QVERIFY(model.cellsCreated <= 2 * inView);
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath(0, 3)));

        // Back at the top, the selected row shows as selected again, and only it.
        bar->setValue(0);
        QVERIFY(rowsInViewShowTheirItems(table, model));
        QVERIFY(table.cellForRowAtIndexPath(IndexPath(0, 3))->isSelected());
        QVERIFY(!table.cellForRowAtIndexPath(IndexPath(0, 4))->isSelected());

        // Deleting a row in the middle of the list: the rows in view move up.
        bar->setValue(1000 * 44);
        table.showDeleteConfirmationForRowAtIndexPath(IndexPath(0, 1002));
        QVERIFY(table.deleteConfirmationButton());
        QTest::mouseClick(table.deleteConfirmationButton(), Qt::LeftButton);
        QCOMPARE(table.numberOfRowsInSection(0), 1999);
        QCOMPARE(table.cellForRowAtIndexPath(IndexPath(0, 1002))->textLabel()->text(), QStringLiteral("r1003"));
        QVERIFY(rowsInViewShowTheirItems(table, model));

        // A reload where the list stands asks only for the rows there.
        model.sections[0][1001] = QStringLiteral("changed");
        const int before = model.cellsCreated;
        table.reloadData();
        QCOMPARE(table.cellForRowAtIndexPath(IndexPath(0, 1001))->textLabel()->text(), QStringLiteral("changed"));
        QVERIFY(rowsInViewShowTheirItems(table, model));
        QCOMPARE(model.cellsCreated, before);
        QVERIFY(rowWidgetsAlive(table) <= 2 * inView);
    }

    // A data source that makes a new cell each time instead of dequeuing: the cells
    // let go do not pile up.
    void cellsThatAreNotDequeuedDoNotPileUp()
    {
        ListModel model;
        model.dequeue = false;
        model.sections = {{}};
        for (int i = 0; i < 500; ++i)
            model.sections[0] << QString::number(i);
        TableView table;
        table.resize(375, 667);
        table.setDataSource(&model);
        table.show();
        table.reloadData();
        QScrollBar *bar = table.verticalScrollBar();
        for (int y = 0; y <= bar->maximum(); y += 200) {
            bar->setValue(y);
            QVERIFY(rowsInViewShowTheirItems(table, model));
        }
        for (int i = 0; i < 5; ++i)
            table.reloadData();
        QVERIFY(model.cellsCreated > 400);
        // The rows' cells and, at most, as many pooled ones.
        const int alive = rowWidgetsAlive(table);
        QVERIFY2(alive <= 3 * (667 / 44 + 1), qPrintable(QString::number(alive)));
    }

    void aDestroyedDataSourceIsNotAsked()
    {
        auto *model = new ListModel;
        model->sections = {{"a"}};
        TableView table;
        table.setDataSource(model);
        table.setDelegate(model);
        table.reloadData();
        delete model;
        table.reloadData();
        QCOMPARE(table.numberOfSections(), 0);
    }
};

QTEST_MAIN(TestKitTableView)
#include "tst_kittableview.moc"
