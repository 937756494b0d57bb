#pragma once

#include <QList>
#include <QString>

class SqliteDatabase;

// The object-to-table store: one table per model class, in one SQLite file of its
// own in the Documents folder (created readable by its owner only). Every table has
// the integer primary key "pk" and one column per field of the model; a model
// describes its fields through fields(). Tables are created (and missing columns
// added) before each use. Absent texts are stored as NULL, empty texts as ''.
// Operations run one at a time, each on a connection of its own; failures give
// false and a debug line (never a field value).
class ObjectStore
{
public:
    // One stored field of a model: its column name and where its value lives.
    struct Field
    {
        enum Type { Integer, Text };

        QString name;
        Type type = Text;
        qint64 *integer = nullptr;
        QString *text = nullptr;

        static Field integerField(const QString &name, qint64 *value);
        static Field textField(const QString &name, QString *value);
    };

    // Base class of every stored model.
    class Model
    {
    public:
        virtual ~Model() = default;

        // Primary key of the model's row; 0 while the model has never been stored.
        qint64 pk = 0;

        // Name of the model's table (usually the class name).
        virtual QString tableName() const = 0;
        // The model's fields, in column order, pointing into this object.
        virtual QList<Field> fields() = 0;

        // ObjectStore::saveOrUpdate(*this).
        virtual bool saveOrUpdate();

    protected:
        Model() = default;
        Model(const Model &) = default;
        Model &operator=(const Model &) = default;
    };

    // The store file: Documents/ObjectStore.db of the current home.
    static QString databasePath();

    // Writes the model as its row. A model with pk > 0 is inserted under that key when
    // the table has no such row (also after clearTable()), otherwise the row is updated
    // with every field. A model with pk <= 0 is inserted under a new key, which is
    // written to model.pk.
    static bool saveOrUpdate(Model &model);

    // Fills model (its pk and every field) from the row with that key. False when
    // there is no such row or the store cannot be read; model is then unchanged.
    static bool findByPK(Model &model, qint64 pk);

    // Deletes every row of the model's table; the model itself is not changed.
    static bool clearTable(Model &model);

private:
    static bool open(SqliteDatabase &db);
    static bool prepareTable(SqliteDatabase &db, Model &model, QList<Field> &fields);
};
