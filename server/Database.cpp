#include "Database.h"

#include <QDebug>

#include <sqlite3.h>

#include <iterator>

Database::~Database()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool Database::open(const QString &path)
{
    if (m_db)
        return true;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        qWarning().noquote() << "Cannot open state database:" << lastError();
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    setBusyTimeout(2000);
    exec("PRAGMA foreign_keys = ON");
    // History reads touch a few hundred pages each: keep more of them at hand than
    // the default 2 MB.
    exec("PRAGMA cache_size = -8000");
    return true;
}

void Database::setBusyTimeout(int ms)
{
    m_busyTimeoutMs = ms;
    sqlite3_busy_handler(m_db, &Database::busy, this);
}

// What sqlite3_busy_timeout() would do (sleeping a little longer each time, up to the
// time-out), counting the statements that waited.
int Database::busy(void *self, int count)
{
    static constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kDelays = int(std::size(kDelaysMs));
    auto *db = static_cast<Database *>(self);
    if (db->m_noWaiting > 0 && db->m_checkpointing == 0)
        return 0;
    int delay = kDelaysMs[qMin(count, kDelays - 1)];
    int waited = 0;
    for (int i = 0; i < qMin(count, kDelays); ++i)
        waited += kDelaysMs[i];
    if (count >= kDelays)
        waited += (count - kDelays) * kDelaysMs[kDelays - 1];
    if (waited + delay > db->m_busyTimeoutMs) {
        delay = db->m_busyTimeoutMs - waited;
        if (delay <= 0)
            return 0;
    }
    if (count == 0)
        ++db->m_lockWaits;
    sqlite3_sleep(delay);
    return 1;
}

Database::NoWaiting::NoWaiting(Database &db)
    : m_db(db)
{
    ++m_db.m_noWaiting;
}

Database::NoWaiting::~NoWaiting()
{
    --m_db.m_noWaiting;
}

bool Database::tryWriteLock()
{
    if (!m_db || inTransaction())
        return false;
    const NoWaiting now(*this);
    const bool free = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (free)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    abandonTransaction();
    return free;
}

bool Database::holdWriteLock()
{
    if (!m_db || inTransaction())
        return false;
    const NoWaiting now(*this);
    m_lockHeld = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!m_lockHeld)
        abandonTransaction();
    return m_lockHeld;
}

void Database::releaseWriteLock()
{
    if (!m_lockHeld)
        return;
    m_lockHeld = false;
    abandonTransaction();
}

QString Database::lastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("database not open");
}

bool Database::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        qWarning().noquote() << "SQL failed:" << QString::fromUtf8(message ? message : "");
        sqlite3_free(message);
        return false;
    }
    return true;
}

void Database::limitLog(qint64 bytes)
{
    Statement pageSize(*this, "PRAGMA page_size");
    m_frameBytes = (pageSize.next() ? pageSize.integer(0) : 4096) + 24;
    m_logLimit = bytes;
    // Replaces SQLite's own automatic checkpoint (wal_autocheckpoint), which is off.
    sqlite3_wal_hook(m_db, &Database::logWritten, this);
}

int Database::logWritten(void *self, sqlite3 *db, const char *name, int frames)
{
    auto *database = static_cast<Database *>(self);
    if (qint64(frames) * database->m_frameBytes <= database->m_logLimit)
        return SQLITE_OK;
    int logFrames = 0, copied = 0;
    // The copy waits for readers even for a write that waits for no lock.
    ++database->m_checkpointing;
    const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &copied);
    --database->m_checkpointing;
    if (rc != SQLITE_OK)
        qWarning().noquote() << "Emptying the write-ahead log failed:" << QString::fromUtf8(sqlite3_errstr(rc));
    // The commit itself stands whatever the checkpoint gave.
    return SQLITE_OK;
}

qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Database::changes() const
{
    return sqlite3_changes(m_db);
}

bool Database::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

void Database::abandonTransaction()
{
    if (!inTransaction())
        return;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(m_db, nullptr); statement;
         statement = sqlite3_next_stmt(m_db, statement))
        sqlite3_reset(statement);
    if (sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK && inTransaction())
        qWarning().noquote() << "Rolling back failed:" << lastError();
}

WriteTransaction::WriteTransaction(Database &db)
    : m_db(db)
    , m_depth(db.m_writeDepth + 1)
{
    if (m_depth == 1 && m_db.m_lockHeld && m_db.inTransaction()) {
        // The write lock was taken for this write: it goes on in it.
        m_db.m_lockHeld = false;
        m_open = true;
    } else if (m_depth == 1) {
        m_db.m_lockHeld = false;
        // A transaction left open by anything else would swallow this one: it ends here.
        if (m_db.inTransaction()) {
            qWarning() << "A transaction was left open; rolled back";
            m_db.abandonTransaction();
        }
        m_open = m_db.exec("BEGIN IMMEDIATE");
        if (!m_open)
            m_db.abandonTransaction();
    } else {
        m_savepoint = "write_" + QByteArray::number(m_depth);
        m_open = m_db.exec(("SAVEPOINT " + m_savepoint).constData());
    }
    if (m_open)
        m_db.m_writeDepth = m_depth;
}

WriteTransaction::~WriteTransaction()
{
    if (m_open)
        rollback();
}

bool WriteTransaction::commit()
{
    if (!m_open)
        return false;
    const bool committed =
        m_depth == 1 ? m_db.exec("COMMIT") : m_db.exec(("RELEASE " + m_savepoint).constData());
    if (!committed) {
        rollback();
        return false;
    }
    m_open = false;
    m_db.m_writeDepth = m_depth - 1;
    return true;
}

void WriteTransaction::rollback()
{
    m_open = false;
    m_db.m_writeDepth = m_depth - 1;
    if (m_depth == 1) {
        m_db.abandonTransaction();
        return;
    }
    // Back to where the savepoint began, within the outer transaction, which decides.
    if (!m_db.exec(("ROLLBACK TO " + m_savepoint + "; RELEASE " + m_savepoint).constData()))
        m_db.abandonTransaction();
}

Statement::Statement(Database &db, const char *sql, std::initializer_list<QVariant> values)
    : m_db(db)
{
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
        qWarning().noquote() << "SQL prepare failed:" << db.lastError();
        m_stmt = nullptr;
        return;
    }
    m_commits = db.m_lockHeld && db.m_writeDepth == 0 && !sqlite3_stmt_readonly(m_stmt);
    int index = 1;
    for (const QVariant &value : values)
        bind(index++, value);
}

bool Statement::finish(bool ran)
{
    if (!m_commits || !m_db.m_lockHeld)
        return ran;
    m_db.m_lockHeld = false;
    if (ran && m_db.exec("COMMIT"))
        return true;
    m_db.abandonTransaction();
    return false;
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant &value)
{
    if (!m_stmt)
        return;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_bind_null(m_stmt, index);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Bool:
        sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(m_stmt, index, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        if (value.typeId() == QMetaType::QString && value.toString().isNull()) {
            sqlite3_bind_null(m_stmt, index);
            break;
        }
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

void Statement::rebind(std::initializer_list<QVariant> values)
{
    if (!m_stmt)
        return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_failed = false;
    int index = 1;
    for (const QVariant &value : values)
        bind(index++, value);
}

bool Statement::next()
{
    if (!m_stmt || m_failed)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        m_failed = true;
        qWarning().noquote() << "SQL step failed:" << m_db.lastError();
        sqlite3_reset(m_stmt);
    }
    if (m_commits && !finish(rc == SQLITE_DONE))
        m_failed = true;
    return false;
}

bool Statement::run()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(m_stmt);
        return finish(true);
    }
    m_failed = true;
    qWarning().noquote() << "SQL step failed:" << m_db.lastError();
    // A statement still running would keep its transaction open.
    sqlite3_reset(m_stmt);
    finish(false);
    return false;
}

qint64 Statement::integer(int column) const
{
    return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0;
}

QString Statement::text(int column) const
{
    if (!m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
        return QString();
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return QString::fromUtf8(data, size);
}

QByteArray Statement::blob(int column) const
{
    if (!m_stmt)
        return {};
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return !m_stmt || sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}
