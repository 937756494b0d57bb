#include "flows/DetectionUpload.h"

#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "net/DetectServerEvents.h"
#include "net/KXNetworkManager.h"
#include "store/KXDBManager.h"

#include <QDebug>
#include <QSet>

namespace {

const QString kUploadPath = QStringLiteral("/detect/receiveDetect");
const QString kRecordPath = QStringLiteral("/index/InsertRecord");

// A stored detection in flight: its id with its card, so that an id given to another
// detection meanwhile (another database file) is not taken for it.
struct Flight
{
    qint64 ID = 0;
    QString qrString;
    bool operator==(const Flight &) const = default;
};
size_t qHash(const Flight &f, size_t seed = 0)
{
    return qHashMulti(seed, f.ID, f.qrString);
}

// Stored detections whose upload has started and not yet ended.
QSet<Flight> &inFlight()
{
    static QSet<Flight> flights;
    return flights;
}

void finish(const Flight &flight, const DetectionUpload::Completion &done, DetectionUpload::Outcome::Step step,
            const QString &failure)
{
    if (flight.ID > 0) {
        inFlight().remove(flight);
        if (step == DetectionUpload::Outcome::Done)
            KXDBManager::setUploadAcknowledged(flight.ID, flight.qrString);
    }
    if (done)
        done(DetectionUpload::Outcome {step, failure});
}

} // namespace

ScannedResult DetectionUpload::scannedResultFrom(const DetectResultModel &detection)
{
    ScannedResult result;
    result.user_id = detection.user_id.toLongLong();
    result.score = detection.score;
    result.qualified = detection.qualified.toInt();
    result.product_id = detection.product_id.toInt();
    result.detect_age_month = detection.detect_age_month.toInt();
    result.detect_date = detection.dateString;
    result.qrcode = detection.qrString;
    result.detail = detection.detail;
    result.home_id = detection.home_id;
    const qsizetype count = qMin<qsizetype>(12, detection.detailResults.size());
    result.detailValues.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const ResultValue &item = detection.detailResults.at(i);
        DetailValue value;
        value.standard_id = item.standard_id;
        value.value_r = item.value_r;
        value.value_g = item.value_g;
        value.value_b = item.value_b;
        value.spot = item.spot;
        result.detailValues.append(value);
    }
    return result;
}

void DetectionUpload::uploadResult(const DetectResultModel &detection, const QString &token, Completion done)
{
    const Flight flight {detection.ID, detection.qrString};
    if (flight.ID > 0 && inFlight().contains(flight)) {
        if (done)
            done(Outcome {Outcome::InFlight, QString()});
        return;
    }
    const ScannedResult scanned = scannedResultFrom(detection);
    if (scanned.detailValues.size() < 12) {
        qDebug() << "Upload scanned result fail.";
        finish(Flight(), done, Outcome::Upload, QStringLiteral("fewer than twelve item values"));
        return;
    }
    if (flight.ID > 0)
        inFlight().insert(flight);
    QWNetworkManager::uploadScannedResultWithToken(
        token, scanned,
        [flight, token, done](const QJsonValue &) {
            KXNetworkManager::insertRecordWithIDString(
                flight.qrString, token, [flight, done] { finish(flight, done, Outcome::Done, QString()); },
                [flight, done](const QString &failure) { finish(flight, done, Outcome::InsertRecord, failure); });
        },
        [flight, done](const QString &failure) {
            qDebug() << "Upload scanned result fail.";
            finish(flight, done, Outcome::Upload, failure);
        });
}

int DetectionUpload::sendPendingUploads()
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    if (user->token.isNull() || user->ID <= 0)
        return 0;
    int sent = 0;
    for (const DetectResultModelPtr &detection : KXDBManager::getPendingUploads(kPendingBatch, user->ID)) {
        if (isUploading(*detection))
            continue;
        uploadResult(*detection, user->token);
        ++sent;
    }
    return sent;
}

bool DetectionUpload::isUploading(const DetectResultModel &detection)
{
    return inFlight().contains(Flight {detection.ID, detection.qrString});
}

void DetectionUpload::watchPendingUploads()
{
    static bool watching = false;
    if (watching) {
        sendPendingUploads();
        return;
    }
    watching = true;
    // Queued: the resend reads the store after whatever the sign-in or the reply's
    // own callback stores.
    QObject::connect(
        storeEvents(), &StoreEvents::accountChanged, storeEvents(), [] { sendPendingUploads(); }, Qt::QueuedConnection);
    // The upload's own replies do not count: a detection whose record is refused
    // would otherwise be sent again at each of its own uploads.
    QObject::connect(
        detectServerEvents(), &DetectServerEvents::requestSucceeded, detectServerEvents(),
        [](const QString &path) {
            if (path != kUploadPath && path != kRecordPath)
                sendPendingUploads();
        },
        Qt::QueuedConnection);
    sendPendingUploads();
}
