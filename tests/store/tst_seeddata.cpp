// Checks the seed database of the application package (Kelvura_core.db) and the
// "DetectItem" list against the rules the card analysis, the result screens and the
// province and city choice rely on. Reads the built file straight through SQLite.

#include "platform/AppEnvironment.h"
#include "support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

#include <sqlite3.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// sRGB (0..255) to CIE L*a*b* under D65, the same conversion the colour search uses.
std::array<double, 3> toLab(int red, int green, int blue)
{
    // Linearises each channel by the sRGB transfer curve: values up to 0.04045 are divided by
    // 12.92, larger ones follow the 2.4 power, so 0 maps to 0 and 1 to 1.
    auto gamma = [](double v) { return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92; };
    const double r = gamma(red / 255.0), g = gamma(green / 255.0), b = gamma(blue / 255.0);
    // The linear channels go through the standard sRGB-to-XYZ matrix, so white (1,1,1) gives Y =
    // 1.0 and X, Z close to the D65 white point used below.
    const double X = 0.412453 * r + 0.35758 * g + 0.180423 * b;
    const double Y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
    const double Z = 0.019334 * r + 0.119193 * g + 0.950227 * b;
    // Cube root above 0.008856, and the linear segment below it, which keeps f continuous; f(0) is
    // 0.137931, so black gives a = b = 0.
    auto f = [](double t) { return t > 0.008856 ? std::pow(t, 1.0 / 3.0) : 7.787 * t + 0.137931; };
    // Worked example: white gives Y = 1, f(Y) = 1 and L = 100, with a and b near 0; black gives Y
    // = 0 and L = 0. The white-to-black distance below is therefore 100.
    const double L = Y > 0.008856 ? 116.0 * f(Y) - 16.0 : 903.3 * Y;
    return {L, 500.0 * (f(X / 0.95047) - f(Y)), 200.0 * (f(Y) - f(Z / 1.08883))};
}

// Plain Euclidean distance between two L*a*b* triples (CIE76); standardsOfEachItem requires at
// least 10.0 between any two standards of one item.
double cie76(const std::array<double, 3> &p, const std::array<double, 3> &q)
{
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

// Ranks a degree word from 0 to 3, ordered from the normal word to the most severe one; any other
// word gives -1.
int degreeRank(const QString &word)
{
    static const QStringList words {QStringLiteral("正常"), QStringLiteral("轻症"), QStringLiteral("中症"),
                                    QStringLiteral("重症")};
    // QStringList::indexOf returns -1 for a word not in the list, which standardsOfEachItem
    // rejects before comparing ranks.
    return int(words.indexOf(word));
}

// sqlite3_column_text renders integer and real columns as decimal text, so every value can be kept
// as a QString and parsed back with toInt or toLongLong.
QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    // An SQL NULL yields a null pointer and thus a null QString, which the trimmed().isEmpty()
    // checks count as blank.
    return text ? QString::fromUtf8(text) : QString();
}

// One DetectItemStandard row in the column order standardsOf selects: reference colour, score and
// the two labels.
struct Standard
{
    qint64 id;
    int r, g, b, score;
    QString quantify, determine;
};

} // namespace

// Holds one read-only connection, m_db, opened in initTestCase and closed in cleanupTestCase;
// every check below queries it through rows and number. QTest runs the private slots in
// declaration order and feeds each _data slot's rows to the slot of the same name.
class TestSeedData : public QObject
{
    Q_OBJECT

    sqlite3 *m_db = nullptr;

    // Runs a query with integer parameters; each row comes back as texts.
    QList<QStringList> rows(const char *sql, const QList<qint64> &args = {})
    {
        QList<QStringList> result;
        sqlite3_stmt *stmt = nullptr;
        // On a prepare error the query is logged and an empty list returned, so checks see no rows
        // rather than crashing.
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            qWarning("%s: %s", sql, sqlite3_errmsg(m_db));
            return result;
        }
        // SQLite parameters are 1-based, so args[0] fills the first '?'.
        for (int i = 0; i < args.size(); ++i)
            sqlite3_bind_int64(stmt, i + 1, args[i]);
        // The loop ends at the first step result that is not SQLITE_ROW, whether the query
        // finished or failed, and returns what it collected.
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << columnText(stmt, c);
            result << row;
        }
        sqlite3_finalize(stmt);
        return result;
    }

    // Returns the first column of the first row as an integer, or -1 when the query yields no row
    // or fails to prepare.
    qint64 number(const char *sql, const QList<qint64> &args = {})
    {
        const auto r = rows(sql, args);
        return r.isEmpty() ? -1 : r.first().value(0).toLongLong();
    }

    // The standards of one item as the colour search reads them (no ORDER BY).
    std::vector<Standard> standardsOf(qint64 itemId)
    {
        // Without ORDER BY the rows arrive in whatever order SQLite returns them;
        // standardsOfEachItem checks that this read order already has ascending ids.
        std::vector<Standard> list;
        for (const QStringList &row : rows("select id, standard_r, standard_g, standard_b, score, quantify, "
                                           "determine from DetectItemStandard where item_id=?",
                                           {itemId})) {
            // The row indices follow the SELECT list: 0 id, 1 to 3 colour, 4 score, 5 quantify, 6
            // determine.
            list.push_back(
                {row[0].toLongLong(), row[1].toInt(), row[2].toInt(), row[3].toInt(), row[4].toInt(), row[5], row[6]});
        }
        return list;
    }

    // Collects the text of each string element that sits directly under plist/array; the path list
    // is a stack of the open element names.
    QStringList detectItemList()
    {
        QFile file(AppEnvironment::pathForResource("DetectItem", "plist"));
        // A missing or unreadable file gives an empty list, which the caller's non-empty check
        // rejects.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList names;
        QXmlStreamReader xml(&file);
        QStringList path;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                path << xml.name().toString();
                // readElementText consumes the matching end element, so the end branch never sees
                // it; removeLast here keeps the stack balanced.
                if (path == QStringList {"plist", "array", "string"})
                    names << xml.readElementText(), path.removeLast();
            } else if (xml.isEndElement()) {
                path.removeLast();
            }
        }
        if (xml.hasError())
            qWarning("DetectItem.plist: %s", qPrintable(xml.errorString()));
        // Any XML error discards the partial list, so a truncated file cannot pass with only some
        // names.
        return xml.hasError() ? QStringList() : names;
    }

    // One data row per item, named by its item text, so a failure names the item and not just an
    // id.
    void addItemRows()
    {
        QTest::addColumn<qint64>("itemId");
        for (const QStringList &row : rows("SELECT id, item FROM SysDetectItem ORDER BY id"))
            QTest::newRow(qPrintable(row[1])) << row[0].toLongLong();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The file shipped with the application is opened read-only, so no check here can change
        // it; detectIdsAreNeverReused writes to a copy instead.
        const QString path = AppEnvironment::pathForResource("Kelvura_core", "db");
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        // A failed comparison in initTestCase aborts the whole run, since every later slot needs
        // m_db.
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    }

    // sqlite3_close accepts a null handle, so this also holds when the open failed.
    void cleanupTestCase() { sqlite3_close(m_db); }

    // The columns the database manager reads and writes, table by table.
    void tablesHaveTheirColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("columns");
        // Detect has eight leading columns, then value_id1 to value_id12 from the loop, then
        // qualified, score and upload_flag.
        QStringList detect {"id",     "user_id",    "home_id", "detect_date", "detect_age_month",
                            "qrcode", "product_id", "detail"};
        QStringList productDetect {"product_id"};
        // The same loop builds SysProductDetect's item_id1 to item_id12 after product_id.
        for (int n = 1; n <= 12; ++n) {
            detect << QString("value_id%1").arg(n);
            productDetect << QString("item_id%1").arg(n);
        }
        detect << "qualified"
               << "score"
               << "upload_flag";
        QTest::newRow("SysProvince") << "SysProvince" << QStringList {"id", "province"};
        QTest::newRow("SysCity") << "SysCity" << QStringList {"city_id", "city", "province_id"};
        QTest::newRow("SysProduct") << "SysProduct" << QStringList {"id", "type", "description"};
        QTest::newRow("SysProductDetect") << "SysProductDetect" << productDetect;
        QTest::newRow("SysDetectItem") << "SysDetectItem"
                                       << QStringList {"id",         "item",           "item_hint",
                                                       "reaction",   "standard_range", "unit",
                                                       "department", "disease_id",     "disease_full"};
        QTest::newRow("DetectItemStandard")
            << "DetectItemStandard" << QStringList {"id",         "item_id", "standard_r", "standard_g",
                                                    "standard_b", "score",   "quantify",   "determine"};
        QTest::newRow("DetectItemValue") << "DetectItemValue"
                                         << QStringList {"id", "standard_id", "value_r", "value_g", "value_b", "spot"};
        QTest::newRow("Detect") << "Detect" << detect;
        QTest::newRow("News") << "News" << QStringList {"id", "title", "img_url", "type", "content", "publish_date"};
    }

    void tablesHaveTheirColumns()
    {
        QFETCH(QString, table);
        QFETCH(QStringList, columns);
        QStringList present;
        const QByteArray sql = "SELECT name FROM pragma_table_info('" + table.toUtf8() + "')";
        for (const QStringList &row : rows(sql.constData()))
            present << row[0];
        for (const QString &column : columns)
            QVERIFY2(present.contains(column), qPrintable(table + "." + column + " missing"));
    }

    void writtenTablesAreEmpty_data()
    {
        QTest::addColumn<QByteArray>("sql");
        // The tables the application writes at run time must ship without rows.
        QTest::newRow("Detect") << QByteArray("SELECT COUNT(*) FROM Detect");
        QTest::newRow("DetectItemValue") << QByteArray("SELECT COUNT(*) FROM DetectItemValue");
        QTest::newRow("News") << QByteArray("SELECT COUNT(*) FROM News");
    }

    void writtenTablesAreEmpty()
    {
        QFETCH(QByteArray, sql);
        // A failed query makes number return -1, which fails as well.
        QCOMPARE(number(sql.constData()), 0);
    }

    void referencesResolve()
    {
        // foreign_key_check returns one row per broken reference, so an empty result means every
        // declared reference resolves.
        QCOMPARE(rows("PRAGMA foreign_key_check").size(), 0);
        // integrity_check returns the single row "ok" when it finds nothing wrong; any problem
        // adds other rows.
        QCOMPARE(rows("PRAGMA integrity_check"), QList<QStringList> {QStringList {"ok"}});
    }

    // The reads that run per scan, per history page and per duplicate check find
    // their rows through a key or an index, never by scanning the table.
    void readsUseAnIndex_data()
    {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("index");
        // Each row pairs a query with the index its plan must name; an empty name only requires a
        // SEARCH, such as a primary-key lookup.
        QTest::newRow("newest of a user") << QByteArray(
            "SELECT * FROM Detect WHERE user_id = 7 ORDER BY detect_date DESC, id DESC LIMIT 10")
                                          << "Detect_user_date";
        // Keyset paging: rows strictly before the cursor (date, id). IS lets the comparisons match
        // a NULL date, and NULL dates, which sort last under DESC, follow any non-null cursor.
        QTest::newRow("next page") << QByteArray(
            "SELECT * FROM Detect WHERE user_id = 7 AND (detect_date < '2026-07-21 10:00:00' "
            "OR (detect_date IS '2026-07-21 10:00:00' AND id < 50) "
            "OR (detect_date IS NULL AND '2026-07-21 10:00:00' IS NOT NULL)) "
            "ORDER BY detect_date DESC, id DESC LIMIT 10") << "Detect_user_date";
        QTest::newRow("uploads to send") << QByteArray(
            "SELECT * FROM Detect WHERE user_id = 7 AND upload_flag = 0 ORDER BY id DESC LIMIT 10")
                                         << "Detect_user_id";
        QTest::newRow("qrcode of a user")
            << QByteArray("SELECT id FROM Detect WHERE user_id = 7 AND qrcode = 'A123'") << "Detect_qrcode";
        QTest::newRow("qrcode") << QByteArray("SELECT * FROM Detect WHERE qrcode='A123'") << "Detect_qrcode";
        QTest::newRow("standards of an item")
            << QByteArray("select * from DetectItemStandard where item_id=3") << "DetectItemStandard_item";
        QTest::newRow("cities of a province")
            << QByteArray("SELECT * FROM SysCity WHERE province_id=44") << "SysCity_province";
        QTest::newRow("product by type") << QByteArray("select * from SysProduct where type=\"A\"") << "";
        QTest::newRow("item value by id") << QByteArray("select * from DetectItemValue where id=12") << "";
        QTest::newRow("patches of a product") << QByteArray("select * from SysProductDetect where product_id=1") << "";
    }

    void readsUseAnIndex()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, index);
        // EXPLAIN QUERY PLAN returns id, parent, notused and detail; value(3) is the detail text.
        const QList<QStringList> plan = rows("EXPLAIN QUERY PLAN " + sql);
        // Exactly one plan step means no extra sorting step and no second table in the plan.
        QCOMPARE(plan.size(), 1);
        const QString detail = plan.first().value(3);
        // SEARCH means rows are found through an index or key; SCAN would read the whole table.
        QVERIFY2(detail.startsWith("SEARCH "), qPrintable(detail));
        // "USE TEMP B-TREE FOR ORDER BY" would mean the index does not already give the requested
        // order.
        QVERIFY2(!detail.contains("TEMP B-TREE"), qPrintable(detail));
        if (!index.isEmpty())
            QVERIFY2(detail.contains(index), qPrintable(detail));
    }

    // An id once given to a detection is never given again, also after the newest
    // detection was deleted, so history pages by id stay in order.
    void detectIdsAreNeverReused()
    {
        // TestHome supplies a writable copy of the seed database, so the insertions below leave
        // the shipped file untouched.
        TestHome home;
        const QString copy = home.installSeedDatabase();
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        auto exec = [db](const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
        // The qrcodes differ between the inserts, so any uniqueness rule on qrcode cannot reject
        // them.
        QCOMPARE(exec("INSERT INTO Detect (user_id, qrcode) VALUES (1, 'A000000000000001')"), SQLITE_OK);
        QCOMPARE(exec("INSERT INTO Detect (user_id, qrcode) VALUES (1, 'A000000000000002')"), SQLITE_OK);
        const qint64 newest = sqlite3_last_insert_rowid(db);
        // Deletes the newest row. Without AUTOINCREMENT, SQLite gives the next row max(id)+1, so
        // ids 1 and 2 followed by this delete would hand out id 2 again; with AUTOINCREMENT the
        // stored sequence makes it 3.
        QCOMPARE(exec("DELETE FROM Detect WHERE id = (SELECT MAX(id) FROM Detect)"), SQLITE_OK);
        QCOMPARE(exec("INSERT INTO Detect (user_id, qrcode) VALUES (1, 'A000000000000003')"), SQLITE_OK);
        QVERIFY(sqlite3_last_insert_rowid(db) > newest);
        sqlite3_close(db);
    }

    void provinces()
    {
        const auto list = rows("SELECT id, province FROM SysProvince");
        // Exactly 34 rows, each with a positive id and a non-blank name; a set of the same size
        // proves the names are distinct.
        QCOMPARE(list.size(), 34);
        QSet<QString> names;
        for (const QStringList &row : list) {
            QVERIFY2(row[0].toLongLong() > 0, qPrintable(row.join(',')));
            QVERIFY2(!row[1].trimmed().isEmpty(), qPrintable(row.join(',')));
            names << row[1];
        }
        QCOMPARE(names.size(), 34);
    }

    void citiesBelongToTheirProvince()
    {
        // Cities whose province_id names no province; the first one found is printed on failure.
        const auto orphans =
            rows("SELECT city_id, city FROM SysCity WHERE province_id NOT IN (SELECT id FROM SysProvince)");
        QVERIFY2(orphans.isEmpty(), qPrintable(orphans.value(0).join(',')));
        // Every province must have at least one city to choose.
        const auto empty = rows("SELECT province FROM SysProvince WHERE id NOT IN (SELECT province_id FROM SysCity)");
        QVERIFY2(empty.isEmpty(), qPrintable(empty.value(0).join(',')));

        const auto cities = rows("SELECT city_id, city, province_id FROM SysCity");
        QVERIFY2(cities.size() >= 330, qPrintable(QString::number(cities.size())));
        QSet<QString> seen;
        for (const QStringList &row : cities) {
            // The id starts with the province's two-digit code.
            const QString id = row[0];
            // An id like 4403 must sit under province_id 44: its first two characters equal the
            // province id as text, and it has 4 or 6 digits.
            QVERIFY2(id.size() == 4 || id.size() == 6, qPrintable(row.join(',')));
            QVERIFY2(id.left(2) == row[2], qPrintable(row.join(',')));
            QVERIFY2(!row[1].trimmed().isEmpty(), qPrintable(row.join(',')));
            // The duplicate key is province plus city name, so the same city name may appear under
            // two different provinces.
            const QString key = row[2] + "/" + row[1];
            QVERIFY2(!seen.contains(key), qPrintable("twice: " + key));
            seen << key;
        }
    }

    // Sample places: a province id, the name that id must carry, and one city that must be listed
    // under it.
    void knownPlaces_data()
    {
        QTest::addColumn<qint64>("provinceId");
        QTest::addColumn<QString>("province");
        QTest::addColumn<QString>("city");
        QTest::newRow("Beijing") << qint64(11) << "北京市"
                                 << "北京市";
        QTest::newRow("Shenzhen") << qint64(44) << "广东省"
                                  << "深圳市";
        QTest::newRow("Suzhou") << qint64(32) << "江苏省"
                                << "苏州市";
        QTest::newRow("Yanbian") << qint64(22) << "吉林省"
                                 << "延边朝鲜族自治州";
        QTest::newRow("Qionghai") << qint64(46) << "海南省"
                                  << "琼海市";
        QTest::newRow("Lhasa") << qint64(54) << "西藏自治区"
                               << "拉萨市";
        QTest::newRow("Urumqi") << qint64(65) << "新疆维吾尔自治区"
                                << "乌鲁木齐市";
        QTest::newRow("Hong Kong") << qint64(81) << "香港特别行政区"
                                   << "香港";
    }

    void knownPlaces()
    {
        QFETCH(qint64, provinceId);
        QFETCH(QString, province);
        QFETCH(QString, city);
        // Exactly one province row for the id, carrying the expected name.
        const auto p = rows("SELECT province FROM SysProvince WHERE id=?", {provinceId});
        QCOMPARE(p.size(), 1);
        QCOMPARE(p.first().first(), province);
        QStringList names;
        for (const QStringList &row : rows("SELECT city FROM SysCity WHERE province_id=?", {provinceId}))
            names << row[0];
        QVERIFY2(names.contains(city), qPrintable(names.join(' ')));
    }

    void items()
    {
        // The unit column is not selected, so it may be blank; every other selected text column
        // may not.
        const auto list = rows("SELECT id, item, item_hint, reaction, standard_range, department, disease_id, "
                               "disease_full FROM SysDetectItem");
        QCOMPARE(list.size(), 12);
        QSet<QString> names;
        for (const QStringList &row : list) {
            // Starts at column 1, so only the id is exempt from the non-blank check.
            for (int c = 1; c < row.size(); ++c)
                QVERIFY2(!row[c].trimmed().isEmpty(), qPrintable(row.join('|')));
            // row[6] is disease_id, which must parse to a positive number.
            QVERIFY2(row[6].toLongLong() > 0, qPrintable(row.join('|')));
            names << row[1];
        }
        QCOMPARE(names.size(), 12);
    }

    // One data row per item, supplied by addItemRows.
    void standardsOfEachItem_data() { addItemRows(); }

    // 4 to 7 standards, normal first, degrees and scores moving together from normal
    // to severe, one label per standard, and colours far enough apart to tell apart.
    void standardsOfEachItem()
    {
        QFETCH(qint64, itemId);
        const std::vector<Standard> list = standardsOf(itemId);
        // The bounds are counted over the rows in the unordered order standardsOf returns.
        QVERIFY2(list.size() >= 4 && list.size() <= 7, qPrintable(QString::number(list.size())));
        QCOMPARE(list.front().determine, QStringLiteral("正常"));
        QSet<QString> labels;
        for (size_t i = 0; i < list.size(); ++i) {
            const Standard &s = list[i];
            const QString where = QString("standard %1 (%2)").arg(s.id).arg(s.quantify);
            QVERIFY2(degreeRank(s.determine) >= 0, qPrintable(where + ": " + s.determine));
            QVERIFY2(s.score >= 0 && s.score <= 100, qPrintable(where));
            // A normal finding scores full marks, any other less.
            QVERIFY2((s.determine == QStringLiteral("正常")) == (s.score == 100), qPrintable(where));
            for (int c : {s.r, s.g, s.b})
                QVERIFY2(c >= 0 && c <= 255, qPrintable(where));
            // quantify labels must be non-blank and distinct within one item.
            QVERIFY2(!s.quantify.trimmed().isEmpty() && !labels.contains(s.quantify), qPrintable(where));
            labels << s.quantify;
            if (i > 0) {
                const Standard &before = list[i - 1];
                QVERIFY2(s.id > before.id, qPrintable(where + ": not in id order"));
                // Going down the list, ranks may stay level or rise while scores may stay level or
                // fall; scores 100, 80, 80, 50 pass, while 100, 60, 70 fails at the third
                // standard.
                QVERIFY2(degreeRank(s.determine) >= degreeRank(before.determine),
                         qPrintable(where + ": milder than before"));
                QVERIFY2(s.score <= before.score, qPrintable(where + ": scores higher than before"));
            }
        }
        // Every pair is compared, so 7 standards give 21 distances, each required to be at least
        // 10.0.
        for (size_t i = 0; i < list.size(); ++i) {
            for (size_t j = i + 1; j < list.size(); ++j) {
                const double d = cie76(toLab(list[i].r, list[i].g, list[i].b), toLab(list[j].r, list[j].g, list[j].b));
                QVERIFY2(d >= 10.0, qPrintable(QString("standards %1 and %2 only %3 apart")
                                                   .arg(list[i].id)
                                                   .arg(list[j].id)
                                                   .arg(d, 0, 'f', 2)));
            }
        }
    }

    void products()
    {
        const auto list = rows("SELECT id, type, description FROM SysProduct");
        // At least two products, each with a one-character type and a non-blank description; the
        // set size proves the types are distinct.
        QVERIFY(list.size() >= 2);
        QSet<QString> types;
        for (const QStringList &row : list) {
            // QString::size counts UTF-16 code units, so the type must be a single unit.
            QCOMPARE(row[1].size(), 1);
            QVERIFY2(!row[2].trimmed().isEmpty(), qPrintable(row.join('|')));
            types << row[1];
        }
        QCOMPARE(types.size(), list.size());
    }

    void patchesOfEachProduct_data()
    {
        QTest::addColumn<qint64>("productId");
        // One data row per product, named by its type.
        for (const QStringList &row : rows("SELECT id, type FROM SysProduct"))
            QTest::newRow(qPrintable(row[1])) << row[0].toLongLong();
    }

    // Twelve patches, each naming an item with standards, every item once.
    void patchesOfEachProduct()
    {
        QFETCH(qint64, productId);
        const auto list = rows("select item_id1, item_id2, item_id3, item_id4, item_id5, item_id6, item_id7, "
                               "item_id8, item_id9, item_id10, item_id11, item_id12 "
                               "from SysProductDetect where product_id=?",
                               {productId});
        // Each product must have exactly one patch row, whose twelve cells are checked below.
        QCOMPARE(list.size(), 1);
        QSet<qint64> items;
        for (const QString &cell : list.first()) {
            const qint64 item = cell.toLongLong();
            // A NULL cell reads as an empty string, parses to 0 and finds no item, so it fails
            // here.
            QCOMPARE(number("SELECT COUNT(*) FROM SysDetectItem WHERE id=?", {item}), 1);
            QVERIFY2(!standardsOf(item).empty(), qPrintable(cell));
            items << item;
        }
        // Twelve distinct ids; with items() requiring exactly 12 items, each product names every
        // item exactly once.
        QCOMPARE(items.size(), 12);
    }

    void productsDifferInPatchOrder()
    {
        QSet<QString> orders;
        // One comma-joined string of the patch order per product row; || yields NULL if any cell
        // is NULL, which then reads as an empty string.
        const auto list = rows("SELECT item_id1 || ',' || item_id2 || ',' || item_id3 || ',' || item_id4 || ',' || "
                               "item_id5 || ',' || item_id6 || ',' || item_id7 || ',' || item_id8 || ',' || "
                               "item_id9 || ',' || item_id10 || ',' || item_id11 || ',' || item_id12 "
                               "FROM SysProductDetect");
        for (const QStringList &row : list)
            orders << row[0];
        // At least two products must lay out their patches in different orders.
        QVERIFY(orders.size() >= 2);
    }

    // The server's item numbering names every item exactly once.
    void detectItemListNamesTheItems()
    {
        const QStringList names = detectItemList();
        QVERIFY(!names.isEmpty());
        // Building a set from the list and comparing sizes proves the list has no duplicate names.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        QStringList items;
        for (const QStringList &row : rows("SELECT item FROM SysDetectItem"))
            items << row[0];
        // Each listed name must be an item name. With equal counts and items() requiring distinct
        // item names, the list and the table match one to one.
        for (const QString &name : names)
            QVERIFY2(items.contains(name), qPrintable(name));
        QCOMPARE(names.size(), items.size());
    }
};

// Creates a QCoreApplication without a GUI and runs the private slots as one test case.
QTEST_GUILESS_MAIN(TestSeedData)
#include "tst_seeddata.moc"
