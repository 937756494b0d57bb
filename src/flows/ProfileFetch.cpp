#include "flows/ProfileFetch.h"

#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"

#include <QDebug>

namespace {

void copyText(QString &field, const QString &value, ProfileFetch::AbsentValues rule)
{
    if (!value.isNull() || rule == ProfileFetch::AbsentValues::Clear)
        field = value;
}

void copyNumber(qint64 &field, qint64 value, ProfileFetch::AbsentValues rule)
{
    if (value != 0 || rule == ProfileFetch::AbsentValues::Clear)
        field = value;
}

// The person record of an account does not change once it exists: a reply naming
// another one than the user already has (its id goes out with every detection as
// home_id) is not this account's profile. Without one yet, the reply's is taken.
bool isOwnPerson(const KXGetUserInfoModel &profile, const UserInfoModel &user)
{
    return user.memberID == 0 || profile.memberID == user.memberID;
}

ProfileFetch::Result::Outcome outcomeOf(KXNetworkManager::RequestFailure::Kind kind)
{
    switch (kind) {
    case KXNetworkManager::RequestFailure::SessionEnded:
        return ProfileFetch::Result::SessionEnded;
    case KXNetworkManager::RequestFailure::Refused:
        return ProfileFetch::Result::Refused;
    case KXNetworkManager::RequestFailure::BadReply:
        return ProfileFetch::Result::BadReply;
    case KXNetworkManager::RequestFailure::Transport:
        break;
    }
    return ProfileFetch::Result::NoAnswer;
}

} // namespace

void ProfileFetch::copyProfile(const KXGetUserInfoModel &profile, UserInfoModel &user, AbsentValues absentValues)
{
    copyNumber(user.memberID, profile.memberID, absentValues);
    copyText(user.realname, profile.name, absentValues);
    copyNumber(user.gender, profile.sex, absentValues);
    copyText(user.birthday, profile.birthday, absentValues);
    copyText(user.registday, profile.create_time, absentValues);
}

void ProfileFetch::run(AbsentValues absentValues, Completion completion)
{
    const QString token = UserInfoModel::sharedInstance()->token;
    auto finish = [completion](const Result &result) {
        if (completion)
            completion(result);
    };
    KXNetworkManager::requestUserInfo(
        token,
        [token, absentValues, finish](const std::optional<KXGetUserInfoModel> &profile) {
            UserInfoModel *user = UserInfoModel::sharedInstance();
            Result result;
            result.profile = profile;
            if (user->token != token) {
                result.outcome = Result::UserChanged;
            } else if (!profile) {
                result.outcome = Result::NoProfile;
            } else if (!isOwnPerson(*profile, *user)) {
                qDebug() << "The profile reply names another person record; nothing copied.";
                result.outcome = Result::BadReply;
            } else {
                copyProfile(*profile, *user, absentValues);
                user->saveOrUpdate();
                result.outcome = Result::Stored;
            }
            finish(result);
        },
        [token, finish](const KXNetworkManager::RequestFailure &failure) {
            Result result;
            // A failure for a user that is no longer current must not touch the new one.
            result.outcome =
                UserInfoModel::sharedInstance()->token != token ? Result::UserChanged : outcomeOf(failure.kind);
            result.failureText = failure.text;
            finish(result);
        });
}
