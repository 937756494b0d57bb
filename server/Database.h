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

    qint64 lastInsertId() const;
    int changes() const;

    // Keeps the write-ahead log under `bytes`: a commit that leaves more in it copies
    // the log back into the file and empties it before it returns, waiting for readers
    // and for a checkpoint under way on another connection.
    void limitLog(qint64 bytes);

private:
    static int logWritten(void *self, sqlite3 *db, const char *name, int frames);

    sqlite3 *m_db = nullptr;
    qint64 m_logLimit = 0;
    qint64 m_frameBytes = 0; // a page and its frame header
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

    // Steps once: true while a row is available.
    bool next();
    // Runs a statement that returns no rows; true on success.
    bool run();

    qint64 integer(int column) const;
    QString text(int column) const; // null QString for SQL NULL
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
};
