#include "store/DetectionHistory.h"

#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "store/KXDBManager.h"

DetectionHistory *DetectionHistory::sharedInstance()
{
    static DetectionHistory *instance = [] {
        auto *history = new DetectionHistory;
        history->restore();
        // Connected directly: the list is the new user's before any queued listener
        // reads it.
        QObject::connect(storeEvents(), &StoreEvents::currentUserChanged, storeEvents(), [history] {
            if (UserInfoModel::sharedInstance()->ID != history->m_userID)
                history->restore();
        });
        return history;
    }();
    return instance;
}

void DetectionHistory::restore()
{
    m_userID = UserInfoModel::sharedInstance()->ID;
    const quint64 failuresBefore = KXDBManager::storageFailures();
    items = KXDBManager::getLatestDetectResults(10, m_userID);
    m_readable = KXDBManager::storageFailures() == failuresBefore;
}
