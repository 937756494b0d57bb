#include "store/DetectionHistory.h"

#include "model/UserInfoModel.h"
#include "store/KXDBManager.h"

DetectionHistory *DetectionHistory::sharedInstance()
{
    static DetectionHistory *instance = [] {
        auto *history = new DetectionHistory;
        history->restore();
        return history;
    }();
    return instance;
}

void DetectionHistory::restore()
{
    items = KXDBManager::getLatestDetectResults(10, UserInfoModel::sharedInstance()->ID);
}
