#pragma once

#include "model/RecordModel.h"

#include <QJsonValue>
#include <QList>

// Medical-record reply of the customer/detection server.
class MedicalRecordModel
{
public:
    QList<RecordModel> recordList; // JSON "recordList"

    // From a JSON object; each list from an array of objects (other elements are
    // skipped). A missing key or anything but an array gives an empty list.
    static MedicalRecordModel fromJson(const QJsonValue &json);
};
