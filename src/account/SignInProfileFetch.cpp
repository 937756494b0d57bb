#include "account/SignInProfileFetch.h"

#include "flows/ProfileFetch.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

void SignInProfileFetch::run(ViewController *screen)
{
    QPointer<ViewController> guard(screen);
    ProfileFetch::run(ProfileFetch::AbsentValues::Keep, [guard](const ProfileFetch::Result &result) {
        switch (result.outcome) {
        case ProfileFetch::Result::Stored:
        case ProfileFetch::Result::NoProfile:
            if (guard)
                guard->dismissViewController(true);
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
            break;
        case ProfileFetch::Result::SessionEnded:
        case ProfileFetch::Result::Refused:
        case ProfileFetch::Result::NoAnswer:
        case ProfileFetch::Result::BadReply:
            UserInfoModel::clearTable();
            break;
        case ProfileFetch::Result::UserChanged:
            // Another sign-in or a sign-out came first; this answer is not ours to act on.
            break;
        }
    });
}
