#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

// Thin RAII layer over the SQLite C API for the stand-in's state file.
// Every statement that carries outside values is prepared and its values bound.
// The connection is used by the event loop's thread only (opened without SQLite's
// own locking).
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    bool open(const QString &path);
    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    QString lastError() const;

    // Runs statements without values (schema, pragmas).
    bool exec(const char *sql);

    // How long a statement waits for a lock another connection holds (2 s at first).
    void setBusyTimeout(int ms);
    // The statements that waited for a lock so far (each counted once).
    qint64 lockWaits() const { return m_lockWaits; }
    // True when the write lock is free now: taken and given back at once, without
    // waiting (outside a transaction only).
    bool tryWriteLock();
    // Takes the write lock now, without waiting, and keeps it for the next write: the
    // next outermost WriteTransaction goes on in it, and so does a statement that writes
    // outside one (committed as soon as it ran, as it would be on its own). False when
    // the lock is taken (or a transaction is open).
    bool holdWriteLock();
    // Gives back a lock held that no write took.
    void releaseWriteLock();

    // While one lives, the connection waits for no lock: a statement that would have
    // to wait fails at once. The busy time-out is back when it ends.
    class NoWaiting
    {
    public:
        explicit NoWaiting(Database &db);
        ~NoWaiting();
        NoWaiting(const NoWaiting &) = delete;
        NoWaiting &operator=(const NoWaiting &) = delete;

    private:
        Database &m_db;
    };

    qint64 lastInsertId() const;
    int changes() const;

    // True while a transaction is open on the connection.
    bool inTransaction() const;
    // Ends whatever transaction is open: every statement of the connection is reset
    // (SQLite keeps a transaction open while one of them still runs), then rolled back.
    // The connection is outside every transaction afterwards.
    void abandonTransaction();

    // Keeps the write-ahead log under `bytes`: a commit that leaves more in it copies
    // the log back into the file and empties it before it returns, waiting for readers
    // and for a checkpoint under way on another connection.
    void limitLog(qint64 bytes);

private:
    friend class WriteTransaction;
    friend class Statement;
    static int logWritten(void *self, sqlite3 *db, const char *name, int frames);
    static int busy(void *self, int count);

    sqlite3 *m_db = nullptr;
    qint64 m_logLimit = 0;
    qint64 m_frameBytes = 0; // a page and its frame header
    int m_writeDepth = 0;    // WriteTransactions open, the outermost first
    int m_busyTimeoutMs = 0;
    int m_noWaiting = 0; // NoWaiting alive
    bool m_lockHeld = false; // holdWriteLock() and no write took it yet
    int m_checkpointing = 0; // within logWritten()
    qint64 m_lockWaits = 0;
};

// One write, all of it or nothing: the outermost is a transaction that takes the write
// lock at once (BEGIN IMMEDIATE, waiting as long as the busy time-out), one inside
// another a savepoint of it. Declared before the statements it covers, so that they
// are finalized before it ends. Whatever was not committed is rolled back when it
// ends; a failed commit rolls back too, and after the outermost one the connection is
// outside every transaction whatever happened.
//
//     WriteTransaction write(db);
//     if (!write.isOpen() || !Statement(db, "...", {...}).run())
//         return false;
//     return write.commit();
class WriteTransaction
{
public:
    explicit WriteTransaction(Database &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // False when the transaction could not begin (the write lock not had in time).
    bool isOpen() const { return m_open; }
    // True once the work is committed (inside another: once it is part of that one's).
    bool commit();

private:
    void rollback();

    Database &m_db;
    bool m_open = false;
    int m_depth = 0; // 1 for the outermost
    QByteArray m_savepoint;
};

// One prepared statement. Values are bound by position (1-based, in the order given).
class Statement
{
public:
    Statement(Database &db, const char *sql, std::initializer_list<QVariant> values = {});
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isValid() const { return m_stmt != nullptr; }
    void bind(int index, const QVariant &value);
    // Back to the start, with new values, to run the statement again.
    void rebind(std::initializer_list<QVariant> values);

    // Steps once: true while a row is available. A failed step resets the statement.
    bool next();
    // Runs a statement that returns no rows and resets it; true on success.
    bool run();

    qint64 integer(int column) const;
    QString text(int column) const; // null QString for SQL NULL
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    // A statement that writes, run in the lock held for the next write: it ends it.
    bool finish(bool ran);

    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
    bool m_commits = false;
};
