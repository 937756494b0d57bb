#include "model/MedicalRecordModel.h"

#include "model/ModelList.h"

#include <QJsonObject>

MedicalRecordModel MedicalRecordModel::fromJson(const QJsonValue &json)
{
    MedicalRecordModel model;
    const QJsonObject object = json.toObject();
    model.recordList = modelsFromArray<RecordModel>(object.value(QStringLiteral("recordList")));
    return model;
}
