#include "flows/SignOut.h"

#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "net/SessionEvents.h"
#include "platform/NotificationCenter.h"

void SignOut::signOutLocally()
{
    UserInfoModel::reset();
    UserInfoModel::clearTable();
    NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
}

void SignOut::followEndedSessions(QObject *context, std::function<void()> whenEnded)
{
    QObject::connect(sessionEvents(), &SessionEvents::sessionEnded, context,
                     [whenEnded = std::move(whenEnded)](const QString &token) {
                         const QString current = UserInfoModel::sharedInstance()->token;
                         if (current.isEmpty() || token != current)
                             return;
                         if (whenEnded)
                             whenEnded();
                         else
                             signOutLocally();
                     });
}
