/*
 * Sends profile edits and changes the current user only after the server accepts. Each path
 * captures the token at send time and compares it in the success callback, so a reply for a
 * signed-out or replaced user touches nothing. A failure leaves accepted false and hands over the
 * message.
 */
#include "flows/ProfileFieldEdit.h"

#include "model/KXSetUserInfoModel.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "net/QWNetworkManager.h"

#include <optional>

void ProfileFieldEdit::run(const QString &key, const QVariant &value, Apply apply, Completion completion)
{
    const QString token = UserInfoModel::sharedInstance()->token;
    auto finish = [completion](const Result &result) {
        if (completion)
            completion(result);
    };
    QWNetworkManager::updateUserInfoWithToken(
        token, key, value,
        [token, apply, finish](const QJsonValue &) {
            UserInfoModel *user = UserInfoModel::sharedInstance();
            Result result;
            result.accepted = true;
            // Accepted but for another user: apply is skipped and nothing is saved.
            if (user->token != token) {
                result.userChanged = true;
            } else if (apply) {
                apply(*user);
                user->saveOrUpdate();
            }
            finish(result);
        },
        [finish](const QString &message) {
            Result result;
            result.failureText = message;
            finish(result);
        });
}

namespace {

void sendRecord(const std::optional<QString> &birthday, ProfileFieldEdit::Completion completion)
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    const QString token = user->token;
    KXSetUserInfoModel param;
    param.token = token;
    param.name = user->realname;
    param.sex = user->gender;
    // sendBirthday passes its value; sendPersonRecord passes none, so the stored birthday is
    // resent and nothing is written back on success.
    param.birthday = birthday.value_or(user->birthday);
    auto finish = [completion](const ProfileFieldEdit::Result &result) {
        if (completion)
            completion(result);
    };
    auto success = [token, birthday, finish] {
        UserInfoModel *current = UserInfoModel::sharedInstance();
        ProfileFieldEdit::Result result;
        result.accepted = true;
        if (current->token != token) {
            result.userChanged = true;
        } else if (birthday) {
            current->birthday = *birthday;
            current->saveOrUpdate();
        }
        finish(result);
    };
    auto failure = [finish](const QString &message) {
        ProfileFieldEdit::Result result;
        result.failureText = message;
        finish(result);
    };
    // The record fields are read from the user now, at send time. A nonzero memberID edits that
    // record; 0 asks for a new one.
    if (user->memberID != 0)
        KXNetworkManager::setUserInfoWithParam(param, user->memberID, success, failure);
    else
        KXNetworkManager::insertUserWithParam(param, success, failure);
}

} // namespace

void ProfileFieldEdit::sendBirthday(const QString &birthday, Completion completion)
{
    sendRecord(birthday, std::move(completion));
}

void ProfileFieldEdit::sendPersonRecord(Completion completion)
{
    sendRecord(std::nullopt, std::move(completion));
}
