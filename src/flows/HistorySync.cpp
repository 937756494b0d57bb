#include "flows/HistorySync.h"

#include "model/UserInfoModel.h"
#include "net/QWNetworkManager.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"

#include <QDebug>
#include <algorithm>
#include <memory>

namespace {

void restoreAndFinish(const HistorySync::Completion &done, const HistorySync::Outcome &outcome)
{
    DetectionHistory::sharedInstance()->restore();
    if (done)
        done(outcome);
}

} // namespace

ScannedResult::RecordFilter HistorySync::newRecordsFilter(qint64 userID, const QSet<QString> &held)
{
    // The cards taken so far by this walk: a reply naming one twice takes it once.
    auto seen = std::make_shared<QSet<QString>>(held);
    return [userID, seen](const ScannedResult &record) {
        if (record.user_id != 0 && record.user_id != userID) {
            qDebug() << "History record of another account, skipped.";
            return false;
        }
        if (record.qrcode.isNull())
            return true; // the store decides
        if (seen->contains(record.qrcode))
            return false;
        seen->insert(record.qrcode);
        return true;
    };
}

QList<ScannedResult> HistorySync::recordsToStore(const QList<ScannedResult> &reply, qint64 userID,
                                                 const QSet<QString> &held)
{
    const ScannedResult::RecordFilter take = newRecordsFilter(userID, held);
    QList<ScannedResult> taken;
    for (const ScannedResult &record : reply) {
        if (taken.size() == kMaxRecordsPerReply)
            break;
        if (take(record))
            taken.append(record);
    }
    std::reverse(taken.begin(), taken.end());
    return taken;
}

void HistorySync::fetchHistoryItemsFromServer(Completion done)
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    if (user->token.isNull()) {
        if (done)
            done(Outcome {false, false, QStringLiteral("not signed in"), 0});
        return;
    }
    // The account the list is asked for; its records are stored under it, whoever is
    // signed in when the reply comes.
    const qint64 userID = user->ID;
    // The cards this phone holds or the user deleted here take no place under the
    // bound: each synchronisation takes up to the bound of records new to the phone.
    const QSet<QString> held = KXDBManager::heldOrDeletedQRCodes(userID);
    QWNetworkManager::fetchLatestResultsWithToken(
        user->token, QString::number(userID),
        [done, userID, held](const std::optional<QList<ScannedResult>> &reply) {
            Outcome outcome;
            outcome.answered = true;
            outcome.hadList = reply.has_value();
            if (reply) {
                const QList<ScannedResult> records = recordsToStore(*reply, userID, held);
                outcome.taken = int(records.size());
                if (!records.isEmpty())
                    KXDBManager::addDetectItemValuesWithItems(records);
            }
            restoreAndFinish(done, outcome);
        },
        [done](const QString &failure) {
            qDebug() << "Fetch history items fail.";
            Outcome outcome;
            outcome.failure = failure;
            restoreAndFinish(done, outcome);
        },
        kMaxRecordsPerReply, newRecordsFilter(userID, held));
}
