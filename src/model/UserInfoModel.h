#pragma once

#include "platform/ObjectStore.h"

#include <QJsonObject>
#include <QString>

#include <memory>

// The signed-in user: one process-wide instance, kept between runs as row 1 of its
// table in the object store. The user counts as signed in exactly while `token` is
// present (not null). The token is a secret: it is never written to a log.
class UserInfoModel : public ObjectStore::Model
{
public:
    UserInfoModel() = default;
    UserInfoModel(const UserInfoModel &) = default;
    UserInfoModel &operator=(const UserInfoModel &) = default;

    QString major_disease_id;
    QString hpc;
    QString birthday; // "yyyy-MM-dd"
    QString ih;
    qint64 city_id = 0;
    QString fh;
    QString telephone; // sign-in name: mobile number or e-mail
    qint64 province_id = 0;
    QString surgery;
    QString count;
    QString id_card;
    QString family_name;
    QString pmh;
    QString registday;
    QString family_password;
    qint64 age_month = 0;
    QString email;
    QString dah;
    QString sysid;
    QString last_day;
    qint64 ID = 0;       // account id, JSON "id"
    qint64 memberID = 0; // person record id, sent as a detection's home_id
    qint64 gender = 0;   // 1 male, 2 female, anything else unset
    QString realname;
    QString avatar_url;
    QString token; // sign-in token; present exactly while signed in

    // The single instance: on first use row 1 of the store, or an empty user when
    // there is none. Created once, also when first asked for from several threads.
    static UserInfoModel *sharedInstance();

    // Empties every field of the single instance (pk kept, store untouched);
    // nothing when the instance was never created.
    static void reset();

    // Drops the single instance so that the next sharedInstance() loads it again
    // (for tests that switch application homes).
    static void resetSharedInstanceForTesting();

    // Writes this user as row 1 of the store (inserted when missing); pk becomes 1.
    // Saving the single instance announces currentUserChanged (also when the write
    // fails: the user in memory changed all the same); reset() announces it too. Both
    // announce accountChanged as well when the signed-in account is another one now.
    bool saveOrUpdate() override;

    // Whether the profile holds what a detection needs: a gender and a birthday. A
    // birthday that is absent or the empty text (the server's "age":"") is none, and
    // so is one after today (kept from the server): it would give a negative age.
    bool hasGenderAndBirthday() const;
    // Whether a birthday ("yyyy-MM-dd") lies after today (AppEnvironment::now(), local
    // time); an unreadable text does not.
    static bool isBirthdayAfterToday(const QString &birthday);
    // Why a name typed for `realname` cannot be kept, or a null text when it can: the
    // rule its form's hint states ("最多10个汉字"), at most 10 characters once the
    // spaces around it are gone, and not blank.
    static constexpr int kMaxRealnameCharacters = 10;
    static QString realnameProblem(const QString &name);

    // The stored row with that key as a new instance, or null.
    static std::unique_ptr<UserInfoModel> findByPK(qint64 pk);

    // Deletes every stored row; users in memory keep their fields.
    static bool clearTable();

    // A new user from a JSON object: every field by its own name, except ID by "id";
    // an avatar_url text becomes an address on the customer/detection server.
    static UserInfoModel fromJson(const QJsonObject &object);

    // The JSON key of a field (the key replacement).
    static QString jsonKey(const QString &field);

    QString tableName() const override;
    QList<ObjectStore::Field> fields() override;

private:
    bool isSharedInstance() const;
};
