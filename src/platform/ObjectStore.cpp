#include "platform/ObjectStore.h"

#include "platform/AppEnvironment.h"
#include "platform/SqliteDatabase.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The store's serial queue: one operation at a time.
QMutex g_queue;

bool isPlainName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

// Names are checked by isPlainName(), so quoting cannot be broken out of.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString columnType(ObjectStore::Field::Type type)
{
    return type == ObjectStore::Field::Integer ? QStringLiteral("INTEGER") : QStringLiteral("TEXT");
}

bool bindField(SqliteStatement &statement, int index, const ObjectStore::Field &field)
{
    if (field.type == ObjectStore::Field::Integer)
        return statement.bind(index, *field.integer);
    return statement.bind(index, *field.text);
}

} // namespace

ObjectStore::Field ObjectStore::Field::integerField(const QString &name, qint64 *value)
{
    Field field;
    field.name = name;
    field.type = Integer;
    field.integer = value;
    return field;
}

ObjectStore::Field ObjectStore::Field::textField(const QString &name, QString *value)
{
    Field field;
    field.name = name;
    field.type = Text;
    field.text = value;
    return field;
}

bool ObjectStore::Model::saveOrUpdate()
{
    return ObjectStore::saveOrUpdate(*this);
}

QString ObjectStore::databasePath()
{
    return AppEnvironment::documentsPath() + QStringLiteral("/ObjectStore.db");
}

bool ObjectStore::open(SqliteDatabase &db)
{
    const QString path = databasePath();
    if (!QFile::exists(path)) {
        // Created with owner-only permissions before SQLite sees it; its journals
        // take the same permissions from it.
        const QByteArray native = QFile::encodeName(path);
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            qDebug() << "ObjectStore: cannot create the store file" << path;
            return false;
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (!db.open(path, SqliteDatabase::ReadWrite)) {
        qDebug() << "ObjectStore: cannot open the store:" << db.errorMessage();
        return false;
    }
    db.setBusyTimeout(2000);
    return true;
}

bool ObjectStore::prepareTable(SqliteDatabase &db, Model &model, QList<Field> &fields)
{
    const QString table = model.tableName();
    fields = model.fields();
    if (!isPlainName(table)) {
        qDebug() << "ObjectStore: unusable table name" << table;
        return false;
    }
    QSet<QString> seen {QStringLiteral("pk")};
    QStringList columns {QStringLiteral("\"pk\" INTEGER PRIMARY KEY")};
    for (const Field &field : fields) {
        const bool bound = field.type == Field::Integer ? field.integer != nullptr : field.text != nullptr;
        if (!isPlainName(field.name) || seen.contains(field.name.toLower()) || !bound) {
            qDebug() << "ObjectStore: unusable field" << field.name << "in" << table;
            return false;
        }
        seen.insert(field.name.toLower());
        columns << quoted(field.name) + QLatin1Char(' ') + columnType(field.type);
    }
    if (!db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                     .arg(quoted(table), columns.join(QStringLiteral(", "))))) {
        qDebug() << "ObjectStore: cannot create table" << table << ":" << db.errorMessage();
        return false;
    }

    // A table written by an older model may lack newer fields: add their columns.
    QSet<QString> existing;
    SqliteStatement info = db.prepare(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)));
    if (!info.isValid()) {
        qDebug() << "ObjectStore: cannot read table" << table << ":" << db.errorMessage();
        return false;
    }
    SqliteStatement::StepResult step;
    while ((step = info.step()) == SqliteStatement::Row)
        existing.insert(info.columnText(1).toLower());
    if (step == SqliteStatement::Error) {
        qDebug() << "ObjectStore: cannot read table" << table << ":" << info.errorMessage();
        return false;
    }
    for (const Field &field : fields) {
        if (existing.contains(field.name.toLower()))
            continue;
        if (!db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                         .arg(quoted(table), quoted(field.name), columnType(field.type)))) {
            qDebug() << "ObjectStore: cannot add column" << field.name << "to" << table << ":" << db.errorMessage();
            return false;
        }
    }
    return true;
}

bool ObjectStore::saveOrUpdate(Model &model)
{
    QMutexLocker lock(&g_queue);
    SqliteDatabase db;
    QList<Field> fields;
    if (!open(db) || !prepareTable(db, model, fields))
        return false;

    const QString table = quoted(model.tableName());
    QStringList names;
    QStringList marks;
    QStringList updates;
    for (const Field &field : fields) {
        names << quoted(field.name);
        marks << QStringLiteral("?");
        updates << quoted(field.name) + QStringLiteral(" = excluded.") + quoted(field.name);
    }

    QString sql;
    int first = 1;
    if (model.pk > 0) {
        names.prepend(QStringLiteral("\"pk\""));
        marks.prepend(QStringLiteral("?"));
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT(\"pk\") DO ")
                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        sql += updates.isEmpty() ? QStringLiteral("NOTHING")
                                 : QStringLiteral("UPDATE SET ") + updates.join(QStringLiteral(", "));
        first = 2;
    } else if (fields.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
    } else {
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    SqliteStatement statement = db.prepare(sql);
    if (!statement.isValid()) {
        qDebug() << "ObjectStore: cannot prepare the save of" << model.tableName() << ":" << db.errorMessage();
        return false;
    }
    bool bound = true;
    if (model.pk > 0)
        bound = statement.bind(1, model.pk);
    for (int i = 0; bound && i < fields.size(); ++i)
        bound = bindField(statement, first + i, fields.at(i));
    if (!bound || !statement.exec()) {
        qDebug() << "ObjectStore: cannot save into" << model.tableName() << ":" << statement.errorMessage();
        return false;
    }
    if (model.pk <= 0)
        model.pk = db.lastInsertRowId();
    return true;
}

bool ObjectStore::findByPK(Model &model, qint64 pk)
{
    QMutexLocker lock(&g_queue);
    SqliteDatabase db;
    QList<Field> fields;
    if (!open(db) || !prepareTable(db, model, fields))
        return false;

    QStringList names {QStringLiteral("\"pk\"")};
    for (const Field &field : fields)
        names << quoted(field.name);
    SqliteStatement statement = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE \"pk\" = ?")
                                               .arg(names.join(QStringLiteral(", ")), quoted(model.tableName())));
    if (!statement.isValid() || !statement.bind(1, pk)) {
        qDebug() << "ObjectStore: cannot prepare the look-up in" << model.tableName() << ":" << db.errorMessage();
        return false;
    }
    const SqliteStatement::StepResult step = statement.step();
    if (step == SqliteStatement::Error) {
        qDebug() << "ObjectStore: cannot read from" << model.tableName() << ":" << statement.errorMessage();
        return false;
    }
    if (step != SqliteStatement::Row)
        return false;

    model.pk = statement.columnInt64(0);
    for (int i = 0; i < fields.size(); ++i) {
        const Field &field = fields.at(i);
        if (field.type == Field::Integer)
            *field.integer = statement.columnInt64(i + 1);
        else
            *field.text = statement.columnText(i + 1);
    }
    return true;
}

bool ObjectStore::clearTable(Model &model)
{
    QMutexLocker lock(&g_queue);
    SqliteDatabase db;
    QList<Field> fields;
    if (!open(db) || !prepareTable(db, model, fields))
        return false;
    if (!db.exec(QStringLiteral("DELETE FROM %1").arg(quoted(model.tableName())))) {
        qDebug() << "ObjectStore: cannot clear" << model.tableName() << ":" << db.errorMessage();
        return false;
    }
    return true;
}
