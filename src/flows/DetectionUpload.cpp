#include "flows/DetectionUpload.h"

#include "net/KXNetworkManager.h"

#include <QDebug>

namespace {

void finish(const DetectionUpload::Completion &done, DetectionUpload::Outcome::Step step, const QString &failure)
{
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
    const ScannedResult scanned = scannedResultFrom(detection);
    if (scanned.detailValues.size() < 12) {
        qDebug() << "Upload scanned result fail.";
        finish(done, Outcome::Upload, QStringLiteral("fewer than twelve item values"));
        return;
    }
    const QString qrString = detection.qrString;
    QWNetworkManager::uploadScannedResultWithToken(
        token, scanned,
        [qrString, token, done](const QJsonValue &) {
            KXNetworkManager::insertRecordWithIDString(
                qrString, token, [done] { finish(done, Outcome::Done, QString()); },
                [done](const QString &failure) { finish(done, Outcome::InsertRecord, failure); });
        },
        [done](const QString &failure) {
            qDebug() << "Upload scanned result fail.";
            finish(done, Outcome::Upload, failure);
        });
}
