#pragma once

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

// One connection to an SQLite database file. Opening can fail: the object then stays
// closed (isOpen() false) and errorMessage() says why. The connection closes when the
// object goes; statements prepared on it must go first.
class SqliteDatabase
{
public:
    enum OpenFlag {
        ReadOnly = 0x1,
        ReadWrite = 0x2,
        Create = 0x4,
    };

    SqliteDatabase() = default;
    // Opens at once; check isOpen().
    SqliteDatabase(const QString &path, int flags);
    ~SqliteDatabase();

    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;

    // Opens path with the given flags (ReadWrite | Create by default). A missing file
    // is not created unless Create is given. Returns false on failure.
    bool open(const QString &path, int flags = ReadWrite | Create);
    // Opens the path set before (setPath) with the given flags.
    bool open(int flags);
    // Sets the file of a closed connection without opening it.
    void setPath(const QString &path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Runs one or more statements without parameters. Returns false on failure.
    bool exec(const QString &sql);

    // Prepares one statement; an invalid statement (isValid() false) on failure.
    SqliteStatement prepare(const QString &sql);

    // A statement kept prepared on this connection until it closes, for statements
    // that run again and again on it. Handed out reset, bindings cleared; reset it when
    // done so that it keeps no read open. Null when it cannot be prepared.
    SqliteStatement *cachedStatement(const QString &sql);

    bool begin();
    bool commit();
    bool rollback();

    qint64 lastInsertRowId() const;
    // Rows changed by the last INSERT/UPDATE/DELETE.
    int changes() const;
    void setBusyTimeout(int milliseconds);

    // Message of the last failure, or of the last call on the connection.
    QString errorMessage() const;
    int errorCode() const;

    sqlite3 *handle() const { return m_db; }

private:
    void dropCachedStatements();

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_openError;
    QHash<QString, SqliteStatement *> m_cache;
};

// A prepared statement. Parameter indexes start at 1, column indexes at 0.
class SqliteStatement
{
public:
    enum StepResult { Row, Done, Error };

    SqliteStatement() = default;
    ~SqliteStatement();

    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;

    bool isValid() const { return m_stmt != nullptr; }

    bool bind(int index, qint64 value);
    bool bind(int index, int value) { return bind(index, qint64(value)); }
    // A null QString is bound as SQL NULL; an empty one as ''.
    bool bind(int index, const QString &value);
    bool bindNull(int index);

    StepResult step();
    // Runs the statement to its end (for statements without rows). True when done.
    bool exec();
    // Back to the start, bindings kept; clearBindings() resets them to NULL.
    bool reset();
    bool clearBindings();

    int columnCount() const;
    // Index of the column with that name, or -1.
    int columnIndex(const QString &name) const;
    bool isNull(int column) const;
    qint64 columnInt64(int column) const;
    int columnInt(int column) const;
    double columnDouble(int column) const;
    // SQL NULL gives a null QString.
    QString columnText(int column) const;

    QString errorMessage() const;

private:
    friend class SqliteDatabase;
    explicit SqliteStatement(sqlite3_stmt *stmt)
        : m_stmt(stmt)
    { }

    sqlite3_stmt *m_stmt = nullptr;
};

// Begins a transaction and rolls it back when it goes out of scope without commit().
class SqliteTransaction
{
public:
    explicit SqliteTransaction(SqliteDatabase &db);
    ~SqliteTransaction();

    SqliteTransaction(const SqliteTransaction &) = delete;
    SqliteTransaction &operator=(const SqliteTransaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();

private:
    SqliteDatabase &m_db;
    bool m_active = false;
};
