#include "model/UserInfoModel.h"

#include "model/StoreEvents.h"
#include "platform/AppEnvironment.h"
#include "platform/JsonMapper.h"
#include "util/ServerConfig.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex g_instanceMutex;
std::unique_ptr<UserInfoModel> g_instance;

constexpr qint64 kUserRow = 1;

// Which account is signed in: none (signed out), or the account id. The fields
// saved for one account do not change it.
struct Account
{
    bool signedIn = false;
    qint64 ID = 0;
    bool operator==(const Account &) const = default;
};

Account accountOf(const UserInfoModel &user)
{
    return user.token.isNull() ? Account() : Account {true, user.ID};
}

// The account the listeners last learned of: the one the single instance was loaded
// with, then the one of each announced change. Guarded by g_instanceMutex.
Account g_announcedAccount;

// Announces the change of the current user, and of the account when it is another
// one than the listeners last learned of.
void announce(const Account &now)
{
    bool accountChanged = false;
    {
        QMutexLocker lock(&g_instanceMutex);
        accountChanged = now != g_announcedAccount;
        g_announcedAccount = now;
    }
    emit storeEvents()->currentUserChanged();
    if (accountChanged)
        emit storeEvents()->accountChanged();
}

} // namespace

UserInfoModel *UserInfoModel::sharedInstance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        auto user = std::make_unique<UserInfoModel>();
        ObjectStore::findByPK(*user, kUserRow); // an empty user when there is no row
        g_announcedAccount = accountOf(*user);
        g_instance = std::move(user);
    }
    return g_instance.get();
}

void UserInfoModel::reset()
{
    {
        QMutexLocker lock(&g_instanceMutex);
        if (!g_instance)
            return;
        const qint64 key = g_instance->pk;
        *g_instance = UserInfoModel();
        g_instance->pk = key;
    }
    announce(Account());
}

void UserInfoModel::resetSharedInstanceForTesting()
{
    QMutexLocker lock(&g_instanceMutex);
    g_instance.reset();
    g_announcedAccount = Account();
}

bool UserInfoModel::saveOrUpdate()
{
    // Always row 1: inserted when missing (the key becomes 1), otherwise updated. A
    // save that fails wrote no row, so the key stays what it was.
    const qint64 before = pk;
    pk = kUserRow;
    const bool saved = ObjectStore::saveOrUpdate(*this);
    if (!saved)
        pk = before;
    // Saving the current user is how its changes are made final, and a user whose
    // save failed is still the user in memory: either way the listeners learn of it.
    if (isSharedInstance())
        announce(accountOf(*this));
    return saved;
}

bool UserInfoModel::hasGenderAndBirthday() const
{
    return gender != 0 && !birthday.isEmpty() && !isBirthdayAfterToday(birthday);
}

bool UserInfoModel::isBirthdayAfterToday(const QString &birthday)
{
    const QDate day = QDate::fromString(birthday.left(10), QStringLiteral("yyyy-MM-dd"));
    return day.isValid() && day > AppEnvironment::now().toLocalTime().date();
}

QString UserInfoModel::realnameProblem(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("姓名不能为空");
    // Characters, not UTF-16 units: a rare character outside the basic plane is one.
    if (trimmed.size() > 2 * kMaxRealnameCharacters || trimmed.toUcs4().size() > kMaxRealnameCharacters)
        return QStringLiteral("姓名最多10个字");
    return QString();
}

bool UserInfoModel::isSharedInstance() const
{
    QMutexLocker lock(&g_instanceMutex);
    return g_instance.get() == this;
}

std::unique_ptr<UserInfoModel> UserInfoModel::findByPK(qint64 pk)
{
    auto user = std::make_unique<UserInfoModel>();
    if (!ObjectStore::findByPK(*user, pk))
        return nullptr;
    return user;
}

bool UserInfoModel::clearTable()
{
    UserInfoModel prototype;
    return ObjectStore::clearTable(prototype);
}

QString UserInfoModel::jsonKey(const QString &field)
{
    if (field == QLatin1String("ID"))
        return QStringLiteral("id");
    return field;
}

UserInfoModel UserInfoModel::fromJson(const QJsonObject &object)
{
    UserInfoModel user;
    const QList<ObjectStore::Field> all = user.fields();
    for (const ObjectStore::Field &field : all) {
        const QString key = jsonKey(field.name);
        if (field.type == ObjectStore::Field::Integer) {
            *field.integer = JsonMapper::intValue(object, key);
        } else {
            *field.text = JsonMapper::textValue(object, key);
        }
    }
    if (!user.avatar_url.isNull())
        user.avatar_url = ServerConfig::detectServer() + QStringLiteral("/p/FacePic/") + user.avatar_url;
    return user;
}

QString UserInfoModel::tableName() const
{
    return QStringLiteral("UserInfoModel");
}

QList<ObjectStore::Field> UserInfoModel::fields()
{
    using F = ObjectStore::Field;
    return {
        F::textField(QStringLiteral("major_disease_id"), &major_disease_id),
        F::textField(QStringLiteral("hpc"), &hpc),
        F::textField(QStringLiteral("birthday"), &birthday),
        F::textField(QStringLiteral("ih"), &ih),
        F::integerField(QStringLiteral("city_id"), &city_id),
        F::textField(QStringLiteral("fh"), &fh),
        F::textField(QStringLiteral("telephone"), &telephone),
        F::integerField(QStringLiteral("province_id"), &province_id),
        F::textField(QStringLiteral("surgery"), &surgery),
        F::textField(QStringLiteral("count"), &count),
        F::textField(QStringLiteral("id_card"), &id_card),
        F::textField(QStringLiteral("family_name"), &family_name),
        F::textField(QStringLiteral("pmh"), &pmh),
        F::textField(QStringLiteral("registday"), &registday),
        F::textField(QStringLiteral("family_password"), &family_password),
        F::integerField(QStringLiteral("age_month"), &age_month),
        F::textField(QStringLiteral("email"), &email),
        F::textField(QStringLiteral("dah"), &dah),
        F::textField(QStringLiteral("sysid"), &sysid),
        F::textField(QStringLiteral("last_day"), &last_day),
        F::integerField(QStringLiteral("ID"), &ID),
        F::integerField(QStringLiteral("memberID"), &memberID),
        F::integerField(QStringLiteral("gender"), &gender),
        F::textField(QStringLiteral("realname"), &realname),
        F::textField(QStringLiteral("avatar_url"), &avatar_url),
        F::textField(QStringLiteral("token"), &token),
    };
}
