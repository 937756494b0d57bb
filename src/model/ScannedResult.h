#pragma once

#include "model/DetailValue.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// A detection in the customer/detection server's form: what an upload sends and
// what the history reply brings back. Field names are the server's keys.
class ScannedResult
{
public:
    qint64 user_id = 0;
    qint64 home_id = 0;
    qint64 score = 0;
    qint64 qualified = 0;
    qint64 product_id = 0;
    qint64 detect_age_month = 0;
    QString detect_date;
    QString qrcode;
    QString detail;
    QList<DetailValue> detailValues;

    // The records of a history reply's result object, in reply order. No value
    // (std::nullopt) when the result has no "detectValueList"; an empty list when it
    // is empty. With maxRecords of 0 or more, only the first maxRecords records are
    // read: the others are neither parsed nor returned. With a filter, a record it
    // declines (shown its "detect" fields, before its twelve values are read) is passed
    // over and does not count towards maxRecords.
    using RecordFilter = std::function<bool(const ScannedResult &record)>;
    static std::optional<QList<ScannedResult>> getResultsFromObject(const QJsonValue &result,
                                                                    qsizetype maxRecords = -1,
                                                                    const RecordFilter &take = {});

    // One history record: the fields from its "detect" object, the twelve values
    // from "value_1" to "value_12" (objects or JSON texts of objects).
    static ScannedResult fromRecord(const QJsonObject &record);

    // The upload parameters: the six integers always, each text only when present,
    // and "value_1", "value_2", ... with the compact JSON text of each value.
    QVariantMap convertToServerUploadParamDict() const;

private:
    // The fields of the record's "detect" object alone.
    static ScannedResult fromDetect(const QJsonObject &record);
    // The twelve values of the record, appended to result.
    static void readValues(const QJsonObject &record, ScannedResult &result);
};
