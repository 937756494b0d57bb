#include "platform/AppEnvironment.h"
#include "platform/ObjectStore.h"
#include "support/TestHome.h"

#include <QFile>
#include <QTest>

#include <limits>

#include <sqlite3.h>
#include <sys/stat.h>

namespace {

class NoteModel : public ObjectStore::Model
{
public:
    QString title;
    QString body;
    qint64 count = 0;

    QString tableName() const override { return QStringLiteral("NoteModel"); }
    QList<ObjectStore::Field> fields() override
    {
        return {ObjectStore::Field::textField("title", &title), ObjectStore::Field::textField("body", &body),
                ObjectStore::Field::integerField("count", &count)};
    }
};

// The same table as an older model saw it: fewer fields.
class OldNoteModel : public ObjectStore::Model
{
public:
    QString title;
    QString tableName() const override { return QStringLiteral("NoteModel"); }
    QList<ObjectStore::Field> fields() override { return {ObjectStore::Field::textField("title", &title)}; }
};

class TagModel : public ObjectStore::Model
{
public:
    QString tag;
    QString tableName() const override { return QStringLiteral("TagModel"); }
    QList<ObjectStore::Field> fields() override { return {ObjectStore::Field::textField("tag", &tag)}; }
};

class BadModel : public ObjectStore::Model
{
public:
    QString value;
    QString name = QStringLiteral("x\" TEXT); DROP TABLE NoteModel; --");
    QString tableName() const override { return QStringLiteral("BadModel"); }
    QList<ObjectStore::Field> fields() override { return {ObjectStore::Field::textField(name, &value)}; }
};

// Reads one value straight from the file: "NULL", or the text.
QString rawColumn(const QString &table, const QString &column, qint64 pk)
{
    sqlite3 *db = nullptr;
    QString result = QStringLiteral("<missing>");
    if (sqlite3_open_v2(QFile::encodeName(ObjectStore::databasePath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE pk = ?").arg(column, table).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(stmt, 1, pk);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                result = sqlite3_column_type(stmt, 0) == SQLITE_NULL
                             ? QStringLiteral("NULL")
                             : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
            }
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

} // namespace

class TestObjectStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newModelsGetNewKeys()
    {
        TestHome home;
        NoteModel first;
        first.title = QStringLiteral("first");
        QVERIFY(first.saveOrUpdate());
        QCOMPARE(first.pk, qint64(1));
        NoteModel second;
        QVERIFY(ObjectStore::saveOrUpdate(second));
        QCOMPARE(second.pk, qint64(2));

        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, 1));
        QCOMPARE(read.pk, qint64(1));
        QCOMPARE(read.title, QStringLiteral("first"));
    }

    void valuesComeBackExactly_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<qint64>("count");
        QTest::newRow("absent and empty") << QString() << QStringLiteral("") << qint64(0);
        QTest::newRow("empty and absent") << QStringLiteral("") << QString() << qint64(-1);
        QTest::newRow("quotes and SQL") << QStringLiteral("a'b\"c); DROP TABLE NoteModel; --") << QStringLiteral("?, ?")
                                        << std::numeric_limits<qint64>::max();
        QTest::newRow("Chinese and control characters")
            << QStringLiteral("张三\n\t李四") << QStringLiteral("😀") << std::numeric_limits<qint64>::min();
        QTest::newRow("number-like text") << QStringLiteral("0012") << QStringLiteral("1e3") << qint64(12);
    }

    void valuesComeBackExactly()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(qint64, count);
        TestHome home;
        NoteModel note;
        note.title = title;
        note.body = body;
        note.count = count;
        QVERIFY(note.saveOrUpdate());

        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, note.pk));
        QCOMPARE(read.title, title);
        QCOMPARE(read.title.isNull(), title.isNull());
        QCOMPARE(read.body, body);
        QCOMPARE(read.body.isNull(), body.isNull());
        QCOMPARE(read.count, count);
        // In the file: NULL for absent, '' for empty.
        QCOMPARE(rawColumn("NoteModel", "title", note.pk), title.isNull() ? QStringLiteral("NULL") : title);
    }

    void updateWritesEveryField()
    {
        TestHome home;
        NoteModel note;
        note.title = QStringLiteral("t");
        note.body = QStringLiteral("b");
        note.count = 5;
        QVERIFY(note.saveOrUpdate());
        note.title = QString(); // back to absent
        note.body = QStringLiteral("");
        note.count = 0;
        QVERIFY(note.saveOrUpdate());
        QCOMPARE(note.pk, qint64(1));

        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, 1));
        QVERIFY(read.title.isNull());
        QVERIFY(!read.body.isNull());
        QVERIFY(read.body.isEmpty());
        QCOMPARE(read.count, qint64(0));
        NoteModel none;
        QVERIFY(!ObjectStore::findByPK(none, 2)); // updated, not inserted again
    }

    void keyedSaveInsertsAfterClearTable()
    {
        TestHome home;
        NoteModel note;
        note.pk = 1;
        note.title = QStringLiteral("one");
        QVERIFY(note.saveOrUpdate());
        QVERIFY(ObjectStore::clearTable(note));
        // The model in memory keeps its fields and key.
        QCOMPARE(note.pk, qint64(1));
        QCOMPARE(note.title, QStringLiteral("one"));
        NoteModel gone;
        QVERIFY(!ObjectStore::findByPK(gone, 1));

        note.title = QStringLiteral("again");
        QVERIFY(note.saveOrUpdate());
        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, 1));
        QCOMPARE(read.title, QStringLiteral("again"));

        // A key that was never used is inserted under that key.
        NoteModel seven;
        seven.pk = 7;
        QVERIFY(seven.saveOrUpdate());
        QVERIFY(ObjectStore::findByPK(read, 7));
        QCOMPARE(read.pk, qint64(7));
    }

    void missingRowLeavesTheModelAlone()
    {
        TestHome home;
        NoteModel note;
        note.pk = 3;
        note.title = QStringLiteral("keep");
        QVERIFY(!ObjectStore::findByPK(note, 1));
        QCOMPARE(note.pk, qint64(3));
        QCOMPARE(note.title, QStringLiteral("keep"));
    }

    void oneTablePerModelInOneFileOfItsOwn()
    {
        TestHome home;
        NoteModel note;
        note.title = QStringLiteral("note");
        TagModel tag;
        tag.tag = QStringLiteral("tag");
        QVERIFY(note.saveOrUpdate());
        QVERIFY(tag.saveOrUpdate());
        QCOMPARE(tag.pk, qint64(1));
        QVERIFY(ObjectStore::clearTable(tag));
        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, 1)); // clearing one table leaves the other
        QVERIFY(ObjectStore::databasePath().startsWith(home.documents() + "/"));
        QVERIFY(!ObjectStore::databasePath().endsWith("/Kelvura_core.db"));
    }

    void storeFileIsReadableByItsOwnerOnly()
    {
        TestHome home;
        NoteModel note;
        QVERIFY(note.saveOrUpdate());
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(ObjectStore::databasePath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void tableGainsColumnsOfNewerFields()
    {
        TestHome home;
        OldNoteModel old;
        old.title = QStringLiteral("from before");
        QVERIFY(old.saveOrUpdate());

        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, 1));
        QCOMPARE(read.title, QStringLiteral("from before"));
        QVERIFY(read.body.isNull());
        read.body = QStringLiteral("now");
        QVERIFY(read.saveOrUpdate());
        NoteModel again;
        QVERIFY(ObjectStore::findByPK(again, 1));
        QCOMPARE(again.body, QStringLiteral("now"));
    }

    void unusableNamesAreRefused()
    {
        TestHome home;
        NoteModel note;
        QVERIFY(note.saveOrUpdate());
        BadModel bad;
        QVERIFY(!bad.saveOrUpdate());
        QVERIFY(!ObjectStore::findByPK(bad, 1));
        QVERIFY(!ObjectStore::clearTable(bad));
        NoteModel read;
        QVERIFY(ObjectStore::findByPK(read, 1));
    }

    void corruptFileFailsWithoutCrashing()
    {
        TestHome home;
        QFile file(ObjectStore::databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();

        NoteModel note;
        note.title = QStringLiteral("t");
        QVERIFY(!note.saveOrUpdate());
        QCOMPARE(note.pk, qint64(0));
        QVERIFY(!ObjectStore::findByPK(note, 1));
        QCOMPARE(note.title, QStringLiteral("t"));
        QVERIFY(!ObjectStore::clearTable(note));
    }
};

QTEST_GUILESS_MAIN(TestObjectStore)
#include "tst_objectstore.moc"
