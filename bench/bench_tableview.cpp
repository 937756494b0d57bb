// Timing of a long table: reloading a plain list of 10,000 rows shown in a
// phone-sized window, and scrolling it from the top to the bottom one row at a time,
// with the number of row widgets alive along the way. Offscreen.
//
//   bench_tableview [runs]      (default 40 reloads)

#include "BenchTiming.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRows = 10000;

class LongList : public TableViewDataSource, public TableViewDelegate
{
public:
    // Heights come from the delegate, as in most screens.
    qreal heightForRowAtIndexPath(TableView *, const IndexPath &) override { return 44; }
    int numberOfRowsInSection(TableView *, int) override { return kRows; }
    TableViewCell *cellForRowAtIndexPath(TableView *table, const IndexPath &ip) override
    {
        TableViewCell *cell = table->dequeueReusableCell(QStringLiteral("Row"));
        if (!cell) {
            cell = new TableViewCell(TableViewCell::Value1, QStringLiteral("Row"));
            ++created;
        }
        cell->textLabel()->setText(QStringLiteral("检测记录 %1").arg(ip.row));
        cell->detailTextLabel()->setText(QStringLiteral("2024-07-21"));
        ++asked;
        return cell;
    }
    int created = 0;
    int asked = 0;
};

int rowsAlive(const TableView &table)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(table.widget()->findChildren<TableViewCell *>().size());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 40;

    LongList list;
    TableView table;
    table.resize(375, 667);
    table.setDataSource(&list);
    table.setDelegate(&list);
    table.show();
    QApplication::processEvents();

    const BenchTiming reload = BenchTiming::measure(runs, [&] { table.reloadData(); });
    const int inView = (table.viewport()->height() + 43) / 44 + 1;
    std::printf("reloadData of %d rows: median %.2f ms over %d runs (min %.2f, max %.2f); target < 5 ms: %s\n", kRows,
                reload.median, runs, reload.low, reload.high, reload.median < 5 ? "met" : "MISSED");
    std::printf("rows in view: %d; row widgets alive after a reload: %d; cells made so far: %d\n", inView,
                rowsAlive(table), list.created);

    // Top to bottom, one row per step, each step painted.
    QScrollBar *bar = table.verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    int most = 0;
    int steps = 0;
    const int askedBefore = list.asked;
    QElapsedTimer timer;
    timer.start();
    for (int y = 0; y <= bar->maximum(); y += 44) {
        bar->setValue(y);
        QApplication::processEvents();
        most = std::max(most, rowsAlive(table));
        ++steps;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    std::printf("scroll top to bottom: %d steps in %.0f ms (%.3f ms a step); rows asked for: %d; "
                "row widgets alive at most: %d (%.1f times the rows in view); cells made in all: %d\n",
                steps, ms, ms / std::max(1, steps), list.asked - askedBefore, most, double(most) / inView,
                list.created);
    return 0;
}
