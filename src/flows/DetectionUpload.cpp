#include "flows/DetectionUpload.h"

#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "net/DetectServerEvents.h"
#include "net/KXNetworkManager.h"
#include "store/KXDBManager.h"

#include "platform/JsonMapper.h"
#include "util/QWUtils.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QLockFile>

#include <memory>

namespace {

const QString kUploadPath = QStringLiteral("/detect/receiveDetect");
const QString kRecordPath = QStringLiteral("/index/InsertRecord");

// A lock older than this is taken over whatever its process: well beyond both steps'
// time-outs, so it is never a live upload's (a process that ended frees its lock at
// once).
constexpr int kStaleLockMilliseconds = 10 * 60 * 1000;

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

// Stored detections whose upload has started and not yet ended, with the lock that
// claims each for this process (null where the home takes no lock files).
QHash<Flight, std::shared_ptr<QLockFile>> &inFlight()
{
    static QHash<Flight, std::shared_ptr<QLockFile>> flights;
    return flights;
}

// The lock file of a stored detection, beside the database it is stored in.
QString lockPath(const Flight &flight)
{
    const QString folder = QFileInfo(QWUtils::KXWritableDatabasePath()).absolutePath() + QStringLiteral("/upload-locks");
    QDir().mkpath(folder);
    const QByteArray card = QCryptographicHash::hash(flight.qrString.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QStringLiteral("/detect-%1-%2.lock").arg(flight.ID).arg(QString::fromLatin1(card.left(16)));
}

// Claims the stored detection for this process. Null with *held false when another
// process sends it; null with *held true where no lock file can be written (a
// read-only home): this process's own record of its flights still holds.
std::shared_ptr<QLockFile> claim(const Flight &flight, bool *held)
{
    auto lock = std::make_shared<QLockFile>(lockPath(flight));
    lock->setStaleLockTime(kStaleLockMilliseconds);
    if (lock->tryLock(0)) {
        *held = true;
        return lock;
    }
    *held = lock->error() != QLockFile::LockFailedError;
    if (*held)
        qDebug() << "No upload lock for detection" << flight.ID << "; sent under this process's own record only";
    return {};
}

// Whether a reply's result names the card, when it names one: no name, or this one.
bool namesNoOtherCard(const QJsonObject &result, const QString &qrString)
{
    for (const QString &key : {QStringLiteral("qrcode"), QStringLiteral("code")}) {
        if (result.contains(key) && JsonMapper::textValue(result, key) != qrString)
            return false;
    }
    return true;
}

// The upload's reply names what the server stored: the id it gave (above 0) and, if
// it names a card, this one.
bool storedWhatWasSent(const QJsonValue &result, const QString &qrString)
{
    if (!result.isObject())
        return false;
    const QJsonObject object = result.toObject();
    return JsonMapper::intValue(object, QStringLiteral("id")) > 0 && namesNoOtherCard(object, qrString);
}

QString unconfirmedText()
{
    return QStringLiteral("服务器未确认保存该检测结果");
}

// The reason shown for the server's refusal for good.
QString refusalText(const QString &message)
{
    const QString reason = message.simplified();
    return reason.isEmpty() ? QStringLiteral("服务器拒收") : QStringLiteral("服务器拒收：") + reason;
}

void finish(const Flight &flight, const DetectionUpload::Completion &done, DetectionUpload::Outcome::Step step,
            const QString &failure, bool refused = false)
{
    if (flight.ID > 0) {
        // Marked while the detection is still claimed, so no other process reads it
        // pending in between.
        if (step == DetectionUpload::Outcome::Done)
            KXDBManager::setUploadAcknowledged(flight.ID, flight.qrString);
        else if (refused)
            KXDBManager::setUploadRefused(flight.ID, flight.qrString, failure);
        inFlight().remove(flight);
    }
    if (done)
        done(DetectionUpload::Outcome {step, failure, refused});
}

// A failed step: refused for good when the server says the data is not taken.
void failStep(const Flight &flight, const DetectionUpload::Completion &done, DetectionUpload::Outcome::Step step,
              const QWNetworkManager::RequestFailure &failure)
{
    if (step == DetectionUpload::Outcome::Upload)
        qDebug() << "Upload scanned result fail.";
    if (failure.code == DetectionUpload::kInvalidDataCode)
        finish(flight, done, step, refusalText(failure.text), true);
    else
        finish(flight, done, step, failure.text);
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

bool DetectionUpload::uploadResult(const DetectResultModel &detection, const QString &token, Completion done)
{
    const Flight flight {detection.ID, detection.qrString};
    if (flight.ID > 0 && inFlight().contains(flight)) {
        if (done)
            done(Outcome {Outcome::InFlight, QString()});
        return false;
    }
    const ScannedResult scanned = scannedResultFrom(detection);
    if (scanned.detailValues.size() < 12) {
        qDebug() << "Upload scanned result fail.";
        finish(Flight(), done, Outcome::Upload, QStringLiteral("fewer than twelve item values"));
        return false;
    }
    std::shared_ptr<QLockFile> lock;
    if (flight.ID > 0) {
        bool held = false;
        lock = claim(flight, &held);
        if (!held) {
            if (done)
                done(Outcome {Outcome::InFlight, QString()});
            return false;
        }
        // Read before the claim: another copy of the application may have sent it since.
        if (!KXDBManager::isUploadPending(flight.ID, flight.qrString)) {
            if (done)
                done(Outcome {Outcome::NotPending, QString()});
            return false;
        }
        inFlight().insert(flight, lock);
    }
    // Values the database lost would go as zeros: the server would keep wrong values
    // for the card.
    if (detection.valuesMissing) {
        qDebug() << "Upload scanned result fail." << "(item values missing)";
        finish(flight, done, Outcome::Upload, DetectResultModel::damagedValuesText(), true);
        return false;
    }
    QWNetworkManager::uploadScannedResult(
        token, scanned,
        [flight, token, done](const QJsonValue &result) {
            if (!storedWhatWasSent(result, flight.qrString)) {
                qDebug() << "Upload scanned result fail." << "(the reply names nothing stored for this card)";
                finish(flight, done, Outcome::Upload, unconfirmedText());
                return;
            }
            KXNetworkManager::insertRecord(
                flight.qrString, token,
                [flight, done](const QJsonValue &record) {
                    if (record.isObject() && !namesNoOtherCard(record.toObject(), flight.qrString))
                        finish(flight, done, Outcome::InsertRecord, unconfirmedText());
                    else
                        finish(flight, done, Outcome::Done, QString());
                },
                [flight, done](const QWNetworkManager::RequestFailure &failure) {
                    failStep(flight, done, Outcome::InsertRecord, failure);
                });
        },
        [flight, done](const QWNetworkManager::RequestFailure &failure) {
            failStep(flight, done, Outcome::Upload, failure);
        });
    return true;
}

int DetectionUpload::sendPendingUploads()
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    if (user->token.isNull() || user->ID <= 0)
        return 0;
    int sent = 0;
    for (const DetectResultModelPtr &detection : KXDBManager::getPendingUploads(kPendingBatch, user->ID)) {
        if (!isUploading(*detection) && uploadResult(*detection, user->token))
            ++sent;
    }
    return sent;
}

QString DetectionUpload::lockFilePath(const DetectResultModel &detection)
{
    return lockPath(Flight {detection.ID, detection.qrString});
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
