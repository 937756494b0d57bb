// Timing of the detection database: storing one new detection (twelve values and the
// Detect row, each on its own connection, as the card analysis does), reading the ten
// newest back as result models, and paging on from the oldest of those, with databases
// of several sizes. Prints the median of many runs per case.
//
//   bench_store [runs]      (default 60 runs per case)

#include "BenchTiming.h"
#include "platform/SqliteDatabase.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr qint64 kUser = 7;

QList<qint64> seedStandardIDs(const QString &path)
{
    QList<qint64> ids;
    SqliteDatabase db(path, SqliteDatabase::ReadWrite);
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT id FROM DetectItemStandard ORDER BY id"));
    while (stmt.step() == SqliteStatement::Row)
        ids << stmt.columnInt64(0);
    return ids;
}

// Fills the database up to `total` detections: the user's and, every fifth, another
// user's, each with twelve values on the seed's standards. One transaction.
bool fillTo(const QString &path, qint64 total, const QList<qint64> &standards)
{
    SqliteDatabase db(path, SqliteDatabase::ReadWrite);
    if (!db.isOpen())
        return false;
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    qint64 have = 0;
    {
        SqliteStatement count = db.prepare(QStringLiteral("SELECT count(*) FROM Detect"));
        if (count.step() == SqliteStatement::Row)
            have = count.columnInt64(0);
    }
    SqliteTransaction transaction(db);
    SqliteStatement value = db.prepare(QStringLiteral(
        "INSERT INTO DetectItemValue (standard_id, value_r, value_g, value_b, spot) VALUES (?, ?, ?, ?, 0)"));
    SqliteStatement detect = db.prepare(QStringLiteral(
        "INSERT INTO Detect (user_id, home_id, detect_date, detect_age_month, qrcode, product_id, detail, "
        "value_id1, value_id2, value_id3, value_id4, value_id5, value_id6, value_id7, value_id8, "
        "value_id9, value_id10, value_id11, value_id12, qualified, score, upload_flag) "
        "VALUES (?, 3, '2024-07-21 23:30:00', 400, ?, 1, 'PellundDetail', "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 70, 0)"));
    for (qint64 n = have; n < total; ++n) {
        detect.reset();
        detect.bind(1, n % 5 == 4 ? kUser + 1 : kUser);
        detect.bind(2, QStringLiteral("A%1XXXXXXXXXXXXXXX").arg(n));
        for (int i = 0; i < 12; ++i) {
            value.reset();
            value.bind(1, standards.at(int((n + i) % standards.size())));
            value.bind(2, qint64(100 + i));
            value.bind(3, qint64(150));
            value.bind(4, qint64(200));
            if (!value.exec())
                return false;
            detect.bind(3 + i, db.lastInsertRowId());
        }
        if (!detect.exec())
            return false;
    }
    return transaction.commit();
}

void storeOneDetection(qint64 serial, const QList<qint64> &standards)
{
    KXDetectTableModel row;
    for (int i = 0; i < KXDetectTableModel::kValueCount; ++i)
        row.valueID(i) = KXDBManager::addItemValueWithStandardID(standards.at(i % standards.size()), 120, 130, 140);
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
    const QList<qint64> standards = seedStandardIDs(path);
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
        if (!fillTo(path, size, standards)) {
            std::fprintf(stderr, "cannot fill the database\n");
            return 1;
        }
        const double read = BenchTiming::measure(runs, [] {
                                const auto list = KXDBManager::getLatestDetectResults(10, kUser);
                                if (list.size() != 10)
                                    std::fprintf(stderr, "read %lld\n", qlonglong(list.size()));
                            }).median;
        const DetectResultModelPtr oldest = KXDBManager::getLatestDetectResults(10, kUser).last();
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
