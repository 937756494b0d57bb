#include "model/StoreEvents.h"
#include "platform/SqliteDatabase.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// Test item 901 with four standards 9001..9004 (正常, 轻症, 中症, 重症); standard 9005
// names an item that does not exist. Product 90 ("Z") has items 901..912 on its
// patches, product 91's type is a double quote, product 92 has no patch row.
const char *const kFixture =
    "INSERT INTO SysDetectItem (id, item, item_hint, reaction, standard_range, unit, department, disease_id, "
    "disease_full)\n"
    "  VALUES (901, '测试项', '提示', '反应', '阴性', 'mmol/L', '肾内科', 7, '肾病'),\n"
    "         (902, '无范围项', NULL, NULL, NULL, 'g/L', '内科', 0, NULL),\n"
    "         (903, '无单位项', NULL, NULL, '5-8', NULL, NULL, 0, NULL);\n"
    "INSERT INTO DetectItemStandard (id, item_id, standard_r, standard_g, standard_b, score, quantify, determine)\n"
    "  VALUES (9001, 901, 250, 250, 200, 100, '阴性(-)', '正常'),\n"
    "         (9002, 901, 220, 200, 150, 80, '+', '轻症'),\n"
    "         (9003, 901, 180, 150, 100, 50, '++', '中症'),\n"
    "         (9004, 901, 120, 80, 40, 10, '+++', '重症'),\n"
    "         (9005, 999, 10, 10, 10, 0, '++++', '重症');\n"
    "INSERT INTO SysProduct (id, type, description) VALUES (90, 'Z', 'Z 测试卡'), (91, '\"', '引号卡'), (92, 'Y', "
    "'无贴片卡');\n"
    "INSERT INTO SysProductDetect (product_id, item_id1, item_id2, item_id3, item_id4, item_id5, item_id6,\n"
    "                              item_id7, item_id8, item_id9, item_id10, item_id11, item_id12)\n"
    "  VALUES (90, 901, 902, 903, 904, 905, 906, 907, 908, 909, 910, 911, 912);\n";

QList<qint64> standards(std::initializer_list<qint64> ids)
{
    return QList<qint64>(ids);
}

// Restores the effective user id when a test drops root rights.
struct EffectiveUser
{
    uid_t saved = geteuid();
    bool changed = false;
    ~EffectiveUser()
    {
        if (changed && seteuid(saved) != 0)
            qWarning("cannot restore the effective user");
    }
};

} // namespace

class TestKXDBManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    QString m_path;

    void exec(const QString &sql)
    {
        SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
        QVERIFY2(db.isOpen(), qPrintable(db.errorMessage()));
        QVERIFY2(db.exec(sql), qPrintable(db.errorMessage()));
    }

    qint64 scalar(const QString &sql)
    {
        SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
        SqliteStatement stmt = db.prepare(sql);
        if (stmt.step() != SqliteStatement::Row) {
            qWarning("no row for %s: %s", qPrintable(sql), qPrintable(db.errorMessage()));
            return -1;
        }
        return stmt.columnInt64(0);
    }

    // Stores a detection the way the card analysis does: twelve values, then the
    // Detect row, each on its own connection. Returns the Detect id.
    qint64 storeDetection(qint64 userID, const QString &qrcode, const QList<qint64> &standardIDs,
                          const QString &detail = QStringLiteral("PellundDetail"))
    {
        KXDetectTableModel row;
        for (int i = 0; i < KXDetectTableModel::kValueCount; ++i)
            row.valueID(i) = KXDBManager::addItemValueWithStandardID(standardIDs.value(i, 9001), 10 + i, 20 + i, 30 + i);
        row.user_id = userID;
        row.home_id = 5;
        row.detect_date = QStringLiteral("2024-07-21 23:30:00");
        row.detect_age_month = 400;
        row.qrcode = qrcode;
        row.product_id = 90;
        row.detail = detail;
        row.qualified = 0;
        row.score = 61;
        row.upload_flag = 0;
        const qint64 id = KXDBManager::addDetectValueWithModel(row);
        if (id == -1)
            return -1;
        // The id it answers is the row's.
        return id == scalar(QStringLiteral("SELECT max(id) FROM Detect")) ? id : -2;
    }

    static ScannedResult serverRecord(qint64 userID, const QString &qrcode, qint64 standardID = 9004,
                                      qint64 firstValueID = 1)
    {
        ScannedResult r;
        r.user_id = userID;
        r.home_id = 3;
        r.score = 40;
        r.qualified = 0;
        r.product_id = 90;
        r.detect_age_month = 380;
        r.detect_date = QStringLiteral("2024-06-01 08:00:00");
        r.qrcode = qrcode;
        r.detail = QStringLiteral("PellundDetail");
        for (int i = 0; i < 12; ++i) {
            DetailValue v;
            v.ID = firstValueID + i; // the server's own numbering
            v.standard_id = standardID;
            v.value_r = 100 + i;
            v.value_g = 50;
            v.value_b = 25;
            r.detailValues.append(v);
        }
        return r;
    }

    // Ids of DetectItemValue rows that no Detect row names.
    qint64 orphanValues()
    {
        QStringList refs;
        for (int n = 1; n <= 12; ++n)
            refs << QStringLiteral("SELECT value_id%1 FROM Detect").arg(n);
        return scalar(QStringLiteral("SELECT count(*) FROM DetectItemValue WHERE id NOT IN (%1)")
                          .arg(refs.join(QStringLiteral(" UNION "))));
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_path = m_home->installSeedDatabase();
        QCOMPARE(m_path, QWUtils::KXWritableDatabasePath());
        exec(QString::fromUtf8(kFixture));
    }

    void cleanup() { m_home.reset(); }

    void wrapperKeepsAbsentTextApartFromEmpty()
    {
        SqliteDatabase db(m_home->path() + "/wrapper.db", SqliteDatabase::ReadWrite | SqliteDatabase::Create);
        QVERIFY(db.isOpen());
        QVERIFY(db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, txt TEXT, n INTEGER)"));
        {
            SqliteTransaction transaction(db);
            SqliteStatement insert = db.prepare("INSERT INTO t (txt, n) VALUES (?, ?)");
            for (const QString &text : {QString(), QString(""), QStringLiteral("引号\"'")}) {
                insert.reset();
                insert.bind(1, text);
                insert.bind(2, qint64(1) << 40);
                QVERIFY(insert.exec());
            }
            QVERIFY(transaction.commit());
        }
        {
            SqliteTransaction abandoned(db);
            QVERIFY(db.exec("INSERT INTO t (txt) VALUES ('gone')"));
        }
        SqliteStatement read = db.prepare("SELECT * FROM t ORDER BY id");
        QCOMPARE(read.columnIndex("TXT"), 1);
        QCOMPARE(read.columnIndex("nothing"), -1);
        QCOMPARE(read.step(), SqliteStatement::Row);
        QVERIFY(read.columnText(1).isNull());
        QCOMPARE(read.columnInt64(2), qint64(1) << 40);
        QCOMPARE(read.step(), SqliteStatement::Row);
        QVERIFY(!read.columnText(1).isNull());
        QVERIFY(read.columnText(1).isEmpty());
        QCOMPARE(read.step(), SqliteStatement::Row);
        QCOMPARE(read.columnText(1), QStringLiteral("引号\"'"));
        QCOMPARE(read.step(), SqliteStatement::Done);

        // A cached statement comes back the same, reset and without its old bindings.
        SqliteStatement *cached = db.cachedStatement("SELECT count(*) FROM t WHERE txt IS ?");
        QVERIFY(cached);
        cached->bind(1, QStringLiteral("引号\"'"));
        QCOMPARE(cached->step(), SqliteStatement::Row);
        QCOMPARE(cached->columnInt64(0), 1);
        QCOMPARE(db.cachedStatement("SELECT count(*) FROM t WHERE txt IS ?"), cached);
        QCOMPARE(cached->step(), SqliteStatement::Row);
        QCOMPARE(cached->columnInt64(0), 1); // NULL again: the first row
        cached->reset();
        QVERIFY(!db.cachedStatement("SELECT nonsense FROM nowhere"));

        SqliteDatabase missing(m_home->path() + "/absent.db", SqliteDatabase::ReadWrite);
        QVERIFY(!missing.isOpen());
        QVERIFY(!missing.errorMessage().isEmpty());
        QVERIFY(!missing.prepare("SELECT 1").isValid());
        QVERIFY(!QFile::exists(m_home->path() + "/absent.db"));
    }

    void provincesAndCities()
    {
        const QList<ProvinceDBModel> provinces = KXDBManager::getProvinceArray();
        QCOMPARE(provinces.size(), 34);
        QCOMPARE(provinces.first().provinceID, 11);
        QCOMPARE(provinces.first().provinceName, QStringLiteral("北京市"));

        const QList<CityDBModel> cities = KXDBManager::getCityArrayWithProvinceID(13);
        QVERIFY(cities.size() > 5);
        for (const CityDBModel &city : cities) {
            QCOMPARE(city.provinceID, 13);
            QVERIFY(!city.cityName.isEmpty());
        }
        QVERIFY(KXDBManager::getCityArrayWithProvinceID(9999).isEmpty());
    }

    void addressString()
    {
        const QList<CityDBModel> cities = KXDBManager::getCityArrayWithProvinceID(13);
        QVERIFY(!cities.isEmpty());
        const CityDBModel city = cities.first();
        const QString province = KXDBManager::getProvinceArray().at(2).provinceName; // id 13
        QCOMPARE(KXDBManager::addressStringWithProvinceID(13, city.cityID), province + city.cityName);
        // A city of another province is not found under this one.
        const qint64 otherCity = KXDBManager::getCityArrayWithProvinceID(32).first().cityID;
        QCOMPARE(KXDBManager::addressStringWithProvinceID(13, otherCity), province);
        QVERIFY(KXDBManager::addressStringWithProvinceID(9999, city.cityID).isNull());
    }

    void productIDWithType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("known type") << "Z" << qint64(90);
        QTest::newRow("double quote is a type like any other") << "\"" << qint64(91);
        QTest::newRow("unknown") << "Q" << qint64(-1);
        QTest::newRow("two characters") << "ZZ" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        QTest::newRow("absent") << QString() << qint64(-1);
        QTest::newRow("quoted injection") << "Z\" OR \"1\"=\"1" << qint64(-1);
        QTest::newRow("single-quoted injection") << "' OR 1=1 --" << qint64(-1);
    }

    void productIDWithType()
    {
        QFETCH(QString, type);
        QFETCH(qint64, expected);
        QCOMPARE(KXDBManager::getProductIDWithType(type), expected);
        QCOMPARE(scalar("SELECT count(*) FROM SysProduct WHERE id IN (90, 91, 92)"), 3);
    }

    void itemOfEachPatch()
    {
        for (int index = 0; index < 12; ++index) {
            QCOMPARE(KXDBManager::getItemIDForProduct(90, index), 901 + index);
            QCOMPARE(KXDBManager::getItemIDForProduct(92, index), -1); // product without a row
            QCOMPARE(KXDBManager::getItemIDForProduct(9999, index), -1);
        }
        QCOMPARE(KXDBManager::getItemIDForProduct(90, 12), -1);
        QCOMPARE(KXDBManager::getItemIDForProduct(90, -1), -1);
    }

    void standardsInTableOrder()
    {
        // Inserted out of id order: the table order (id order) still holds.
        exec("INSERT INTO DetectItemStandard VALUES (9011, 902, 1, 2, 3, 60, 'b', '轻症'), "
             "(9010, 902, 4, 5, 6, 90, 'a', '正常')");
        const QList<KXDetectItemStandardModel> list = KXDBManager::getItemStandardArrayWithItemID(901);
        QCOMPARE(list.size(), 4);
        QList<qint64> ids;
        for (const KXDetectItemStandardModel &s : list) {
            ids << s.ID;
            QCOMPARE(s.itemID, 901);
        }
        QCOMPARE(ids, (QList<qint64> {9001, 9002, 9003, 9004}));
        const KXDetectItemStandardModel &severe = list.at(3);
        QCOMPARE(severe.standardR, 120);
        QCOMPARE(severe.standardG, 80);
        QCOMPARE(severe.standardB, 40);
        QCOMPARE(severe.score, 10);
        QCOMPARE(severe.quantify, QStringLiteral("+++"));
        QCOMPARE(severe.determine, QStringLiteral("重症"));

        const QList<KXDetectItemStandardModel> second = KXDBManager::getItemStandardArrayWithItemID(902);
        QCOMPARE(second.size(), 2);
        QCOMPARE(second.first().ID, 9010);
        QVERIFY(KXDBManager::getItemStandardArrayWithItemID(9999).isEmpty());
    }

    void detectItemModel_data()
    {
        QTest::addColumn<qint64>("itemID");
        QTest::addColumn<QString>("range");
        QTest::newRow("range and unit") << qint64(901) << "阴性mmol/L";
        QTest::newRow("no range: absent, unit ignored") << qint64(902) << QString();
        QTest::newRow("no unit adds nothing") << qint64(903) << "5-8";
    }

    void detectItemModel()
    {
        QFETCH(qint64, itemID);
        QFETCH(QString, range);
        const KXDetectItemModel item = KXDBManager::getSysDetectItemModelByID(itemID, nullptr);
        QCOMPARE(item.ID, itemID);
        QCOMPARE(item.standardRange.isNull(), range.isNull());
        QCOMPARE(item.standardRange, range);
    }

    void detectItemModelOnCallersConnection()
    {
        SqliteDatabase db = KXDBManager::kelvuraLocalDB();
        QVERIFY(!db.isOpen());
        QVERIFY(db.open(SqliteDatabase::ReadWrite));
        const KXDetectItemModel item = KXDBManager::getSysDetectItemModelByID(901, &db);
        QCOMPARE(item.item, QStringLiteral("测试项"));
        QCOMPARE(item.itemHint, QStringLiteral("提示"));
        QCOMPARE(item.reaction, QStringLiteral("反应"));
        QCOMPARE(item.department, QStringLiteral("肾内科"));
        QCOMPARE(item.diseaseId, 7);
        QCOMPARE(item.diseaseFull, QStringLiteral("肾病"));
        QCOMPARE(KXDBManager::getProductNameByID(90, &db), QStringLiteral("Z 测试卡"));
        QVERIFY(KXDBManager::getProductNameByID(9999, &db).isNull());
        const KXDetectItemModel missing = KXDBManager::getSysDetectItemModelByID(999, &db);
        QCOMPARE(missing.ID, 0);
        QVERIFY(missing.item.isNull());
        QVERIFY(missing.standardRange.isNull());
        // The given connection stays open and usable.
        QVERIFY(db.isOpen());
        QVERIFY(db.prepare("SELECT 1").step() == SqliteStatement::Row);
    }

    void storedDetectionReadsBackOneStepMilder()
    {
        // patches: 正常, 轻症, 中症, 重症, six 正常, a standard whose item is missing, a
        // standard that does not exist
        const qint64 id =
            storeDetection(7, "Z0123456789ABCDEF",
                           standards({9001, 9002, 9003, 9004, 9001, 9001, 9001, 9001, 9001, 9001, 9005, 777777}));
        QVERIFY(id > 0);
        const DetectResultModelPtr model = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(model);
        QCOMPARE(model->ID, id);
        QCOMPARE(model->user_id, QStringLiteral("7"));
        QCOMPARE(model->home_id, 5);
        QCOMPARE(model->productVersion, QStringLiteral("Z 测试卡"));
        QCOMPARE(model->product_id, QStringLiteral("90"));
        QCOMPARE(model->qualified, QStringLiteral("0"));
        QCOMPARE(model->detect_age_month, QStringLiteral("400"));
        QCOMPARE(model->dateString, QStringLiteral("2024-07-21 23:30:00"));
        QCOMPARE(model->qrString, QStringLiteral("Z0123456789ABCDEF"));
        QCOMPARE(model->detail, QStringLiteral("PellundDetail"));
        QCOMPARE(model->score, 61);
        QCOMPARE(model->detailResults.size(), 12);

        QStringList degrees;
        for (const ResultValue &v : model->detailResults)
            degrees << v.valueDegree;
        // 重症 stays, 中症 reads 轻症, 轻症 reads 正常; nothing reads 中症.
        QCOMPARE(degrees.mid(0, 3), (QStringList {"重症", "重症", "轻症"}));
        QCOMPARE(degrees.count(QStringLiteral("正常")), 9);
        QVERIFY(!degrees.contains(QStringLiteral("中症")));
        QCOMPARE(model->valueDegree, QStringLiteral("重症"));
        QCOMPARE(model->department, model->detailResults.first().department);

        auto find = [&](qint64 standardID) {
            for (const ResultValue &v : model->detailResults)
                if (v.standard_id == standardID)
                    return v;
            return ResultValue();
        };
        const ResultValue moderate = find(9003);
        QCOMPARE(moderate.valueDegree, QStringLiteral("轻症"));
        QCOMPARE(moderate.detectionItem, QStringLiteral("测试项"));
        QCOMPARE(moderate.detectionValue, QStringLiteral("++"));
        QCOMPARE(moderate.standardRange, QStringLiteral("阴性mmol/L"));
        QCOMPARE(moderate.department, QStringLiteral("肾内科"));
        QCOMPARE(moderate.disease_full, QStringLiteral("肾病"));
        QCOMPARE(moderate.item_id, 901);
        QCOMPARE(moderate.value_r, 12);
        QCOMPARE(moderate.value_g, 22);
        QCOMPARE(moderate.value_b, 32);
        QCOMPARE(moderate.spot, 0);

        const ResultValue noItem = find(9005); // standard found, item missing
        QCOMPARE(noItem.valueDegree, QStringLiteral("重症"));
        QCOMPARE(noItem.detectionValue, QStringLiteral("++++"));
        QCOMPARE(noItem.item_id, 0);
        QVERIFY(noItem.detectionItem.isNull());

        const ResultValue noStandard = find(777777); // only the measured values
        QCOMPARE(noStandard.value_r, 21);
        QVERIFY(noStandard.detectionValue.isNull());
        QVERIFY(noStandard.detectionItem.isNull());
        QCOMPARE(noStandard.valueDegree, QStringLiteral("正常"));
    }

    void detectionWithoutValuesStillHasTwelveItems()
    {
        exec("INSERT INTO Detect (user_id, qrcode, value_id1, value_id5) VALUES (7, 'bare', 424242, NULL)");
        const DetectResultModelPtr model = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(model);
        QCOMPARE(model->detailResults.size(), 12);
        for (const ResultValue &v : model->detailResults) {
            QCOMPARE(v.standard_id, 0);
            QVERIFY(v.detectionItem.isNull());
        }
        QCOMPARE(model->valueDegree, QStringLiteral("正常"));
        QVERIFY(model->productVersion.isNull());
        QVERIFY(model->detail.isNull());
        QVERIFY(model->dateString.isNull());
    }

    void textsKeepAbsentApartFromEmpty()
    {
        storeDetection(7, "first", standards({}), QString());
        storeDetection(7, "", standards({}), QStringLiteral(""));
        const QString quoted = QStringLiteral("Z\"quoted' text; DROP TABLE Detect; --");
        storeDetection(7, quoted, standards({}), quoted);
        const QList<DetectResultModelPtr> list = KXDBManager::getLatestDetectResults(10, 7);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0)->qrString, quoted);
        QCOMPARE(list.at(0)->detail, quoted);
        QVERIFY(!list.at(1)->detail.isNull());
        QVERIFY(list.at(1)->detail.isEmpty());
        QVERIFY(!list.at(1)->qrString.isNull());
        QVERIFY(list.at(2)->detail.isNull());
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE detail IS NULL"), 1);

        QVERIFY(KXDBManager::checkIfQRExists(quoted));
        QVERIFY(KXDBManager::checkIfQRExists(QStringLiteral("first")));
        QVERIFY(!KXDBManager::checkIfQRExists(QStringLiteral("firs")));
        QVERIFY(!KXDBManager::checkIfQRExists(QStringLiteral("\" OR \"1\"=\"1")));
        // For one user: another user's card is not this user's.
        QVERIFY(KXDBManager::checkIfQRExists(quoted, 7));
        QVERIFY(!KXDBManager::checkIfQRExists(quoted, 8));
        QVERIFY(!KXDBManager::checkIfQRExists(QStringLiteral("\" OR \"1\"=\"1"), 7));
        KXDBManager::addDetectItemValuesWithItems({serverRecord(8, QStringLiteral("synced"))});
        QVERIFY(KXDBManager::checkIfQRExists(QStringLiteral("synced"), 8));
        QVERIFY(!KXDBManager::checkIfQRExists(QStringLiteral("synced"), 7));
        // One detection by its id.
        const DetectResultModelPtr byID = KXDBManager::getDetectResultWithID(list.at(1)->ID);
        QVERIFY(byID);
        QCOMPARE(byID->qrString, list.at(1)->qrString);
        QCOMPARE(byID->detailResults.size(), 12);
        QVERIFY(!KXDBManager::getDetectResultWithID(list.at(0)->ID + 100));
    }

    // The newest-first order is the detection dates' (the higher id first among
    // equal dates, no date last), not the order of storing: records of the server
    // brought after a newer card was read here come after it. Pages read from the
    // last detection of the page before neither skip nor repeat, also when that
    // detection was deleted in between.
    void pagingWalksDownWithoutRepeats_data()
    {
        QTest::addColumn<bool>("deleteAnchors");
        QTest::newRow("pages") << false;
        QTest::newRow("pages whose last detection is deleted before the next page") << true;
    }

    void pagingWalksDownWithoutRepeats()
    {
        QFETCH(bool, deleteAnchors);
        // 25 detections of user 7, interleaved with 5 of user 8, stored out of date
        // order, with ties and some without a date.
        struct Row
        {
            QString date;
            qint64 id;
        };
        QList<Row> mine;
        {
            SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
            SqliteTransaction transaction(db);
            SqliteStatement insert =
                db.prepare("INSERT INTO Detect (user_id, qrcode, score, detect_date) VALUES (?, ?, ?, ?)");
            for (int i = 0; i < 30; ++i) {
                const qint64 user = (i % 6 == 5) ? 8 : 7;
                const QString date = i % 10 == 3
                    ? QString()
                    : QStringLiteral("2026-%1-%2 0%3:00:00")
                          .arg(10 + i % 3)
                          .arg((i * 7) % 13 + 10)
                          .arg(i % 2 ? 9 : 8);
                insert.reset();
                insert.bind(1, user);
                insert.bind(2, QStringLiteral("QR%1").arg(i));
                insert.bind(3, qint64(i));
                insert.bind(4, date);
                QVERIFY(insert.exec());
                if (user == 7)
                    mine.append({date, db.lastInsertRowId()});
            }
            QVERIFY(transaction.commit());
        }
        QCOMPARE(mine.size(), 25);
        std::sort(mine.begin(), mine.end(), [](const Row &a, const Row &b) {
            if (a.date.isNull() != b.date.isNull())
                return b.date.isNull();
            return a.date != b.date ? a.date > b.date : a.id > b.id;
        });
        QList<qint64> expected;
        for (const Row &row : std::as_const(mine))
            expected << row.id;

        QList<qint64> seen;
        QList<DetectResultModelPtr> page = KXDBManager::getLatestDetectResults(10, 7);
        QList<int> pageSizes;
        while (!page.isEmpty()) {
            pageSizes << page.size();
            for (const DetectResultModelPtr &m : page) {
                QCOMPARE(m->user_id, QStringLiteral("7"));
                seen << m->ID;
            }
            if (deleteAnchors)
                KXDBManager::deleteItemFromDB(page.last()->ID, 7);
            page = KXDBManager::getLatestDetectResults(10, page.last(), 7);
        }
        QCOMPARE(pageSizes, (QList<int> {10, 10, 5}));
        QCOMPARE(seen, expected); // newest first, every one once
        if (!deleteAnchors)
            QCOMPARE(KXDBManager::getLatestDetectResultForUser(7)->ID, expected.first());
        QVERIFY(!KXDBManager::getLatestDetectResultForUser(9));
        QVERIFY(KXDBManager::getLatestDetectResults(10, DetectResultModelPtr(), 7).isEmpty());
        QCOMPARE(KXDBManager::getLatestDetectResults(3, 7).size(), 3);
    }

    void deleteGoesByPatchOrderThenTheDetection()
    {
        // Twelve values named by the Detect row in the reverse of their id order; a
        // log of every deleted row shows the order of the statements.
        QList<qint64> valueIDs;
        for (int i = 0; i < 12; ++i)
            valueIDs << KXDBManager::addItemValueWithStandardID(9001, i, i, i);
        QStringList columns, values;
        for (int n = 1; n <= 12; ++n) {
            columns << QStringLiteral("value_id%1").arg(n);
            values << QString::number(valueIDs.at(12 - n));
        }
        exec(QStringLiteral("INSERT INTO Detect (user_id, qrcode, %1) VALUES (7, 'ORDER', %2)")
                 .arg(columns.join(", "), values.join(", ")));
        const qint64 id = scalar("SELECT id FROM Detect WHERE qrcode='ORDER'");
        exec("CREATE TABLE DeleteLog (n INTEGER PRIMARY KEY, tbl TEXT, row INTEGER);"
             "CREATE TRIGGER log_value AFTER DELETE ON DetectItemValue BEGIN "
             "INSERT INTO DeleteLog (tbl, row) VALUES ('DetectItemValue', OLD.id); END;"
             "CREATE TRIGGER log_detect AFTER DELETE ON Detect BEGIN "
             "INSERT INTO DeleteLog (tbl, row) VALUES ('Detect', OLD.id); END;");

        KXDBManager::deleteItemFromDB(id, 7);

        SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
        SqliteStatement log = db.prepare("SELECT tbl, row FROM DeleteLog ORDER BY n");
        QStringList got, expected;
        while (log.step() == SqliteStatement::Row)
            got << log.columnText(0) + QLatin1Char(' ') + log.columnText(1);
        for (int n = 1; n <= 12; ++n)
            expected << QStringLiteral("DetectItemValue %1").arg(valueIDs.at(12 - n));
        expected << QStringLiteral("Detect %1").arg(id);
        QCOMPARE(got, expected);
    }

    void integerColumnsReadAs32Bit()
    {
        // Integers beyond 32 bits read as their low 32 bits where the Part reads
        // 32-bit; user_id, product_id, qualified and detect_age_month read as text.
        const qint64 high = qint64(1) << 32;
        const qint64 valueID = KXDBManager::addItemValueWithStandardID(9004, 0, 0, 0);
        exec(QStringLiteral("UPDATE DetectItemValue SET value_r = %1, spot = %2 WHERE id = %3")
                 .arg(high + 12)
                 .arg(high + 1)
                 .arg(valueID));
        exec(QStringLiteral("INSERT INTO Detect (user_id, home_id, qrcode, product_id, qualified, "
                            "detect_age_month, score, value_id1) VALUES (7, %1, 'WIDE', %2, 1, %3, %4, %5)")
                 .arg(high + 5)
                 .arg(high + 90)
                 .arg(high + 400)
                 .arg(high + 61)
                 .arg(high + valueID));
        const DetectResultModelPtr model = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(model);
        QCOMPARE(model->home_id, 5);
        QCOMPARE(model->score, 61);
        QCOMPARE(model->productVersion, QStringLiteral("Z 测试卡")); // product 90 looked up
        QCOMPARE(model->product_id, QString::number(high + 90));
        QCOMPARE(model->detect_age_month, QString::number(high + 400));
        QCOMPARE(model->qualified, QStringLiteral("1"));
        const ResultValue &severe = model->detailResults.first(); // value_id1 names the value
        QCOMPARE(severe.standard_id, 9004);
        QCOMPARE(severe.value_r, 12);
        QCOMPARE(severe.spot, 1);

        exec(QStringLiteral("UPDATE SysProductDetect SET item_id3 = %1 WHERE product_id = 90").arg(high + 903));
        QCOMPARE(KXDBManager::getItemIDForProduct(90, 2), 903);
        exec(QStringLiteral("INSERT INTO SysProduct (id, type, description) VALUES (%1, 'W', 'wide')").arg(high + 93));
        QCOMPARE(KXDBManager::getProductIDWithType("W"), 93);
    }

    void firstRowCounts()
    {
        // The seed keys make type and product_id unique; without those keys the first
        // row of the table is the one that counts.
        exec("DROP TABLE SysProduct; CREATE TABLE SysProduct (id INTEGER, type TEXT, description TEXT);"
             "INSERT INTO SysProduct VALUES (95, 'Z', 'first'), (90, 'Z', 'second');"
             "DROP TABLE SysProductDetect;"
             "CREATE TABLE SysProductDetect (product_id INTEGER, item_id1 INTEGER, item_id2 INTEGER, "
             "item_id3 INTEGER, item_id4 INTEGER, item_id5 INTEGER, item_id6 INTEGER, item_id7 INTEGER, "
             "item_id8 INTEGER, item_id9 INTEGER, item_id10 INTEGER, item_id11 INTEGER, item_id12 INTEGER);"
             "INSERT INTO SysProductDetect VALUES (95, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12),"
             "                                   (95, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);");
        QCOMPARE(KXDBManager::getProductIDWithType("Z"), 95);
        QCOMPARE(KXDBManager::getItemIDForProduct(95, 0), 1);
        QCOMPARE(KXDBManager::getItemIDForProduct(95, 11), 12);
    }

    void deleteRemovesTheDetectionAndItsValues()
    {
        const qint64 first = storeDetection(7, "A1", standards({}));
        const qint64 second = storeDetection(7, "A2", standards({9004}));
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 24);

        KXDBManager::deleteItemFromDB(first, 12345); // the user id is not used
        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 12);
        QCOMPARE(orphanValues(), 0);
        const DetectResultModelPtr left = KXDBManager::getLatestDetectResultForUser(7);
        QCOMPARE(left->ID, second);
        QCOMPARE(left->valueDegree, QStringLiteral("重症"));

        KXDBManager::deleteItemFromDB(first, 7); // no longer there: nothing happens
        KXDBManager::deleteItemFromDB(99999, 7);
        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 12);
    }

    void serverHistoryGetsValueIDsOfItsOwn()
    {
        const qint64 local = storeDetection(7, "LOCAL", standards({9001, 9002}));
        const DetectResultModelPtr before = KXDBManager::getLatestDetectResultForUser(7);

        // The server numbers its values 1 to 12 too: the same ids as the local ones.
        QCOMPARE(scalar("SELECT min(id) FROM DetectItemValue"), 1);
        KXDBManager::addDetectItemValuesWithItems({serverRecord(7, "SERVER", 9004, 1)});

        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 2);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 24);
        QCOMPARE(orphanValues(), 0);

        // The server's record is the older one (2024), though stored last.
        const QList<DetectResultModelPtr> both = KXDBManager::getLatestDetectResults(10, 7);
        QCOMPARE(both.size(), 2);
        const DetectResultModelPtr server = both.at(1);
        QCOMPARE(server->qrString, QStringLiteral("SERVER"));
        QCOMPARE(server->home_id, 3);
        QCOMPARE(server->qualified, QStringLiteral("0"));
        QCOMPARE(server->detect_age_month, QStringLiteral("380"));
        QCOMPARE(server->dateString, QStringLiteral("2024-06-01 08:00:00"));
        QCOMPARE(server->score, 40);
        for (const ResultValue &v : server->detailResults) {
            QCOMPARE(v.standard_id, 9004);
            QCOMPARE(v.valueDegree, QStringLiteral("重症"));
        }
        // Values in patch order with the server's colours.
        QCOMPARE(scalar(QStringLiteral("SELECT value_r FROM DetectItemValue WHERE id = "
                                       "(SELECT value_id12 FROM Detect WHERE qrcode='SERVER')")),
                 111);
        // The local detection still shows its own values.
        const DetectResultModelPtr after = both.at(0);
        QCOMPARE(after->ID, local);
        QCOMPARE(after->detailResults, before->detailResults);
    }

    void serverHistorySkipsWhatTheUserHas()
    {
        storeDetection(7, "Q3", standards({}));
        ScannedResult noCode = serverRecord(7, QString());
        KXDBManager::addDetectItemValuesWithItems({serverRecord(7, "Q1"), serverRecord(7, "Q1"), serverRecord(8, "Q1"),
                                                   serverRecord(7, "Q2"), serverRecord(7, "Q3"), noCode, noCode});
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE user_id=7 AND qrcode='Q1'"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE user_id=8 AND qrcode='Q1'"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE qrcode='Q2'"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE qrcode='Q3'"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE qrcode IS NULL"), 2);
        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 6);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 72);
        QCOMPARE(orphanValues(), 0);

        // Stored in list order: local id order is the order of the list.
        QCOMPARE(scalar("SELECT count(*) FROM Detect d1 JOIN Detect d2 ON d1.qrcode='Q1' AND "
                        "d2.qrcode='Q2' AND d1.user_id=7 AND d1.id < d2.id"),
                 1);
    }

    void failedServerRecordLeavesNothing()
    {
        exec("CREATE TRIGGER refuse_detect BEFORE INSERT ON Detect WHEN NEW.qrcode = 'FAIL' "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;"
             "CREATE TRIGGER refuse_value BEFORE INSERT ON DetectItemValue WHEN NEW.value_r = 999 "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        ScannedResult badValue = serverRecord(7, "BADVALUE", 9004, 101);
        badValue.detailValues[4].value_r = 999;
        ScannedResult short11 = serverRecord(7, "SHORT");
        short11.detailValues.removeLast();

        QTest::ignoreMessage(QtDebugMsg, "Fail to insert Detect.");
        QTest::ignoreMessage(QtDebugMsg, "Fail to insert DetectItemValue(id 105).");
        KXDBManager::addDetectItemValuesWithItems(
            {serverRecord(7, "OK1"), serverRecord(7, "FAIL"), badValue, short11, serverRecord(7, "OK2")});

        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 2);
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE qrcode IN ('OK1', 'OK2')"), 2);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 24);
        QCOMPARE(orphanValues(), 0);

        // One record on the caller's connection, inside the caller's transaction.
        SqliteDatabase db = KXDBManager::kelvuraLocalDB();
        QVERIFY(db.open(SqliteDatabase::ReadWrite));
        {
            SqliteTransaction transaction(db);
            QVERIFY(KXDBManager::setScannedResultWithModel(serverRecord(7, "OK3"), &db));
            QTest::ignoreMessage(QtDebugMsg, "Fail to insert Detect.");
            QVERIFY(!KXDBManager::setScannedResultWithModel(serverRecord(7, "FAIL"), &db));
            QVERIFY(transaction.commit());
        }
        QVERIFY(db.isOpen());
        QCOMPARE(scalar("SELECT count(*) FROM Detect WHERE qrcode='OK3'"), 1);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 36);
        QCOMPARE(orphanValues(), 0);
    }

    void newsCache_data()
    {
        QTest::addColumn<QList<qint64>>("stored");
        QTest::addColumn<QList<qint64>>("incoming");
        QTest::addColumn<QList<qint64>>("kept");

        QList<qint64> nine, fiveNew, keptTen;
        for (qint64 i = 1; i <= 9; ++i)
            nine << i;
        for (qint64 i = 10; i <= 14; ++i)
            fiveNew << i;
        for (qint64 i = 14; i >= 5; --i)
            keptTen << i;
        QTest::newRow("9 stored plus 5 new keep the 10 highest") << nine << fiveNew << keptTen;
        QTest::newRow("10 after the inserts stay") << QList<qint64> {1, 2, 3, 4, 5, 6} << QList<qint64> {7, 8, 9, 10}
                                                   << QList<qint64> {10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
        QTest::newRow("new low ids are trimmed first")
            << QList<qint64> {50, 51, 52, 53, 54, 55, 56, 57, 58, 59} << QList<qint64> {1, 2}
            << QList<qint64> {59, 58, 57, 56, 55, 54, 53, 52, 51, 50};
        QTest::newRow("empty list") << QList<qint64> {} << QList<qint64> {} << QList<qint64> {};
    }

    void newsCache()
    {
        QFETCH(QList<qint64>, stored);
        QFETCH(QList<qint64>, incoming);
        QFETCH(QList<qint64>, kept);

        // Another list with other ids, more than ten of them: never touched here.
        for (qint64 id = 100; id < 115; ++id)
            exec(QStringLiteral("INSERT INTO News (id, title, type) VALUES (%1, 'other', 1)").arg(id));
        for (qint64 id : stored)
            exec(QStringLiteral("INSERT INTO News (id, title, type) VALUES (%1, 'stored', 0)").arg(id));

        BriefInformationList list;
        for (qint64 id : incoming) {
            BriefInformationModel a;
            a.ID = id;
            a.title = QStringLiteral("新闻%1").arg(id);
            a.img_url = QStringLiteral("http://example.invalid/%1.png").arg(id);
            a.publish_date = QStringLiteral("2024-07-01");
            list.newsList << a;
        }
        KXDBManager::updateInformationListWithList(list, 0);

        const QList<BriefInformationModel> cached = KXDBManager::getInformationListWithTypeID(0);
        QList<qint64> ids;
        for (const BriefInformationModel &a : cached)
            ids << a.ID;
        QCOMPARE(ids, kept);
        QCOMPARE(KXDBManager::getInformationListWithTypeID(1).size(), 15);
        for (const BriefInformationModel &a : cached) {
            if (incoming.contains(a.ID)) {
                QCOMPARE(a.title, QStringLiteral("新闻%1").arg(a.ID));
                QVERIFY(a.content.isNull()); // absent stays absent
                QCOMPARE(a.publish_date, QStringLiteral("2024-07-01"));
            }
        }
    }

    void newsArticleAlreadyStoredKeepsItsCopy()
    {
        exec("INSERT INTO News (id, title, type, content) VALUES (5, 'old', 0, '')");
        BriefInformationModel a;
        a.ID = 5;
        a.title = QStringLiteral("new");
        BriefInformationModel b;
        b.ID = 6;
        b.title = QStringLiteral("\"'; DELETE FROM News; --");
        BriefInformationList list;
        list.newsList = {a, b};
        KXDBManager::updateInformationListWithList(list, 0);
        const QList<BriefInformationModel> cached = KXDBManager::getInformationListWithTypeID(0);
        QCOMPARE(cached.size(), 2);
        QCOMPARE(cached.at(0).title, b.title);
        QCOMPARE(cached.at(1).title, QStringLiteral("old"));
        QVERIFY(!cached.at(1).content.isNull());
    }

    void clearCacheKeepsSeedTables()
    {
        QVERIFY(KXDBManager::setUploadAcknowledged(storeDetection(7, "C1", standards({})), "C1"));
        exec("INSERT INTO News (id, title, type) VALUES (1, 't', 0)");
        KXDBManager::clearCache();
        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 0);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 0);
        QCOMPARE(scalar("SELECT count(*) FROM News"), 0);
        QCOMPARE(KXDBManager::getProvinceArray().size(), 34);
        QCOMPARE(KXDBManager::getProductIDWithType("Z"), 90);
        // Ids are not given out twice after clearing.
        const qint64 next = storeDetection(7, "C2", standards({}));
        QVERIFY(next > 1);
    }

    // A detection read here is pending until its upload is acknowledged; records of
    // the server, and rows whose flag was never written, count as acknowledged.
    void uploadFlag()
    {
        const qint64 scanned = storeDetection(7, "U-SCAN", standards({}));
        const qint64 otherUser = storeDetection(8, "U-OTHER", standards({}));
        QVERIFY(KXDBManager::setScannedResultWithModel(serverRecord(7, "U-SYNC"), nullptr));
        const qint64 legacy = storeDetection(7, "U-LEGACY", standards({}));
        exec(QStringLiteral("UPDATE Detect SET upload_flag = NULL WHERE id = %1").arg(legacy));

        QList<qint64> pending;
        for (const DetectResultModelPtr &d : KXDBManager::getPendingUploads(10, 7))
            pending << d->ID;
        QCOMPARE(pending, QList<qint64>({scanned}));
        QCOMPARE(KXDBManager::getPendingUploadIDs(7), QSet<qint64>({scanned}));
        QCOMPARE(KXDBManager::getPendingUploadIDs(8), QSet<qint64>({otherUser}));
        QMap<QString, bool> shown;
        for (const DetectResultModelPtr &d : KXDBManager::getLatestDetectResults(10, 7))
            shown.insert(d->qrString, d->uploadPending);
        QCOMPARE(shown, (QMap<QString, bool> {{"U-SCAN", true}, {"U-SYNC", false}, {"U-LEGACY", false}}));

        QSignalSpy changed(storeEvents(), &StoreEvents::detectionsChanged);
        // The id of another card (the detection sent is no longer the one stored).
        QVERIFY(!KXDBManager::setUploadAcknowledged(scanned, "U-OTHER"));
        QVERIFY(KXDBManager::setUploadAcknowledged(scanned, "U-SCAN"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toLongLong(), 7);
        QVERIFY(!KXDBManager::getDetectResultWithID(scanned)->uploadPending);
        QVERIFY(KXDBManager::getPendingUploads(10, 7).isEmpty());
        // Once only; the other user's detection is untouched.
        QVERIFY(!KXDBManager::setUploadAcknowledged(scanned, "U-SCAN"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(KXDBManager::getPendingUploadIDs(8), QSet<qint64>({otherUser}));
    }

    // Clearing the cache keeps every detection the server has not acknowledged, with
    // its twelve item values, for every account; everything else goes.
    void clearCacheKeepsPendingUploads()
    {
        const qint64 pending7 = storeDetection(7, "P7", standards({9004}));
        const qint64 pending8 = storeDetection(8, "P8", standards({}));
        const qint64 acknowledged = storeDetection(7, "A7", standards({}));
        QVERIFY(KXDBManager::setUploadAcknowledged(acknowledged, "A7"));
        QVERIFY(KXDBManager::setScannedResultWithModel(serverRecord(7, "S7"), nullptr));
        exec("INSERT INTO News (id, title, type) VALUES (1, 't', 0)");
        const DetectResultModelPtr before = KXDBManager::getDetectResultWithID(pending7);

        KXDBManager::clearCache();
        QCOMPARE(scalar("SELECT count(*) FROM News"), 0);
        QCOMPARE(scalar("SELECT count(*) FROM Detect"), 2);
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue"), 24);
        QCOMPARE(orphanValues(), 0);
        QVERIFY(KXDBManager::getDetectResultWithID(pending8));
        const DetectResultModelPtr after = KXDBManager::getDetectResultWithID(pending7);
        QVERIFY(after);
        QVERIFY(after->uploadPending);
        QCOMPARE(after->detailResults, before->detailResults);
        QVERIFY(!KXDBManager::checkIfQRExists("A7"));
        QVERIFY(!KXDBManager::checkIfQRExists("S7"));
    }

    // A working copy of an older layout whose Detect lacks columns cannot hold a
    // detection: that is the storage's failure, not the card's.
    void detectWithoutItsColumnsIsAStorageFailure()
    {
        exec("ALTER TABLE Detect DROP COLUMN upload_flag");
        exec("ALTER TABLE Detect DROP COLUMN home_id");
        const quint64 failures = KXDBManager::storageFailures();
        QTest::ignoreMessage(QtDebugMsg, "Fail to insert Detect.");
        QCOMPARE(storeDetection(7, "OLD", standards({})), -1);
        QCOMPARE(KXDBManager::storageFailures(), failures + 1);
    }

    void storesInWalMode()
    {
        storeDetection(7, "W", standards({}));
        SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
        SqliteStatement mode = db.prepare("PRAGMA journal_mode");
        QCOMPARE(mode.step(), SqliteStatement::Row);
        QCOMPARE(mode.columnText(0), QStringLiteral("wal"));
    }

    void storedRowsSurviveACrash()
    {
        storeDetection(7, "BEFORE", standards({}));
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // A new detection, then a value whose detection never comes: the process
            // dies at once, nothing closed, nothing flushed by it.
            storeDetection(7, "CRASH", standards({9004}));
            KXDBManager::addItemValueWithStandardID(9003, 7, 8, 9);
            ::kill(getpid(), SIGKILL);
            _exit(1);
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));

        const DetectResultModelPtr latest = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(latest);
        QCOMPARE(latest->qrString, QStringLiteral("CRASH"));
        QCOMPARE(latest->valueDegree, QStringLiteral("重症"));
        QCOMPARE(scalar("SELECT count(*) FROM DetectItemValue WHERE standard_id = 9003 AND value_r = 7"), 1);
        SqliteDatabase db(m_path, SqliteDatabase::ReadWrite);
        SqliteStatement check = db.prepare("PRAGMA integrity_check");
        QCOMPARE(check.step(), SqliteStatement::Row);
        QCOMPARE(check.columnText(0), QStringLiteral("ok"));
    }

    void missingDatabaseGivesEmptyResults()
    {
        QFile::remove(m_path);
        QVERIFY(!QFile::exists(m_path));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Cannot open the detection database"));
        QVERIFY(KXDBManager::getProvinceArray().isEmpty());
        checkEmptyResults();
        // Nothing created in place of the seed copy that launch will make.
        QVERIFY(!QFile::exists(m_path));
    }

    void corruptDatabaseGivesEmptyResults()
    {
        QFile::remove(m_path);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray garbage;
        for (int i = 0; i < 200; ++i)
            garbage += "this is not a database file. ";
        file.write(garbage);
        file.close();

        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Cannot read the detection database"));
        QVERIFY(KXDBManager::getProvinceArray().isEmpty());
        checkEmptyResults();
        QFile again(m_path);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), garbage);
    }

    void readOnlyDatabaseReadsButDoesNotWrite()
    {
        const qint64 stored = storeDetection(7, "RO", standards({9004}));
        QVERIFY(stored > 0);
        // A file this process has never opened for writing: everything checkpointed
        // into the database file, which is then copied to a new file in its place.
        exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const QString copy = m_path + ".copy";
        QVERIFY(QFile::copy(m_path, copy));
        for (const char *suffix : {"", "-wal", "-shm"})
            QFile::remove(m_path + suffix);
        QVERIFY(QFile::rename(copy, m_path));
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

        EffectiveUser user;
        if (geteuid() == 0) {
            // root writes through file modes: look at the file as its owner, another
            // user, who may still write the log files beside it.
            QVERIFY(::chmod(QFile::encodeName(m_home->path()).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(m_home->documents()).constData(), 0777) == 0);
            QVERIFY(::chown(QFile::encodeName(m_path).constData(), 65534, 65534) == 0);
            if (seteuid(65534) != 0)
                QSKIP("cannot take another user's rights to make the file read-only");
            user.changed = true;
        }

        QCOMPARE(KXDBManager::getProvinceArray().size(), 34);
        QCOMPARE(KXDBManager::getProductIDWithType("Z"), 90);
        const DetectResultModelPtr model = KXDBManager::getLatestDetectResultForUser(7);
        QVERIFY(model);
        QCOMPARE(model->ID, stored);
        QCOMPARE(model->valueDegree, QStringLiteral("重症"));

        QTest::ignoreMessage(QtDebugMsg, "Fail to insert DetectItemValue.");
        QCOMPARE(KXDBManager::addItemValueWithStandardID(9001, 1, 2, 3), -1);
        QTest::ignoreMessage(QtDebugMsg, "Fail to insert Detect.");
        QCOMPARE(KXDBManager::addDetectValueWithModel(KXDetectTableModel()), -1);
        KXDBManager::addDetectItemValuesWithItems({serverRecord(7, "RO2")});
        KXDBManager::deleteItemFromDB(stored, 7);
        KXDBManager::clearCache();
        KXDBManager::updateInformationListWithList(BriefInformationList {{BriefInformationModel()}}, 0);

        QCOMPARE(KXDBManager::getLatestDetectResults(10, 7).size(), 1);
        QVERIFY(!KXDBManager::checkIfQRExists("RO2"));
    }

private:
    // Every operation on a database that cannot be used: its empty result, no crash.
    void checkEmptyResults()
    {
        QVERIFY(KXDBManager::getCityArrayWithProvinceID(11).isEmpty());
        QVERIFY(KXDBManager::addressStringWithProvinceID(11, 1101).isNull());
        QVERIFY(KXDBManager::getLatestDetectResults(10, 7).isEmpty());
        auto anchor = DetectResultModelPtr::create();
        anchor->ID = 100;
        anchor->dateString = QStringLiteral("2026-07-21 10:00:00");
        QVERIFY(KXDBManager::getLatestDetectResults(10, anchor, 7).isEmpty());
        QVERIFY(!KXDBManager::getLatestDetectResultForUser(7));
        QVERIFY(KXDBManager::getDetectResultWithQueryString("SELECT * FROM Detect").isEmpty());
        QCOMPARE(KXDBManager::getProductIDWithType("Z"), -1);
        QCOMPARE(KXDBManager::getItemIDForProduct(90, 0), -1);
        QVERIFY(KXDBManager::getItemStandardArrayWithItemID(901).isEmpty());
        QCOMPARE(KXDBManager::addItemValueWithStandardID(9001, 1, 2, 3), -1);
        QCOMPARE(KXDBManager::addDetectValueWithModel(KXDetectTableModel()), -1);
        QVERIFY(KXDBManager::getInformationListWithTypeID(0).isEmpty());
        QVERIFY(!KXDBManager::checkIfQRExists("x"));
        QVERIFY(!KXDBManager::checkIfQRExists("x", 7));
        QVERIFY(!KXDBManager::getDetectResultWithID(1));
        QVERIFY(!KXDBManager::setScannedResultWithModel(serverRecord(7, "S"), nullptr));
        QVERIFY(KXDBManager::getProductNameByID(90, nullptr).isNull());
        QCOMPARE(KXDBManager::getSysDetectItemModelByID(901, nullptr).ID, 0);
        QCOMPARE(KXDBManager::getDetectItemValueByID(1, nullptr), ResultValue());
        KXDBManager::deleteItemFromDB(1, 7);
        KXDBManager::addDetectItemValuesWithItems({serverRecord(7, "S")});
        KXDBManager::updateInformationListWithList(BriefInformationList {{BriefInformationModel()}}, 0);
        KXDBManager::clearCache();
    }
};

QTEST_GUILESS_MAIN(TestKXDBManager)
#include "tst_kxdbmanager.moc"
