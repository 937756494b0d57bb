#include "store/KXDBManager.h"

#include "model/Degree.h"
#include "model/StoreEvents.h"
#include "platform/AppEnvironment.h"
#include "platform/Logging.h"
#include "util/QWUtils.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <optional>
#include <sqlite3.h>

namespace {

// Reads an integer column the way the stored rows are read: as a 32-bit value.
qint64 int32Column(const SqliteStatement &stmt, int column)
{
    return qint64(stmt.columnInt(column));
}

// Reads a column by name; -1 (a missing column) gives 0 or a null text.
struct Columns
{
    const SqliteStatement &stmt;
    qint64 int32(const char *name) const { return int32Column(stmt, stmt.columnIndex(QLatin1String(name))); }
    QString text(const char *name) const { return stmt.columnText(stmt.columnIndex(QLatin1String(name))); }
};

// A stored degree reads one step milder: mild as normal, moderate as mild.
QString degreeOnReading(const QString &stored)
{
    if (stored == Degree::mild)
        return Degree::normal.toString();
    if (stored == Degree::moderate)
        return Degree::mild.toString();
    return stored;
}

// Resets a cached statement when the block that uses it ends, so that it keeps no
// read open on the connection.
struct ResetWhenDone
{
    SqliteStatement *stmt;
    ~ResetWhenDone()
    {
        if (stmt)
            stmt->reset();
    }
};

// Opens the given connection for an operation that received none; closes it when
// the operation ends. A connection handed in by the caller is used and left open.
class BorrowedConnection
{
public:
    explicit BorrowedConnection(SqliteDatabase *given)
        : m_given(given)
    { }
    SqliteDatabase *get(bool (*open)(SqliteDatabase &))
    {
        if (m_given)
            return m_given;
        m_own = KXDBManager::kelvuraLocalDB();
        return open(m_own) ? &m_own : nullptr;
    }

private:
    SqliteDatabase *m_given;
    SqliteDatabase m_own;
};

// Each operation opens and closes a connection of its own. Closing the last
// connection of a WAL database checkpoints the log into the file and deletes it,
// two disk flushes per operation; so one more connection to the same file stays open
// for the whole process; after one read that attaches it to the log it runs no
// statements and holds no lock. The log is then checkpointed by SQLite every 1000
// pages, and when the process ends.
SqliteDatabase &keeperConnection()
{
    static SqliteDatabase keeper;
    return keeper;
}

void keepDatabaseOpen(const QString &path)
{
    SqliteDatabase &keeper = keeperConnection();
    if (keeper.isOpen() && keeper.path() == path)
        return;
    if (!keeper.open(path, SqliteDatabase::ReadWrite))
        return;
    SqliteStatement attach = keeper.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (attach.step() != SqliteStatement::Row) {
        attach = SqliteStatement();
        keeper.close();
    }
}

quint64 g_storageFailures = 0;

// A failure of the file rather than of the data: full, read-only, I/O, not a
// database, cannot be opened.
bool isStorageError(int code)
{
    switch (code & 0xff) {
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

void noteWriteFailure(const SqliteDatabase &db)
{
    if (isStorageError(db.errorCode()))
        ++g_storageFailures;
}

// The names of the tables of a database, or no value when it cannot be read; the
// SQLite result code of the failure in *error.
std::optional<QStringList> tableNames(SqliteDatabase &db, int *error)
{
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    if (!stmt.isValid()) {
        *error = db.errorCode();
        return std::nullopt;
    }
    QStringList names;
    SqliteStatement::StepResult step;
    while ((step = stmt.step()) == SqliteStatement::Row)
        names << stmt.columnText(0);
    if (step == SqliteStatement::Error) {
        *error = db.errorCode();
        return std::nullopt;
    }
    return names;
}

// Detect's column of the reasons why a detection is never sent. Files of earlier
// versions lack it: the launch adds it (KXDBManager::upgradeSchema); it is read and
// written where it exists.
const QString kRefusalColumn = QStringLiteral("upload_refusal");

bool hasRefusalColumn(SqliteDatabase &db)
{
    SqliteStatement info = db.prepare(QStringLiteral("SELECT 1 FROM pragma_table_info('Detect') WHERE name = ?"));
    info.bind(1, kRefusalColumn);
    return info.step() == SqliteStatement::Row;
}

// The cards the user deleted on this phone, by account: the history synchronisation
// does not store them again. Files of earlier versions lack the table: the launch
// creates it (KXDBManager::upgradeSchema).
const QString kDeletedTable = QStringLiteral("DeletedDetection");
const QString kCreateDeletedTable = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS DeletedDetection (user_id INTEGER NOT NULL, qrcode TEXT NOT NULL, "
    "PRIMARY KEY (user_id, qrcode))");

bool hasTable(SqliteDatabase &db, const QString &table)
{
    SqliteStatement info = db.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    info.bind(1, table);
    return info.step() == SqliteStatement::Row;
}

// The log files SQLite keeps beside a database file, by the ending of their names.
constexpr const char *kLogSuffixes[] = {"-wal", "-shm", "-journal"};

bool isLogFile(const QString &name)
{
    for (const char *suffix : kLogSuffixes)
        if (name.endsWith(QLatin1String(suffix)))
            return true;
    return false;
}

// The text shown for a refused detection whose reason could not be read.
QString unknownRefusal()
{
    return QStringLiteral("无法上传");
}

} // namespace

const QStringList KXDBManager::kFilledTables = {QStringLiteral("News"), QStringLiteral("Detect"),
                                                QStringLiteral("DetectItemValue"),
                                                QStringLiteral("DeletedDetection")};

quint64 KXDBManager::storageFailures()
{
    return g_storageFailures;
}

KXDBManager::WorkingCopy KXDBManager::checkWorkingCopy(const QString &seedPath)
{
    const QString path = QWUtils::KXWritableDatabasePath();
    if (!QFileInfo::exists(path))
        return WorkingCopy::Missing;
    int error = 0;
    std::optional<QStringList> seedTables;
    {
        SqliteDatabase seed(seedPath, SqliteDatabase::ReadOnly);
        if (seed.isOpen())
            seedTables = tableNames(seed, &error);
    }
    if (!seedTables)
        return WorkingCopy::Usable;
    // Opened as the operations open it (never created); only the catalogue is read.
    SqliteDatabase copy(path, SqliteDatabase::ReadWrite);
    if (!copy.isOpen())
        return (copy.errorCode() & 0xff) == SQLITE_NOTADB ? WorkingCopy::Broken : WorkingCopy::Unavailable;
    const std::optional<QStringList> tables = tableNames(copy, &error);
    if (!tables) {
        const int primary = error & 0xff;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? WorkingCopy::Broken : WorkingCopy::Unavailable;
    }
    bool lacksFilled = false;
    for (const QString &table : std::as_const(*seedTables)) {
        // SQLite's own tables come and go with the tables that need them.
        if (tables->contains(table) || table.startsWith(QLatin1String("sqlite_")))
            continue;
        if (!kFilledTables.contains(table))
            return WorkingCopy::Broken;
        lacksFilled = true;
    }
    return lacksFilled ? WorkingCopy::LacksFilledTables : WorkingCopy::Usable;
}

bool KXDBManager::createMissingFilledTables(const QString &seedPath)
{
    // The seed's own definitions (the package's file, not outside input), each table
    // with its indexes.
    QMap<QString, QStringList> definitions;
    {
        SqliteDatabase seed(seedPath, SqliteDatabase::ReadOnly);
        SqliteStatement stmt = seed.prepare(QStringLiteral(
            "SELECT tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL AND type IN ('table', 'index') "
            "ORDER BY type = 'index'"));
        while (stmt.step() == SqliteStatement::Row) {
            if (kFilledTables.contains(stmt.columnText(0)))
                definitions[stmt.columnText(0)] << stmt.columnText(1);
        }
    }
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return false;
    int error = 0;
    const std::optional<QStringList> tables = tableNames(db, &error);
    if (!tables)
        return false;
    SqliteTransaction transaction(db);
    for (auto it = definitions.cbegin(); it != definitions.cend(); ++it) {
        const QString &table = it.key();
        if (tables->contains(table, Qt::CaseInsensitive))
            continue;
        // The table's CREATE TABLE comes first (ORDER BY above), then its indexes.
        for (const QString &sql : it.value()) {
            if (!db.exec(sql)) {
                qWarning().noquote() << "Cannot create a missing table of the detection database:"
                                     << db.errorMessage();
                return false;
            }
        }
        qWarning().noquote() << "The detection database lacked its table" << table << "; it was created empty";
    }
    return transaction.commit();
}

QString KXDBManager::moveWorkingCopyAside()
{
    const QString path = QWUtils::KXWritableDatabasePath();
    // The process's own idle connection goes first: it would keep the moved file.
    keeperConnection().close();
    const QString stamp = AppEnvironment::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(path, aside)) {
        qWarning().noquote() << "Cannot move the damaged detection database" << path << "aside";
        return QString();
    }
    // Its log files belong to it: beside a new copy they would be read into it. One
    // that cannot be moved now (or a launch that ends here) is moved by the next
    // launch before it makes a new copy (releaseStrayLogFiles).
    for (const char *suffix : kLogSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        if (QFileInfo::exists(companion) && !QFile::rename(companion, aside + QLatin1String(suffix)))
            qWarning().noquote() << "Cannot move" << companion << "beside" << aside << "now";
    }
    return aside;
}

bool KXDBManager::upgradeSchema()
{
    // A connection of its own, as the other launch checks use: the process's idle
    // connection (openDatabase) is not opened before anything else needs it.
    SqliteDatabase db = kelvuraLocalDB();
    if (!db.open(SqliteDatabase::ReadWrite)) {
        qWarning().noquote() << "Cannot bring the detection database up to date:" << db.errorMessage();
        ++g_storageFailures;
        return false;
    }
    db.setBusyTimeout(2000);
    // A write transaction from the start: a second process launching at the same
    // moment waits for this one and then finds the column there, instead of adding
    // it a second time ("duplicate column name").
    if (!db.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        qWarning().noquote() << "Cannot bring the detection database up to date:" << db.errorMessage();
        noteWriteFailure(db);
        return false;
    }
    const auto fail = [&db](const char *what) {
        qWarning().noquote() << "Cannot bring the detection database up to date:" << what << db.errorMessage();
        noteWriteFailure(db);
        db.rollback();
        return false;
    };
    if (!hasTable(db, QStringLiteral("Detect")))
        return fail("no table Detect");
    // A copy of this version's seed has both: nothing is written.
    if (!hasRefusalColumn(db) && !db.exec(QStringLiteral("ALTER TABLE Detect ADD COLUMN upload_refusal TEXT")))
        return fail("refusal column");
    if (!hasTable(db, kDeletedTable) && !db.exec(kCreateDeletedTable))
        return fail("table of deleted cards");
    if (!db.commit())
        return fail("commit");
    return true;
}

bool KXDBManager::releaseStrayLogFiles()
{
    const QString path = QWUtils::KXWritableDatabasePath();
    if (QFileInfo::exists(path))
        return true; // they are that file's own
    const QFileInfo working(path);
    const QDir folder = working.absoluteDir();
    // The copy set aside last, if its carry is still to come: a launch that ended while
    // setting it aside left the rest of its log files here.
    QString aside;
    const QStringList names =
        folder.entryList({working.fileName() + QStringLiteral(".damaged-*")}, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!isLogFile(name) && !name.endsWith(QLatin1String(".carried")))
            aside = folder.filePath(name);
    }
    if (!aside.isEmpty() && QFileInfo::exists(aside + QStringLiteral(".carried")))
        aside.clear();
    bool released = true;
    for (const char *suffix : kLogSuffixes) {
        const QString log = path + QLatin1String(suffix);
        if (!QFileInfo::exists(log))
            continue;
        if (!aside.isEmpty() && !QFileInfo::exists(aside + QLatin1String(suffix))) {
            if (QFile::rename(log, aside + QLatin1String(suffix))) {
                qWarning().noquote() << "A log file of the set-aside copy" << aside << "went with it at last";
                continue;
            }
        } else {
            // No database it could belong to any more: kept beside the others under a
            // name of its own, never read into the new copy.
            const QString stray = path + QStringLiteral(".stray-")
                                  + AppEnvironment::now().toString(QStringLiteral("yyyyMMdd-HHmmss"))
                                  + QLatin1String(suffix);
            if (QFile::rename(log, stray)) {
                qWarning().noquote() << "A log file without its database was moved to" << stray;
                continue;
            }
        }
        qWarning().noquote() << "Cannot move the log file" << log << "; no new database is made beside it";
        released = false;
    }
    return released;
}

int KXDBManager::carryLocalDetections(const QString &asidePath)
{
    // A file that is not a database, or that lost its tables, can never give more
    // than it gives now; anything else (no permission, I/O) may work next time.
    auto unreadable = [](int code) {
        const int primary = code & 0xff;
        return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR ? 0 : -1;
    };
    SqliteDatabase aside(asidePath, SqliteDatabase::ReadOnly);
    if (!aside.isOpen())
        return unreadable(aside.errorCode());
    // Not acknowledged: 0, NULL (never written) or anything but 1.
    SqliteStatement detections =
        aside.prepare(QStringLiteral("SELECT * FROM Detect WHERE upload_flag IS NOT 1 ORDER BY id"));
    if (!detections.isValid())
        return unreadable(aside.errorCode());
    SqliteStatement values = aside.prepare(
        QStringLiteral("SELECT standard_id, value_r, value_g, value_b, spot FROM DetectItemValue WHERE id=?"));
    // The new copy stays untouched (as the seed is) when there is nothing to carry.
    SqliteStatement::StepResult step = detections.step();
    if (step != SqliteStatement::Row)
        return step == SqliteStatement::Done ? 0 : unreadable(aside.errorCode());
    const int refusalColumn = detections.columnIndex(kRefusalColumn);

    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return -1;
    SqliteTransaction transaction(db);
    if (!transaction.isActive()) {
        noteWriteFailure(db);
        return -1;
    }
    // The launch gives the working copy the column before anything is carried; without
    // it the reasons could not come along, so the carry waits for a launch that has it.
    if (refusalColumn >= 0 && !hasRefusalColumn(db))
        return -1;
    SqliteStatement insertValue =
        db.prepare(QStringLiteral("INSERT INTO DetectItemValue (standard_id, value_r, value_g, value_b, spot) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    SqliteStatement insertDetect = db.prepare(
        QStringLiteral("INSERT INTO Detect (user_id, home_id, detect_date, detect_age_month, qrcode, product_id, "
                       "detail, value_id1, value_id2, value_id3, value_id4, value_id5, value_id6, value_id7, "
                       "value_id8, value_id9, value_id10, value_id11, value_id12, qualified, score, upload_flag%1) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?%2)")
            .arg(refusalColumn >= 0 ? QStringLiteral(", upload_refusal") : QString(),
                 refusalColumn >= 0 ? QStringLiteral(", ?") : QString()));
    SqliteStatement held = db.prepare(
        QStringLiteral("SELECT 1 FROM Detect WHERE user_id IS ? AND qrcode IS ? LIMIT 1"));
    if (!insertValue.isValid() || !insertDetect.isValid() || !held.isValid())
        return -1;

    // Copies a column as it is stored: NULL stays NULL.
    auto copyInteger = [](SqliteStatement &to, int index, const SqliteStatement &from, int column) {
        if (column < 0 || from.isNull(column))
            to.bindNull(index);
        else
            to.bind(index, from.columnInt64(column));
    };
    auto copyText = [](SqliteStatement &to, int index, const SqliteStatement &from, int column) {
        to.bind(index, column < 0 ? QString() : from.columnText(column));
    };
    const auto column = [&detections](const char *name) { return detections.columnIndex(QLatin1String(name)); };

    int carried = 0;
    QList<qint64> owners;
    for (; step == SqliteStatement::Row; step = detections.step()) {
        // Carried before, by a launch that ended before it could say so.
        held.reset();
        copyInteger(held, 1, detections, column("user_id"));
        copyText(held, 2, detections, column("qrcode"));
        const SqliteStatement::StepResult found = held.step();
        if (found == SqliteStatement::Error) {
            qDebug() << "Fail to insert Detect." << db.errorMessage();
            noteWriteFailure(db);
            return -1;
        }
        if (found == SqliteStatement::Row)
            continue;
        qint64 valueIDs[12];
        for (int n = 0; n < 12; ++n) {
            valueIDs[n] = 0;
            const int valueColumn = detections.columnIndex(QStringLiteral("value_id%1").arg(n + 1));
            if (valueColumn < 0 || detections.isNull(valueColumn) || !values.isValid())
                continue;
            values.reset();
            values.bind(1, detections.columnInt64(valueColumn));
            if (values.step() != SqliteStatement::Row)
                continue; // a value the damaged file lost reads as an empty item
            insertValue.reset();
            for (int c = 0; c < 5; ++c)
                copyInteger(insertValue, c + 1, values, c);
            if (!insertValue.exec()) {
                qDebug() << "Fail to insert DetectItemValue." << db.errorMessage();
                noteWriteFailure(db);
                return -1;
            }
            valueIDs[n] = db.lastInsertRowId();
        }
        insertDetect.reset();
        int i = 1;
        copyInteger(insertDetect, i++, detections, column("user_id"));
        copyInteger(insertDetect, i++, detections, column("home_id"));
        copyText(insertDetect, i++, detections, column("detect_date"));
        copyInteger(insertDetect, i++, detections, column("detect_age_month"));
        copyText(insertDetect, i++, detections, column("qrcode"));
        copyInteger(insertDetect, i++, detections, column("product_id"));
        copyText(insertDetect, i++, detections, column("detail"));
        for (qint64 valueID : valueIDs)
            insertDetect.bind(i++, valueID);
        copyInteger(insertDetect, i++, detections, column("qualified"));
        copyInteger(insertDetect, i++, detections, column("score"));
        copyInteger(insertDetect, i++, detections, column("upload_flag"));
        if (refusalColumn >= 0)
            copyText(insertDetect, i++, detections, refusalColumn);
        if (!insertDetect.exec()) {
            qDebug() << "Fail to insert Detect." << db.errorMessage();
            noteWriteFailure(db);
            return -1;
        }
        ++carried;
        const qint64 owner = detections.columnInt64(column("user_id"));
        if (!owners.contains(owner))
            owners.append(owner);
    }
    insertValue = SqliteStatement();
    insertDetect = SqliteStatement();
    held = SqliteStatement();
    if (!transaction.commit()) {
        qDebug() << "Fail to insert Detect." << db.errorMessage();
        noteWriteFailure(db);
        return -1;
    }
    db.close();
    for (qint64 owner : std::as_const(owners))
        emit storeEvents()->detectionsChanged(owner);
    return carried;
}

int KXDBManager::carrySetAsideCopies()
{
    const QFileInfo working(QWUtils::KXWritableDatabasePath());
    const QDir folder = working.absoluteDir();
    const QString carriedSuffix = QStringLiteral(".carried");
    int total = 0;
    // The names moveWorkingCopyAside gives, oldest first; not their log files.
    const QStringList names = folder.entryList({working.fileName() + QStringLiteral(".damaged-*")}, QDir::Files,
                                               QDir::Name);
    for (const QString &name : names) {
        if (isLogFile(name) || name.endsWith(carriedSuffix)
            || names.contains(name + carriedSuffix))
            continue;
        const QString aside = folder.filePath(name);
        const int carried = carryLocalDetections(aside);
        if (carried < 0) {
            qWarning().noquote() << "The detections of" << aside << "could not be carried over now; next launch";
            continue;
        }
        if (carried > 0)
            qWarning().noquote() << carried << "detections not yet on the server were carried over from" << aside;
        total += carried;
        // Only now: a launch that ends before this line carries the file again, and
        // finds its detections already there.
        QFile marker(aside + carriedSuffix);
        if (!marker.open(QIODevice::WriteOnly))
            qDebug() << "Cannot mark" << aside << "carried:" << marker.errorString();
    }
    return total;
}

SqliteDatabase KXDBManager::kelvuraLocalDB()
{
    SqliteDatabase db;
    db.setPath(QWUtils::KXWritableDatabasePath());
    return db;
}

bool KXDBManager::openDatabase(SqliteDatabase &db)
{
    // No Create: a missing working copy stays missing, so the seed copy at launch
    // can still be made instead of finding an empty file in its place.
    if (!db.open(SqliteDatabase::ReadWrite)) {
        qDebug() << "Cannot open the detection database" << db.path() << ":" << db.errorMessage();
        ++g_storageFailures;
        return false;
    }
    db.setBusyTimeout(2000);
    // A file that is not a database opens fine and fails at the first read.
    SqliteStatement check = db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    if (!check.isValid() || check.step() != SqliteStatement::Row) {
        qDebug() << "Cannot read the detection database" << db.path() << ":" << db.errorMessage();
        ++g_storageFailures;
        check = SqliteStatement();
        db.close();
        return false;
    }
    check = SqliteStatement();
    // WAL: a commit is one append to the log, and with synchronous=NORMAL a committed
    // detection survives a crash of the application (not always a power cut, which
    // can lose the last commits but never corrupts the file). A read-only file keeps
    // its journal mode and is still read.
    db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    db.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    keepDatabaseOpen(db.path());
    return true;
}

QList<ProvinceDBModel> KXDBManager::getProvinceArray()
{
    QList<ProvinceDBModel> provinces;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return provinces;
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT * FROM SysProvince"));
    const Columns row {stmt};
    while (stmt.step() == SqliteStatement::Row) {
        ProvinceDBModel province;
        province.provinceID = row.int32("id");
        province.provinceName = row.text("province");
        provinces.append(province);
    }
    return provinces;
}

QList<CityDBModel> KXDBManager::getCityArrayWithProvinceID(qint64 provinceID)
{
    QList<CityDBModel> cities;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return cities;
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT * FROM SysCity WHERE province_id=?"));
    stmt.bind(1, provinceID);
    const Columns row {stmt};
    while (stmt.step() == SqliteStatement::Row) {
        CityDBModel city;
        city.provinceID = provinceID;
        city.cityID = row.int32("city_id");
        city.cityName = row.text("city");
        cities.append(city);
    }
    return cities;
}

QString KXDBManager::addressStringWithProvinceID(qint64 provinceID, qint64 cityID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return QString();
    SqliteStatement province = db.prepare(QStringLiteral("SELECT * FROM SysProvince WHERE id=?"));
    province.bind(1, provinceID);
    if (province.step() != SqliteStatement::Row)
        return QString();
    QString address = Columns {province}.text("province");
    if (address.isNull())
        address = QLatin1String("");
    SqliteStatement city = db.prepare(QStringLiteral("SELECT * FROM SysCity WHERE city_id=? AND province_id=?"));
    city.bind(1, cityID);
    city.bind(2, provinceID);
    if (city.step() == SqliteStatement::Row)
        address += Columns {city}.text("city");
    return address;
}

bool KXDBManager::deleteItemFromDB(qint64 ID, qint64 userID)
{
    Q_UNUSED(userID);
    // The owner of the deleted row, announced once the connection is closed.
    std::optional<qint64> owner;
    {
        SqliteDatabase db = kelvuraLocalDB();
        if (!openDatabase(db))
            return false;
        if (!db.begin()) {
            noteWriteFailure(db);
            return false;
        }
        // Nothing of it changes when a step fails: the failure is read before the
        // rollback replaces it.
        const auto fail = [&db] {
            qDebug() << "Fail to delete Detect." << db.errorMessage();
            noteWriteFailure(db);
            db.rollback();
            return false;
        };
        QList<qint64> valueIDs;
        qint64 rowUser = 0;
        QString qrcode;
        {
            SqliteStatement detect = db.prepare(QStringLiteral("SELECT * FROM Detect WHERE id=?"));
            detect.bind(1, ID);
            const SqliteStatement::StepResult step = detect.step();
            if (step != SqliteStatement::Row) {
                detect = SqliteStatement();
                db.rollback();
                return step == SqliteStatement::Done; // already gone
            }
            const Columns row {detect};
            rowUser = detect.columnInt64(detect.columnIndex(QStringLiteral("user_id")));
            qrcode = detect.columnText(detect.columnIndex(QStringLiteral("qrcode")));
            for (int n = 1; n <= 12; ++n)
                valueIDs.append(row.int32(QStringLiteral("value_id%1").arg(n).toLatin1().constData()));
        }
        // The card is remembered for its account, so that the server's copy of it is not
        // stored again: the deletion holds on this phone (the server keeps its copy).
        if (!qrcode.isEmpty()) {
            SqliteStatement remember = db.prepare(
                QStringLiteral("INSERT OR IGNORE INTO DeletedDetection (user_id, qrcode) VALUES (?, ?)"));
            remember.bind(1, rowUser);
            remember.bind(2, qrcode);
            if (!remember.exec())
                return fail();
        }
        {
            SqliteStatement deleteValue = db.prepare(QStringLiteral("DELETE FROM DetectItemValue WHERE id=?"));
            for (qint64 valueID : valueIDs) {
                deleteValue.reset();
                deleteValue.bind(1, valueID);
                if (!deleteValue.exec())
                    return fail();
            }
            SqliteStatement deleteDetect = db.prepare(QStringLiteral("DELETE FROM Detect WHERE id=?"));
            deleteDetect.bind(1, ID);
            if (!deleteDetect.exec())
                return fail();
        }
        if (!db.commit())
            return fail();
        owner = rowUser;
    }
    emit storeEvents()->detectionsChanged(*owner);
    return true;
}

QSet<QString> KXDBManager::heldOrDeletedQRCodes(qint64 userID)
{
    QSet<QString> codes;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return codes;
    SqliteStatement held = db.prepare(QStringLiteral(
        "SELECT qrcode FROM Detect WHERE user_id = ?1 AND qrcode IS NOT NULL "
        "UNION SELECT qrcode FROM DeletedDetection WHERE user_id = ?1"));
    if (!held.isValid()) {
        // A file the launch could not bring up to date: the cards held alone.
        held = db.prepare(QStringLiteral("SELECT qrcode FROM Detect WHERE user_id = ?1 AND qrcode IS NOT NULL"));
    }
    held.bind(1, userID);
    while (held.step() == SqliteStatement::Row)
        codes.insert(held.columnText(0));
    return codes;
}

bool KXDBManager::isDeletedHere(const QString &qrcode, qint64 userID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return false;
    return findDeletedQRCode(db, qrcode, userID) == SqliteStatement::Row;
}

SqliteStatement::StepResult KXDBManager::findDeletedQRCode(SqliteDatabase &db, const QString &qrcode, qint64 userID)
{
    SqliteStatement stmt =
        db.prepare(QStringLiteral("SELECT 1 FROM DeletedDetection WHERE qrcode = ? AND user_id = ? LIMIT 1"));
    if (!stmt.isValid())
        return SqliteStatement::Done; // a file without the table remembers no deletion
    stmt.bind(1, qrcode);
    stmt.bind(2, userID);
    return stmt.step();
}

DetectResultModelPtr KXDBManager::getLatestDetectResultForUser(qint64 userID)
{
    const QList<DetectResultModelPtr> results = getLatestDetectResults(1, userID);
    return results.isEmpty() ? DetectResultModelPtr() : results.first();
}

QList<DetectResultModelPtr> KXDBManager::getLatestDetectResults(qint64 count, qint64 userID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return {};
    SqliteStatement query = db.prepare(
        QStringLiteral("SELECT * FROM Detect WHERE user_id = ? ORDER BY detect_date DESC, id DESC LIMIT ?"));
    query.bind(1, userID);
    query.bind(2, count);
    return readDetectResults(db, query);
}

DetectResultModelPtr KXDBManager::getDetectResultWithID(qint64 ID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return {};
    SqliteStatement query = db.prepare(QStringLiteral("SELECT * FROM Detect WHERE id = ?"));
    query.bind(1, ID);
    const QList<DetectResultModelPtr> results = readDetectResults(db, query);
    return results.isEmpty() ? DetectResultModelPtr() : results.first();
}

QList<DetectResultModelPtr> KXDBManager::getLatestDetectResults(qint64 count, const DetectResultModelPtr &after,
                                                                qint64 userID)
{
    if (!after)
        return {};
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return {};
    // The rows that come after the given one in the order of getLatestDetectResults:
    // an older date, or the same date and a lower id. A NULL date sorts below every
    // date (it comes last), and among NULL dates the id decides.
    SqliteStatement query = db.prepare(
        QStringLiteral("SELECT * FROM Detect WHERE user_id = ?1 AND (detect_date < ?2 "
                       "OR (detect_date IS ?2 AND id < ?3) OR (detect_date IS NULL AND ?2 IS NOT NULL)) "
                       "ORDER BY detect_date DESC, id DESC LIMIT ?4"));
    query.bind(1, userID);
    query.bind(2, after->dateString);
    query.bind(3, qint64(after->ID));
    query.bind(4, count);
    return readDetectResults(db, query);
}

QList<DetectResultModelPtr> KXDBManager::getDetectResultWithQueryString(const QString &query)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return {};
    SqliteStatement stmt = db.prepare(query);
    return readDetectResults(db, stmt);
}

QList<DetectResultModelPtr> KXDBManager::readDetectResults(SqliteDatabase &db, SqliteStatement &query)
{
    QList<DetectResultModelPtr> results;
    if (!query.isValid()) {
        qDebug() << "Cannot read detections:" << db.errorMessage();
        return results;
    }
    const int idColumn = query.columnIndex(QStringLiteral("id"));
    const int qrColumn = query.columnIndex(QStringLiteral("qrcode"));
    const int dateColumn = query.columnIndex(QStringLiteral("detect_date"));
    const int scoreColumn = query.columnIndex(QStringLiteral("score"));
    const int userColumn = query.columnIndex(QStringLiteral("user_id"));
    const int productColumn = query.columnIndex(QStringLiteral("product_id"));
    const int qualifiedColumn = query.columnIndex(QStringLiteral("qualified"));
    const int ageColumn = query.columnIndex(QStringLiteral("detect_age_month"));
    const int detailColumn = query.columnIndex(QStringLiteral("detail"));
    const int homeColumn = query.columnIndex(QStringLiteral("home_id"));
    const int uploadColumn = query.columnIndex(QStringLiteral("upload_flag"));
    const int refusalColumn = query.columnIndex(kRefusalColumn);
    int valueColumns[12];
    for (int n = 0; n < 12; ++n)
        valueColumns[n] = query.columnIndex(QStringLiteral("value_id%1").arg(n + 1));

    SqliteStatement::StepResult step;
    while ((step = query.step()) == SqliteStatement::Row) {
        auto model = DetectResultModelPtr::create();
        model->ID = int32Column(query, idColumn);
        model->qrString = query.columnText(qrColumn);
        model->dateString = query.columnText(dateColumn);
        model->score = int32Column(query, scoreColumn);
        model->user_id = query.columnText(userColumn);
        model->productVersion = getProductNameByID(int32Column(query, productColumn), &db);
        model->qualified = query.columnText(qualifiedColumn);
        model->product_id = query.columnText(productColumn);
        model->detect_age_month = query.columnText(ageColumn);
        model->detail = query.columnText(detailColumn);
        model->home_id = int32Column(query, homeColumn);
        model->detailResults.reserve(12);
        for (int n = 0; n < 12; ++n) {
            bool found = false;
            model->detailResults.append(getDetectItemValueByID(int32Column(query, valueColumns[n]), &db, &found));
            model->valuesMissing = model->valuesMissing || !found;
        }
        const qint64 flag = uploadColumn >= 0 && !query.isNull(uploadColumn) ? query.columnInt64(uploadColumn)
                                                                              : kUploadAcknowledged;
        QString refusal;
        if (flag == kUploadRefused) {
            refusal = refusalColumn >= 0 ? query.columnText(refusalColumn) : QString();
            if (refusal.isEmpty())
                refusal = unknownRefusal();
        }
        model->setUploadState(flag == kUploadPending || flag == kUploadRefused, refusal);
        model->resetResultsOrder();
        results.append(model);
    }
    if (step == SqliteStatement::Error)
        qDebug() << "Reading detections stopped:" << db.errorMessage();
    return results;
}

ResultValue KXDBManager::getDetectItemValueByID(qint64 ID, SqliteDatabase *database, bool *found)
{
    ResultValue value;
    if (found)
        *found = false;
    BorrowedConnection connection(database);
    SqliteDatabase *db = connection.get(&KXDBManager::openDatabase);
    if (!db)
        return value;

    // These run twelve times per detection read, on the reader's connection: they
    // stay prepared on it.
    qint64 standardID = 0;
    {
        SqliteStatement *stmt = db->cachedStatement(QStringLiteral("select * from DetectItemValue where id=?"));
        const ResetWhenDone done {stmt};
        if (!stmt)
            return value;
        stmt->bind(1, ID);
        if (stmt->step() != SqliteStatement::Row)
            return value;
        if (found)
            *found = true;
        const Columns row {*stmt};
        standardID = row.int32("standard_id");
        value.standard_id = standardID;
        value.value_r = row.int32("value_r");
        value.value_g = row.int32("value_g");
        value.value_b = row.int32("value_b");
        value.spot = row.int32("spot");
    }

    qint64 itemID = 0;
    {
        SqliteStatement *stmt = db->cachedStatement(QStringLiteral("select * from DetectItemStandard where id=?"));
        const ResetWhenDone done {stmt};
        if (!stmt)
            return value;
        stmt->bind(1, standardID);
        if (stmt->step() != SqliteStatement::Row)
            return value;
        const Columns row {*stmt};
        itemID = row.int32("item_id");
        value.detectionValue = row.text("quantify");
        value.valueDegree = row.text("determine");
    }

    const KXDetectItemModel item = getSysDetectItemModelByID(itemID, db);
    value.detectionItem = item.item;
    value.standardRange = item.standardRange;
    value.department = item.department;
    value.disease_full = item.diseaseFull;
    value.item_id = item.ID;
    value.valueDegree = degreeOnReading(value.valueDegree);
    return value;
}

void KXDBManager::addDetectItemValuesWithItems(const QList<ScannedResult> &items)
{
    // Users whose records were stored, announced once each after the connection is
    // closed, in the order their first record was stored.
    QList<qint64> changed;
    {
        SqliteDatabase db = kelvuraLocalDB();
        if (!openDatabase(db))
            return;
        // One transaction for the whole list: one write of the log instead of one per
        // record. Each record stays all or nothing inside it (its own savepoint).
        SqliteTransaction transaction(db);
        for (const ScannedResult &item : items) {
            if (storeScannedResult(item, db) && !changed.contains(item.user_id))
                changed.append(item.user_id);
        }
        if (transaction.isActive() && !transaction.commit()) {
            qDebug() << "Fail to insert Detect." << db.errorMessage();
            changed.clear();
        }
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    for (qint64 user : std::as_const(changed))
        emit storeEvents()->detectionsChanged(user);
}

bool KXDBManager::setScannedResultWithModel(const ScannedResult &model, SqliteDatabase *database)
{
    bool stored = false;
    {
        BorrowedConnection connection(database);
        SqliteDatabase *db = connection.get(&KXDBManager::openDatabase);
        if (!db)
            return false;
        stored = storeScannedResult(model, *db);
    }
    if (stored)
        emit storeEvents()->detectionsChanged(model.user_id);
    return stored;
}

bool KXDBManager::storeScannedResult(const ScannedResult &model, SqliteDatabase &db)
{
    if (model.detailValues.size() < 12) {
        qDebug() << "Fail to insert Detect."
                 << "(a history record without twelve values)";
        return false;
    }
    // Detections are found by their owner: a record whose user_id was missing, null or
    // not a number (read as 0) belongs to no account, and stored it would stay unseen.
    if (model.user_id <= 0) {
        qDebug() << "Fail to insert Detect."
                 << "(a history record without a user id)";
        return false;
    }

    // The same card of the same user is one detection: a record already stored
    // (by this phone or an earlier synchronisation) is not stored again.
    if (!model.qrcode.isNull()) {
        const SqliteStatement::StepResult found = findQRCode(db, model.qrcode, model.user_id);
        if (found == SqliteStatement::Row) {
            qCInfo(lcKelvura) << "History record already stored, skipped.";
            return false;
        }
        if (found == SqliteStatement::Error) {
            qDebug() << "Fail to insert Detect." << db.errorMessage();
            return false;
        }
        // A card the user deleted on this phone stays deleted here.
        const SqliteStatement::StepResult deleted = findDeletedQRCode(db, model.qrcode, model.user_id);
        if (deleted == SqliteStatement::Row) {
            qCInfo(lcKelvura) << "History record deleted on this phone, skipped.";
            return false;
        }
        if (deleted == SqliteStatement::Error) {
            qDebug() << "Fail to insert Detect." << db.errorMessage();
            return false;
        }
    }

    // Values first (their ids come from this database, never from the server, so
    // they cannot collide with values of other detections), then the Detect row that
    // points at them, all or nothing. A savepoint nests inside a caller's transaction.
    if (!db.exec(QStringLiteral("SAVEPOINT scanned_result"))) {
        qDebug() << "Fail to insert Detect." << db.errorMessage();
        return false;
    }
    auto abandon = [&db]() {
        db.exec(QStringLiteral("ROLLBACK TO scanned_result"));
        db.exec(QStringLiteral("RELEASE scanned_result"));
        return false;
    };

    qint64 valueIDs[12];
    {
        SqliteStatement insertValue =
            db.prepare(QStringLiteral("INSERT INTO DetectItemValue (standard_id, value_r, value_g, value_b, spot) "
                                      "VALUES (?, ?, ?, ?, ?)"));
        for (int i = 0; i < 12; ++i) {
            const DetailValue &value = model.detailValues.at(i);
            insertValue.reset();
            insertValue.bind(1, value.standard_id);
            insertValue.bind(2, value.value_r);
            insertValue.bind(3, value.value_g);
            insertValue.bind(4, value.value_b);
            insertValue.bind(5, value.spot);
            if (!insertValue.exec()) {
                qDebug().noquote() << QStringLiteral("Fail to insert DetectItemValue(id %1).").arg(value.ID);
                insertValue = SqliteStatement();
                return abandon();
            }
            valueIDs[i] = db.lastInsertRowId();
        }
    }

    {
        SqliteStatement insertDetect = db.prepare(
            QStringLiteral("INSERT INTO Detect (user_id, detect_date, detect_age_month, qrcode, product_id, detail, "
                           "value_id1, value_id2, value_id3, value_id4, value_id5, value_id6, value_id7, value_id8, "
                           "value_id9, value_id10, value_id11, value_id12, qualified, score, home_id, upload_flag) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        int i = 1;
        insertDetect.bind(i++, model.user_id);
        insertDetect.bind(i++, model.detect_date);
        insertDetect.bind(i++, model.detect_age_month);
        insertDetect.bind(i++, model.qrcode);
        insertDetect.bind(i++, model.product_id);
        insertDetect.bind(i++, model.detail);
        for (qint64 valueID : valueIDs)
            insertDetect.bind(i++, valueID);
        insertDetect.bind(i++, model.qualified);
        insertDetect.bind(i++, model.score);
        insertDetect.bind(i++, model.home_id);
        // A record of the server is on the server.
        insertDetect.bind(i++, kUploadAcknowledged);
        if (!insertDetect.exec()) {
            qDebug() << "Fail to insert Detect.";
            insertDetect = SqliteStatement();
            return abandon();
        }
    }

    if (!db.exec(QStringLiteral("RELEASE scanned_result"))) {
        qDebug() << "Fail to insert Detect." << db.errorMessage();
        return abandon();
    }
    return true;
}

qint64 KXDBManager::getProductIDWithType(const QString &type)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return -1;
    SqliteStatement stmt = db.prepare(QStringLiteral("select * from SysProduct where type=?"));
    stmt.bind(1, type);
    if (stmt.step() != SqliteStatement::Row)
        return -1;
    return Columns {stmt}.int32("id");
}

QString KXDBManager::getProductNameByID(qint64 ID, SqliteDatabase *database)
{
    BorrowedConnection connection(database);
    SqliteDatabase *db = connection.get(&KXDBManager::openDatabase);
    if (!db)
        return QString();
    SqliteStatement *stmt = db->cachedStatement(QStringLiteral("select * from SysProduct where id=?"));
    const ResetWhenDone done {stmt};
    if (!stmt)
        return QString();
    stmt->bind(1, ID);
    if (stmt->step() != SqliteStatement::Row)
        return QString();
    return Columns {*stmt}.text("description");
}

KXDetectItemModel KXDBManager::getSysDetectItemModelByID(qint64 ID, SqliteDatabase *database)
{
    KXDetectItemModel item;
    BorrowedConnection connection(database);
    SqliteDatabase *db = connection.get(&KXDBManager::openDatabase);
    if (!db)
        return item;
    SqliteStatement *stmt = db->cachedStatement(QStringLiteral("select * from SysDetectItem where id=?"));
    const ResetWhenDone done {stmt};
    if (!stmt)
        return item;
    stmt->bind(1, ID);
    if (stmt->step() != SqliteStatement::Row)
        return item;
    const Columns row {*stmt};
    item.ID = ID;
    item.item = row.text("item");
    item.itemHint = row.text("item_hint");
    item.reaction = row.text("reaction");
    item.department = row.text("department");
    item.diseaseId = row.int32("disease_id");
    item.diseaseFull = row.text("disease_full");
    const QString range = row.text("standard_range");
    if (!range.isNull())
        item.standardRange = range + row.text("unit");
    return item;
}

qint64 KXDBManager::getItemIDForProduct(qint64 productID, qint64 pointIndex)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return -1;
    SqliteStatement stmt = db.prepare(QStringLiteral("select * from SysProductDetect where product_id=?"));
    stmt.bind(1, productID);
    if (stmt.step() != SqliteStatement::Row)
        return -1;
    const int column = stmt.columnIndex(QStringLiteral("item_id%1").arg(pointIndex + 1));
    if (column < 0) {
        qDebug() << "No patch" << pointIndex << "on a card";
        return -1;
    }
    return int32Column(stmt, column);
}

QList<KXDetectItemStandardModel> KXDBManager::getItemStandardArrayWithItemID(qint64 itemID)
{
    QList<KXDetectItemStandardModel> standards;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return standards;
    SqliteStatement stmt = db.prepare(QStringLiteral("select * from DetectItemStandard where item_id=?"));
    stmt.bind(1, itemID);
    const int idColumn = stmt.columnIndex(QStringLiteral("id"));
    const int rColumn = stmt.columnIndex(QStringLiteral("standard_r"));
    const int gColumn = stmt.columnIndex(QStringLiteral("standard_g"));
    const int bColumn = stmt.columnIndex(QStringLiteral("standard_b"));
    const int scoreColumn = stmt.columnIndex(QStringLiteral("score"));
    const int quantifyColumn = stmt.columnIndex(QStringLiteral("quantify"));
    const int determineColumn = stmt.columnIndex(QStringLiteral("determine"));
    while (stmt.step() == SqliteStatement::Row) {
        KXDetectItemStandardModel standard;
        standard.itemID = itemID;
        standard.ID = int32Column(stmt, idColumn);
        standard.standardR = int32Column(stmt, rColumn);
        standard.standardG = int32Column(stmt, gColumn);
        standard.standardB = int32Column(stmt, bColumn);
        standard.score = int32Column(stmt, scoreColumn);
        standard.quantify = stmt.columnText(quantifyColumn);
        standard.determine = stmt.columnText(determineColumn);
        standards.append(standard);
    }
    return standards;
}

qint64 KXDBManager::addItemValueWithStandardID(qint64 standardID, qint64 valueR, qint64 valueG, qint64 valueB)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return -1;
    SqliteStatement stmt =
        db.prepare(QStringLiteral("insert into DetectItemValue (standard_id, value_r, value_g, value_b, spot) "
                                  "VALUES (?, ?, ?, ?, 0)"));
    stmt.bind(1, standardID);
    stmt.bind(2, valueR);
    stmt.bind(3, valueG);
    stmt.bind(4, valueB);
    if (!stmt.exec()) {
        qDebug() << "Fail to insert DetectItemValue.";
        noteWriteFailure(db);
        return -1;
    }
    return db.lastInsertRowId();
}

qint64 KXDBManager::addDetectValueWithModel(const KXDetectTableModel &model)
{
    qint64 ID = -1;
    {
        SqliteDatabase db = kelvuraLocalDB();
        if (!openDatabase(db))
            return -1;
        ID = insertDetectRow(model, db);
        // The Detect row completes a detection: write the log through to the file now,
        // so the detection also survives a power cut, once per detection rather than at
        // every statement.
        if (ID != -1)
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    if (ID != -1)
        emit storeEvents()->detectionsChanged(model.user_id);
    return ID;
}

qint64 KXDBManager::addDetectionWithValues(KXDetectTableModel &model, const QList<DetailValue> &values)
{
    qint64 ID = -1;
    {
        SqliteDatabase db = kelvuraLocalDB();
        if (!openDatabase(db))
            return -1;
        // Nothing of it stays when a step fails: the failure is read before the
        // rollback replaces it.
        auto fail = [&db, &model](bool counted) {
            if (!counted)
                noteWriteFailure(db);
            db.rollback();
            for (int i = 0; i < KXDetectTableModel::kValueCount; ++i)
                model.valueID(i) = -1;
            return qint64(-1);
        };
        if (!db.begin()) {
            noteWriteFailure(db);
            return -1;
        }
        {
            SqliteStatement insertValue =
                db.prepare(QStringLiteral("insert into DetectItemValue (standard_id, value_r, value_g, value_b, spot) "
                                          "VALUES (?, ?, ?, ?, 0)"));
            for (int i = 0; i < KXDetectTableModel::kValueCount; ++i) {
                model.valueID(i) = -1;
                if (i >= values.size())
                    continue;
                const DetailValue &value = values.at(i);
                insertValue.reset();
                insertValue.bind(1, value.standard_id);
                insertValue.bind(2, value.value_r);
                insertValue.bind(3, value.value_g);
                insertValue.bind(4, value.value_b);
                if (!insertValue.exec()) {
                    qDebug() << "Fail to insert DetectItemValue.";
                    insertValue = SqliteStatement();
                    return fail(false);
                }
                model.valueID(i) = db.lastInsertRowId();
            }
        }
        ID = insertDetectRow(model, db);
        if (ID == -1)
            return fail(true); // counted where the row failed
        // The user read the card again here: it is theirs again, also when its
        // server copy comes back after a cache clearing.
        if (!model.qrcode.isEmpty()) {
            SqliteStatement forget =
                db.prepare(QStringLiteral("DELETE FROM DeletedDetection WHERE user_id = ? AND qrcode = ?"));
            if (forget.isValid()) {
                forget.bind(1, model.user_id);
                forget.bind(2, model.qrcode);
                if (!forget.exec()) {
                    forget = SqliteStatement();
                    return fail(false);
                }
            }
        }
        if (!db.commit()) {
            qDebug() << "Fail to insert Detect." << db.errorMessage();
            return fail(false);
        }
        db.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
    }
    emit storeEvents()->detectionsChanged(model.user_id);
    return ID;
}

qint64 KXDBManager::insertDetectRow(const KXDetectTableModel &model, SqliteDatabase &db)
{
    SqliteStatement stmt = db.prepare(
        QStringLiteral("insert into Detect (user_id, home_id, detect_date, detect_age_month, qrcode, product_id, "
                       "detail, value_id1, value_id2, value_id3, value_id4, value_id5, value_id6, value_id7, "
                       "value_id8, value_id9, value_id10, value_id11, value_id12, qualified, score, upload_flag) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int i = 1;
    stmt.bind(i++, model.user_id);
    stmt.bind(i++, model.home_id);
    stmt.bind(i++, model.detect_date);
    stmt.bind(i++, model.detect_age_month);
    stmt.bind(i++, model.qrcode);
    stmt.bind(i++, model.product_id);
    stmt.bind(i++, model.detail);
    for (int value = 0; value < KXDetectTableModel::kValueCount; ++value)
        stmt.bind(i++, model.valueID(value));
    stmt.bind(i++, model.qualified);
    stmt.bind(i++, model.score);
    stmt.bind(i++, model.upload_flag);
    if (!stmt.exec()) {
        qDebug() << "Fail to insert Detect.";
        // The statement is ours: when this database cannot even take it (a copy of an
        // older layout without some of its columns), the file cannot hold a detection,
        // whatever the card.
        if (!stmt.isValid())
            ++g_storageFailures;
        else
            noteWriteFailure(db);
        return -1;
    }
    return db.lastInsertRowId();
}

QList<BriefInformationModel> KXDBManager::getInformationListWithTypeID(qint64 typeID)
{
    QList<BriefInformationModel> articles;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return articles;
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT * FROM News WHERE type=? ORDER BY id DESC"));
    stmt.bind(1, typeID);
    const Columns row {stmt};
    while (stmt.step() == SqliteStatement::Row) {
        BriefInformationModel article;
        article.ID = row.int32("id");
        article.title = row.text("title");
        article.content = row.text("content");
        article.img_url = row.text("img_url");
        article.publish_date = row.text("publish_date");
        articles.append(article);
    }
    return articles;
}

void KXDBManager::updateInformationListWithList(const BriefInformationList &list, qint64 typeID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return;
    {
        SqliteStatement insert =
            db.prepare(QStringLiteral("INSERT INTO News (id, title, img_url, type, content, publish_date) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"));
        for (const BriefInformationModel &article : list.newsList) {
            insert.reset();
            insert.bind(1, article.ID);
            insert.bind(2, article.title);
            insert.bind(3, article.img_url);
            insert.bind(4, typeID);
            insert.bind(5, article.content);
            insert.bind(6, article.publish_date);
            insert.exec(); // an id already stored keeps its stored copy
        }
    }
    qint64 count = 0;
    {
        SqliteStatement stmt = db.prepare(QStringLiteral("SELECT COUNT(*) FROM News WHERE type=?"));
        stmt.bind(1, typeID);
        if (stmt.step() == SqliteStatement::Row)
            count = stmt.columnInt64(0);
    }
    if (count >= 11) {
        SqliteStatement trim = db.prepare(
            QStringLiteral("DELETE FROM News WHERE id IN (SELECT id FROM News WHERE type=? ORDER BY id LIMIT 0, ?)"));
        trim.bind(1, typeID);
        trim.bind(2, count - 10);
        trim.exec();
    }
}

bool KXDBManager::checkIfQRExists(const QString &qrcode)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return false;
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT * FROM Detect WHERE qrcode=?"));
    stmt.bind(1, qrcode);
    return stmt.step() == SqliteStatement::Row;
}

bool KXDBManager::checkIfQRExists(const QString &qrcode, qint64 userID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return false;
    return findQRCode(db, qrcode, userID) == SqliteStatement::Row;
}

SqliteStatement::StepResult KXDBManager::findQRCode(SqliteDatabase &db, const QString &qrcode, qint64 userID)
{
    SqliteStatement stmt = db.prepare(QStringLiteral("SELECT id FROM Detect WHERE qrcode=? AND user_id=? LIMIT 1"));
    stmt.bind(1, qrcode);
    stmt.bind(2, userID);
    return stmt.step();
}

QList<DetectResultModelPtr> KXDBManager::getPendingUploads(qint64 count, qint64 userID)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return {};
    SqliteStatement query = db.prepare(
        QStringLiteral("SELECT * FROM Detect WHERE user_id = ? AND upload_flag = ? ORDER BY id DESC LIMIT ?"));
    query.bind(1, userID);
    query.bind(2, kUploadPending);
    query.bind(3, count);
    return readDetectResults(db, query);
}

QSet<qint64> KXDBManager::getPendingUploadIDs(qint64 userID)
{
    QSet<qint64> ids;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return ids;
    SqliteStatement query = db.prepare(QStringLiteral("SELECT id FROM Detect WHERE user_id = ? AND upload_flag = ?"));
    query.bind(1, userID);
    query.bind(2, kUploadPending);
    while (query.step() == SqliteStatement::Row)
        ids.insert(int32Column(query, 0));
    return ids;
}

QHash<qint64, QString> KXDBManager::getUnacknowledgedUploads(qint64 userID)
{
    QHash<qint64, QString> states;
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return states;
    const bool withReason = hasRefusalColumn(db);
    SqliteStatement query = db.prepare(
        QStringLiteral("SELECT id, upload_flag, %1 FROM Detect WHERE user_id = ? AND upload_flag IN (?, ?)")
            .arg(withReason ? kRefusalColumn : QStringLiteral("NULL")));
    query.bind(1, userID);
    query.bind(2, kUploadPending);
    query.bind(3, kUploadRefused);
    while (query.step() == SqliteStatement::Row) {
        QString reason;
        if (query.columnInt64(1) == kUploadRefused) {
            reason = query.columnText(2);
            if (reason.isEmpty())
                reason = unknownRefusal();
        }
        states.insert(int32Column(query, 0), reason);
    }
    return states;
}

bool KXDBManager::isUploadPending(qint64 ID, const QString &qrcode)
{
    SqliteDatabase db = kelvuraLocalDB();
    if (!openDatabase(db))
        return false;
    SqliteStatement find =
        db.prepare(QStringLiteral("SELECT 1 FROM Detect WHERE id = ? AND qrcode = ? AND upload_flag = ?"));
    find.bind(1, ID);
    find.bind(2, qrcode);
    find.bind(3, kUploadPending);
    return find.step() == SqliteStatement::Row;
}

bool KXDBManager::setUploadAcknowledged(qint64 ID, const QString &qrcode)
{
    return markUpload(ID, qrcode, kUploadAcknowledged, QString());
}

bool KXDBManager::setUploadRefused(qint64 ID, const QString &qrcode, const QString &reason)
{
    QString shown = reason.simplified();
    if (shown.size() > kMaxRefusalLength)
        shown = shown.left(kMaxRefusalLength - 1) + QChar(0x2026);
    if (shown.isEmpty())
        shown = unknownRefusal();
    return markUpload(ID, qrcode, kUploadRefused, shown);
}

bool KXDBManager::markUpload(qint64 ID, const QString &qrcode, qint64 flag, const QString &reason)
{
    std::optional<qint64> owner;
    {
        SqliteDatabase db = kelvuraLocalDB();
        if (!openDatabase(db))
            return false;
        qint64 rowUser = 0;
        {
            SqliteStatement find = db.prepare(
                QStringLiteral("SELECT user_id FROM Detect WHERE id = ? AND qrcode = ? AND upload_flag = ?"));
            find.bind(1, ID);
            find.bind(2, qrcode);
            find.bind(3, kUploadPending);
            if (find.step() != SqliteStatement::Row)
                return false;
            rowUser = find.columnInt64(0);
        }
        // The column is there since the launch (upgradeSchema); where that could not
        // be done the update fails and the detection stays pending.
        const bool withReason = flag == kUploadRefused;
        SqliteStatement mark = db.prepare(
            QStringLiteral("UPDATE Detect SET upload_flag = ?%1 WHERE id = ? AND qrcode = ? AND upload_flag = ?")
                .arg(withReason ? QStringLiteral(", upload_refusal = ?") : QString()));
        int i = 1;
        mark.bind(i++, flag);
        if (withReason)
            mark.bind(i++, reason);
        mark.bind(i++, ID);
        mark.bind(i++, qrcode);
        mark.bind(i++, kUploadPending);
        if (!mark.exec()) {
            qDebug() << "Fail to mark the upload of Detect." << db.errorMessage();
            noteWriteFailure(db);
            return false;
        }
        if (db.changes() > 0)
            owner = rowUser;
    }
    if (owner)
        emit storeEvents()->detectionsChanged(*owner);
    return owner.has_value();
}

void KXDBManager::clearCache()
{
    // Every user who had stored detections learns of it, once the connection is closed.
    QList<qint64> owners;
    {
        SqliteDatabase db = kelvuraLocalDB();
        if (!openDatabase(db))
            return;
        {
            SqliteStatement users = db.prepare(QStringLiteral("SELECT DISTINCT user_id FROM Detect ORDER BY user_id"));
            while (users.step() == SqliteStatement::Row)
                owners.append(users.columnInt64(0));
        }
        db.exec(QStringLiteral("DELETE FROM News"));
        // A detection the server has not acknowledged exists only here: it stays, with
        // its item values, and is sent later. Everything else comes back from the server.
        SqliteTransaction transaction(db);
        SqliteStatement detect =
            db.prepare(QStringLiteral("DELETE FROM Detect WHERE upload_flag IS NULL OR upload_flag NOT IN (?, ?)"));
        detect.bind(1, kUploadPending);
        detect.bind(2, kUploadRefused);
        detect.exec();
        detect = SqliteStatement();
        QStringList kept;
        for (int n = 1; n <= 12; ++n)
            kept << QStringLiteral("SELECT value_id%1 FROM Detect WHERE value_id%1 IS NOT NULL").arg(n);
        db.exec(QStringLiteral("DELETE FROM DetectItemValue WHERE id NOT IN (")
                + kept.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(")"));
        if (transaction.isActive() && !transaction.commit())
            qDebug() << "Fail to clear Detect." << db.errorMessage();
    }
    for (qint64 user : std::as_const(owners))
        emit storeEvents()->detectionsChanged(user);
}
