// Timing of the detection database: storing one new detection (twelve values and the
// Detect row, each on its own connection, as the card analysis does), reading the ten
// newest back as result models, and paging on from the oldest of those, with databases
// of several sizes. Prints the median of many runs per case.
//
//   bench_store [runs]      (default 60 runs per case)

#include "BenchTiming.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kUser = 7;

void storeOneDetection(qint64 serial, const QList<qint64> &standards)
{
    KXDetectTableModel row;
    qint64 *ids[12] = {&row.value_id1, &row.value_id2,  &row.value_id3,  &row.value_id4,
                       &row.value_id5, &row.value_id6,  &row.value_id7,  &row.value_id8,
                       &row.value_id9, &row.value_id10, &row.value_id11, &row.value_id12};
    for (int i = 0; i < 12; ++i)
        *ids[i] = KXDBManager::addItemValueWithStandardID(standards.at(i % standards.size()), 120, 130, 140);
    row.user_id = kUser;
    row.home_id = 3;
    row.detect_date = QStringLiteral("2024-07-22 08:00:00");
    row.detect_age_month = 400;
    row.qrcode = QStringLiteral("BNEW%1XXXXXXXXXXXX").arg(serial);
    row.product_id = 1;
    row.detail = QStringLiteral("PellundDetail");
    row.score = 80;
    KXDBManager::addDetectValueWithModel(row);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, QString::fromLocal8Bit(argv[1]).toInt()) : 60;

    TestHome home;
    const QString path = home.installSeedDatabase();
    const QList<qint64> standards = DetectionFixtures::seedStandardIDs(path);
    if (standards.isEmpty()) {
        std::fprintf(stderr, "no seed database with standards at %s\n", qPrintable(path));
        return 1;
    }

    QTextStream out(stdout);
    out << "detection database, median of " << runs << " runs (ms)\n";
    out << QStringLiteral("%1 %2 %3 %4\n")
               .arg(QStringLiteral("detections"), 10)
               .arg(QStringLiteral("store 1 (12+1 conn.)"), 22)
               .arg(QStringLiteral("read 10 newest"), 16)
               .arg(QStringLiteral("next page of 10"), 16);
    out.flush();

    qint64 serial = 0;
    for (qint64 size : {1000, 10000, 50000}) {
        if (!DetectionFixtures::fillDatabase(path, size, kUser)) {
            std::fprintf(stderr, "cannot fill the database\n");
            return 1;
        }
        const double read = BenchTiming::measure(runs, [] {
                                const auto list = KXDBManager::getLatestDetectResults(10, kUser);
                                if (list.size() != 10)
                                    std::fprintf(stderr, "read %lld\n", qlonglong(list.size()));
                            }).median;
        const qint64 oldest = KXDBManager::getLatestDetectResults(10, kUser).last()->ID;
        const double page = BenchTiming::measure(runs, [oldest] {
                                const auto list = KXDBManager::getLatestDetectResults(10, oldest, kUser);
                                if (list.size() != 10)
                                    std::fprintf(stderr, "page %lld\n", qlonglong(list.size()));
                            }).median;
        // Stored last so that the reads above see exactly `size` detections.
        const double store =
            BenchTiming::measure(runs, [&serial, &standards] { storeOneDetection(serial++, standards); }).median;

        out << QStringLiteral("%1 %2 %3 %4\n")
                   .arg(size, 10)
                   .arg(store, 22, 'f', 3)
                   .arg(read, 16, 'f', 3)
                   .arg(page, 16, 'f', 3);
        out.flush();
    }
    return 0;
}
