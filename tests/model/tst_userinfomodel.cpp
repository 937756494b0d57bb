#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/ObjectStore.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMutex>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

QMutex g_logMutex;
QStringList g_log;

void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    QMutexLocker lock(&g_logMutex);
    g_log << message;
}

// The sign-in of Parts that fill a user: clear the table, fill, save.
void signIn(const QString &telephone, const QString &token, qint64 id)
{
    UserInfoModel *user = UserInfoModel::sharedInstance();
    UserInfoModel::clearTable();
    user->telephone = telephone;
    user->token = token;
    user->ID = id;
    user->saveOrUpdate();
    user->memberID = id * 10;
    user->realname = QStringLiteral("用户") + QString::number(id);
    user->gender = 2;
    user->birthday = QStringLiteral("1990-01-01");
    user->saveOrUpdate();
}

void signOut()
{
    UserInfoModel::reset();
    UserInfoModel::clearTable();
}

// A new run of the application in the same home.
void restart()
{
    UserInfoModel::resetSharedInstanceForTesting();
}

} // namespace

class TestUserInfoModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { UserInfoModel::resetSharedInstanceForTesting(); }
    void cleanup() { UserInfoModel::resetSharedInstanceForTesting(); }

    void firstRunGivesAnEmptyUser()
    {
        TestHome home;
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QVERIFY(user);
        QVERIFY(user->token.isNull());
        QCOMPARE(user->ID, qint64(0));
        QCOMPARE(user->memberID, qint64(0));
        QCOMPARE(user->gender, qint64(0));
        QCOMPARE(user->pk, qint64(0));
        QCOMPARE(UserInfoModel::sharedInstance(), user);
    }

    void createdOnceFromSeveralThreads()
    {
        TestHome home;
        signIn(QStringLiteral("13812345678"), QStringLiteral("tok"), 7);
        restart();
        std::vector<UserInfoModel *> seen(8, nullptr);
        std::atomic<bool> go {false};
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                while (!go.load()) { }
                seen[i] = UserInfoModel::sharedInstance();
            });
        go = true;
        for (std::thread &t : threads)
            t.join();
        for (UserInfoModel *user : seen)
            QCOMPARE(user, seen.front());
        QCOMPARE(seen.front()->token, QStringLiteral("tok"));
    }

    void storedFieldsAreEveryField()
    {
        UserInfoModel user;
        QStringList names;
        for (const ObjectStore::Field &field : user.fields())
            names << field.name;
        QCOMPARE(names,
                 (QStringList {
                     "major_disease_id", "hpc",       "birthday", "ih",         "city_id",     "fh",       "telephone",
                     "province_id",      "surgery",   "count",    "id_card",    "family_name", "pmh",      "registday",
                     "family_password",  "age_month", "email",    "dah",        "sysid",       "last_day", "ID",
                     "memberID",         "gender",    "realname", "avatar_url", "token"}));
    }

    void everyFieldSurvivesARestart()
    {
        TestHome home;
        UserInfoModel *user = UserInfoModel::sharedInstance();
        int n = 0;
        for (const ObjectStore::Field &field : user->fields()) {
            ++n;
            if (field.type == ObjectStore::Field::Integer)
                *field.integer = 1000 + n;
            else
                *field.text = field.name + QStringLiteral("-值");
        }
        QVERIFY(user->saveOrUpdate());
        QCOMPARE(user->pk, qint64(1));
        restart();
        UserInfoModel *loaded = UserInfoModel::sharedInstance();
        QVERIFY(loaded != nullptr);
        QCOMPARE(loaded->pk, qint64(1));
        n = 0;
        for (const ObjectStore::Field &field : loaded->fields()) {
            ++n;
            if (field.type == ObjectStore::Field::Integer)
                QCOMPARE(*field.integer, qint64(1000 + n));
            else
                QCOMPARE(*field.text, field.name + QStringLiteral("-值"));
        }
    }

    void resetEmptiesEveryFieldButKeepsKeyAndStore()
    {
        TestHome home;
        signIn(QStringLiteral("13812345678"), QStringLiteral("tok"), 7);
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->province_id = 11;
        user->city_id = 1101;
        user->avatar_url = QStringLiteral("");
        QVERIFY(user->saveOrUpdate());

        UserInfoModel::reset();
        QCOMPARE(UserInfoModel::sharedInstance(), user);
        QCOMPARE(user->pk, qint64(1));
        QCOMPARE(user->memberID, qint64(0));
        for (const ObjectStore::Field &field : user->fields()) {
            if (field.type == ObjectStore::Field::Integer)
                QVERIFY2(*field.integer == 0, qPrintable(field.name));
            else
                QVERIFY2(field.text->isNull(), qPrintable(field.name));
        }
        // The store is not touched by reset.
        const std::unique_ptr<UserInfoModel> stored = UserInfoModel::findByPK(1);
        QVERIFY(stored);
        QCOMPARE(stored->token, QStringLiteral("tok"));
    }

    void resetBeforeFirstUseDoesNothing()
    {
        TestHome home;
        UserInfoModel::reset();
        QVERIFY(!QFileInfo::exists(ObjectStore::databasePath()));

        // With a stored user, a reset before the first use leaves it signed in.
        signIn(QStringLiteral("13812345678"), QStringLiteral("tok"), 7);
        restart();
        UserInfoModel::reset();
        QCOMPARE(UserInfoModel::sharedInstance()->token, QStringLiteral("tok"));
    }

    void signInOutInThenRestartLoadsTheSecondUser()
    {
        TestHome home;
        signIn(QStringLiteral("13800000001"), QStringLiteral("first-token"), 1);
        signOut();
        QVERIFY(UserInfoModel::sharedInstance()->token.isNull());
        QVERIFY(!UserInfoModel::findByPK(1));

        signIn(QStringLiteral("second@example.cn"), QStringLiteral("second-token"), 2);
        QCOMPARE(UserInfoModel::sharedInstance()->pk, qint64(1));
        restart();

        UserInfoModel *user = UserInfoModel::sharedInstance();
        QCOMPARE(user->pk, qint64(1));
        QCOMPARE(user->token, QStringLiteral("second-token"));
        QCOMPARE(user->telephone, QStringLiteral("second@example.cn"));
        QCOMPARE(user->ID, qint64(2));
        QCOMPARE(user->memberID, qint64(20));
        QCOMPARE(user->gender, qint64(2));
    }

    void signOutThenRestartIsSignedOut()
    {
        TestHome home;
        signIn(QStringLiteral("13800000001"), QStringLiteral("first-token"), 1);
        signOut();
        restart();
        QVERIFY(UserInfoModel::sharedInstance()->token.isNull());
        QCOMPARE(UserInfoModel::sharedInstance()->pk, qint64(0));
    }

    void saveAfterClearTableWritesRowOneAgain()
    {
        // The home page clears the table when the profile request fails; the user in
        // memory stays signed in and a later save puts the row back.
        TestHome home;
        signIn(QStringLiteral("13800000001"), QStringLiteral("tok"), 1);
        UserInfoModel::clearTable();
        QCOMPARE(UserInfoModel::sharedInstance()->token, QStringLiteral("tok"));
        restart();
        QVERIFY(UserInfoModel::sharedInstance()->token.isNull());
        UserInfoModel::sharedInstance()->token = QStringLiteral("tok2");
        QVERIFY(UserInfoModel::sharedInstance()->saveOrUpdate());
        QCOMPARE(UserInfoModel::sharedInstance()->pk, qint64(1));
        QCOMPARE(UserInfoModel::findByPK(1)->token, QStringLiteral("tok2"));
    }

    void absentAndEmptyTextsStayApartAcrossARestart()
    {
        TestHome home;
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("tok");
        user->realname = QStringLiteral("");
        user->email = QString();
        user->saveOrUpdate();
        restart();
        user = UserInfoModel::sharedInstance();
        QVERIFY(!user->realname.isNull());
        QVERIFY(user->realname.isEmpty());
        QVERIFY(user->email.isNull());
    }

    void storeFileIsOwnerOnly()
    {
        TestHome home;
        signIn(QStringLiteral("13800000001"), QStringLiteral("tok"), 1);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(ObjectStore::databasePath()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    void findByPK()
    {
        TestHome home;
        QVERIFY(!UserInfoModel::findByPK(1));
        signIn(QStringLiteral("13800000001"), QStringLiteral("tok"), 1);
        const std::unique_ptr<UserInfoModel> found = UserInfoModel::findByPK(1);
        QVERIFY(found);
        QVERIFY(found.get() != UserInfoModel::sharedInstance());
        QCOMPARE(found->pk, qint64(1));
        QCOMPARE(found->realname, QStringLiteral("用户1"));
        QVERIFY(!UserInfoModel::findByPK(2));
    }

    void unreadableStoreGivesTheEmptyUser()
    {
        TestHome home;
        QFile file(ObjectStore::databasePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, '\x7f'));
        file.close();
        UserInfoModel *user = UserInfoModel::sharedInstance();
        QVERIFY(user->token.isNull());
        user->token = QStringLiteral("tok");
        QVERIFY(!user->saveOrUpdate());
        // No row was written: the key is not that of row 1.
        QCOMPARE(user->pk, qint64(0));
        // Still the in-memory user for the rest of the run.
        QCOMPARE(UserInfoModel::sharedInstance()->token, QStringLiteral("tok"));
    }

    void tokenNeverReachesTheLog()
    {
        TestHome home;
        const QString secret = QStringLiteral("SECRET-7f3a9c-token");
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectMessages);
        signIn(QStringLiteral("13800000001"), secret, 1);
        restart();
        UserInfoModel::sharedInstance();
        // Failures write debug lines: make the store unusable and try again.
        QFile::remove(ObjectStore::databasePath());
        QFile file(ObjectStore::databasePath());
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(2048, 'x'));
        file.close();
        UserInfoModel::sharedInstance()->saveOrUpdate();
        UserInfoModel::findByPK(1);
        UserInfoModel::clearTable();
        qInstallMessageHandler(previous);
        QVERIFY(!g_log.isEmpty()); // the failures did write lines
        for (const QString &line : std::as_const(g_log))
            QVERIFY2(!line.contains(secret), qPrintable(line));
    }

    void fromJsonFollowsTheKeyRules()
    {
        ServerConfig::setDetectServer(QStringLiteral("http://detect.example:9001"));
        const QJsonObject json {
            {"id", 42},
            {"ID", 99},
            {"memberID", "17"},
            {"gender", " 2 "},
            {"telephone", 13812345678LL},
            {"realname", "张三"},
            {"birthday", "1990-01-01"},
            {"avatar_url", "2016/07/face.png"},
            {"token", "t"},
            {"email", QJsonValue::Null},
            {"age_month", 12.0},
        };
        const UserInfoModel user = UserInfoModel::fromJson(json);
        QCOMPARE(user.ID, qint64(42));
        QCOMPARE(user.memberID, qint64(17));
        QCOMPARE(user.gender, qint64(2));
        QCOMPARE(user.telephone, QStringLiteral("13812345678"));
        QCOMPARE(user.realname, QStringLiteral("张三"));
        QCOMPARE(user.birthday, QStringLiteral("1990-01-01"));
        QCOMPARE(user.avatar_url, QStringLiteral("http://detect.example:9001/p/FacePic/2016/07/face.png"));
        QCOMPARE(user.token, QStringLiteral("t"));
        QVERIFY(user.email.isNull());
        QCOMPARE(user.age_month, qint64(12));
        QVERIFY(user.registday.isNull());
        QCOMPARE(user.city_id, qint64(0));
        QCOMPARE(user.pk, qint64(0));

        // No avatar in the reply: the address stays absent.
        QVERIFY(UserInfoModel::fromJson(QJsonObject {{"id", 1}}).avatar_url.isNull());
        QCOMPARE(UserInfoModel::jsonKey("ID"), QStringLiteral("id"));
        QCOMPARE(UserInfoModel::jsonKey("memberID"), QStringLiteral("memberID"));
        ServerConfig::setDetectServer(QString());
    }
};

QTEST_GUILESS_MAIN(TestUserInfoModel)
#include "tst_userinfomodel.moc"
