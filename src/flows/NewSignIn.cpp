#include "flows/NewSignIn.h"

#include "model/UserInfoModel.h"

void NewSignIn::store(const QString &phone, const QString &token, const QString &avatarURL, qint64 ID)
{
    UserInfoModel::clearTable();
    UserInfoModel *user = UserInfoModel::sharedInstance();
    user->telephone = phone;
    user->token = token;
    user->avatar_url = avatarURL;
    user->ID = ID;
    user->saveOrUpdate();
}
