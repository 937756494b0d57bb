#include "platform/SqliteDatabase.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QDebug>
#include <utility>

SqliteDatabase::SqliteDatabase(const QString &path, int flags)
{
    open(path, flags);
}

SqliteDatabase::~SqliteDatabase()
{
    close();
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_path(std::move(other.m_path))
    , m_openError(std::move(other.m_openError))
    , m_cache(std::exchange(other.m_cache, {}))
{ }

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_openError = std::move(other.m_openError);
        m_cache = std::exchange(other.m_cache, {});
    }
    return *this;
}

bool SqliteDatabase::open(const QString &path, int flags)
{
    close();
    m_path = path;
    m_openError.clear();
    if (path.isEmpty()) {
        m_openError = QStringLiteral("no database path");
        return false;
    }
    int sqliteFlags = 0;
    if (flags & ReadWrite)
        sqliteFlags = SQLITE_OPEN_READWRITE;
    else
        sqliteFlags = SQLITE_OPEN_READONLY;
    if ((flags & Create) && (flags & ReadWrite))
        sqliteFlags |= SQLITE_OPEN_CREATE;
    sqlite3 *db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    const int rc = sqlite3_open_v2(utf8.constData(), &db, sqliteFlags, nullptr);
    if (rc != SQLITE_OK) {
        m_openError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (db)
            sqlite3_close(db);
        return false;
    }
    sqlite3_extended_result_codes(db, 1);
    m_db = db;
    return true;
}

bool SqliteDatabase::open(int flags)
{
    const QString path = m_path;
    return open(path, flags);
}

void SqliteDatabase::setPath(const QString &path)
{
    close();
    m_path = path;
}

void SqliteDatabase::close()
{
    dropCachedStatements();
    if (m_db) {
        // Statements still alive would keep the connection; close_v2 defers until they go.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool SqliteDatabase::exec(const QString &sql)
{
    if (!m_db)
        return false;
    char *error = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_exec(m_db, utf8.constData(), nullptr, nullptr, &error);
    if (error)
        sqlite3_free(error);
    return rc == SQLITE_OK;
}

SqliteStatement SqliteDatabase::prepare(const QString &sql)
{
    if (!m_db)
        return SqliteStatement();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        if (stmt)
            sqlite3_finalize(stmt);
        return SqliteStatement();
    }
    return SqliteStatement(stmt);
}

SqliteStatement *SqliteDatabase::cachedStatement(const QString &sql)
{
    if (!m_db)
        return nullptr;
    if (SqliteStatement *cached = m_cache.value(sql)) {
        cached->reset();
        cached->clearBindings();
        return cached;
    }
    SqliteStatement stmt = prepare(sql);
    if (!stmt.isValid())
        return nullptr;
    auto *kept = new SqliteStatement(std::move(stmt));
    m_cache.insert(sql, kept);
    return kept;
}

void SqliteDatabase::dropCachedStatements()
{
    qDeleteAll(m_cache);
    m_cache.clear();
}

bool SqliteDatabase::begin()
{
    return exec(QStringLiteral("BEGIN"));
}

bool SqliteDatabase::commit()
{
    return exec(QStringLiteral("COMMIT"));
}

bool SqliteDatabase::rollback()
{
    return exec(QStringLiteral("ROLLBACK"));
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db)) : 0;
}

int SqliteDatabase::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

void SqliteDatabase::setBusyTimeout(int milliseconds)
{
    if (m_db)
        sqlite3_busy_timeout(m_db, milliseconds);
}

QString SqliteDatabase::errorMessage() const
{
    if (!m_db)
        return m_openError.isEmpty() ? QStringLiteral("database not open") : m_openError;
    return QString::fromUtf8(sqlite3_errmsg(m_db));
}

int SqliteDatabase::errorCode() const
{
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
}

// ---------------------------------------------------------------------------

SqliteStatement::~SqliteStatement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr))
{ }

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

bool SqliteStatement::bind(int index, qint64 value)
{
    return m_stmt && sqlite3_bind_int64(m_stmt, index, sqlite3_int64(value)) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, const QString &value)
{
    if (!m_stmt)
        return false;
    if (value.isNull())
        return sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
    const QByteArray utf8 = value.toUtf8();
    // An empty QByteArray still points at a valid "" so the value is '' rather than NULL.
    return sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool SqliteStatement::bindNull(int index)
{
    return m_stmt && sqlite3_bind_null(m_stmt, index) == SQLITE_OK;
}

SqliteStatement::StepResult SqliteStatement::step()
{
    if (!m_stmt)
        return Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return Row;
    if (rc == SQLITE_DONE)
        return Done;
    return Error;
}

bool SqliteStatement::exec()
{
    StepResult r;
    do {
        r = step();
    } while (r == Row);
    return r == Done;
}

bool SqliteStatement::reset()
{
    return m_stmt && sqlite3_reset(m_stmt) == SQLITE_OK;
}

bool SqliteStatement::clearBindings()
{
    return m_stmt && sqlite3_clear_bindings(m_stmt) == SQLITE_OK;
}

int SqliteStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

int SqliteStatement::columnIndex(const QString &name) const
{
    if (!m_stmt)
        return -1;
    const QByteArray wanted = name.toUtf8();
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const char *columnName = sqlite3_column_name(m_stmt, i);
        if (columnName && sqlite3_stricmp(columnName, wanted.constData()) == 0)
            return i;
    }
    return -1;
}

bool SqliteStatement::isNull(int column) const
{
    return !m_stmt || column < 0 || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqliteStatement::columnInt64(int column) const
{
    if (!m_stmt || column < 0)
        return 0;
    return qint64(sqlite3_column_int64(m_stmt, column));
}

int SqliteStatement::columnInt(int column) const
{
    if (!m_stmt || column < 0)
        return 0;
    return sqlite3_column_int(m_stmt, column);
}

double SqliteStatement::columnDouble(int column) const
{
    if (!m_stmt || column < 0)
        return 0.0;
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const
{
    if (!m_stmt || column < 0 || sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QString();
    const unsigned char *text = sqlite3_column_text(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    if (!text || bytes == 0)
        return QString(QLatin1String("")); // empty, not absent
    return QString::fromUtf8(reinterpret_cast<const char *>(text), bytes);
}

QString SqliteStatement::errorMessage() const
{
    if (!m_stmt)
        return QStringLiteral("statement not prepared");
    return QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_stmt)));
}

// ---------------------------------------------------------------------------

SqliteTransaction::SqliteTransaction(SqliteDatabase &db)
    : m_db(db)
{
    m_active = m_db.begin();
}

SqliteTransaction::~SqliteTransaction()
{
    if (m_active)
        m_db.rollback();
}

bool SqliteTransaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commit()) {
        m_db.rollback();
        m_active = false;
        return false;
    }
    m_active = false;
    return true;
}
