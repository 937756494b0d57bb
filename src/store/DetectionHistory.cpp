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
        QObject::connect(storeEvents(), &StoreEvents::detectionsChanged, storeEvents(), [history](qint64 userID) {
            if (userID == history->m_userID)
                history->refreshUploadState();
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

void DetectionHistory::refreshUploadState()
{
    if (items.isEmpty())
        return;
    const QHash<qint64, QString> states = KXDBManager::getUnacknowledgedUploads(m_userID);
    for (const DetectResultModelPtr &item : std::as_const(items))
        item->setUploadState(states.contains(item->ID), states.value(item->ID));
}
