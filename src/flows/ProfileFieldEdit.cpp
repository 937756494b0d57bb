#include "flows/ProfileFieldEdit.h"

#include "model/UserInfoModel.h"
#include "net/QWNetworkManager.h"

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
