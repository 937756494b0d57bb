#include "flows/NewSignIn.h"

#include "model/UserInfoModel.h"

void NewSignIn::store(const QString &phone, const QString &token, const QString &avatarURL, qint64 ID)
{
    UserInfoModel::clearTable();
    UserInfoModel *user = UserInfoModel::sharedInstance();
    user->telephone = phone;
    user->token = token;
    user->avatar_url = avatarURL;
    // The person record id belongs to the account it was fetched for: another
    // account starts without one until its own profile names it.
    if (user->ID != 0 && user->ID != ID)
        user->memberID = 0;
    user->ID = ID;
    user->saveOrUpdate();
}
