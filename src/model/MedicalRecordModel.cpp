#include "model/MedicalRecordModel.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QList<RecordModel> elements(const QJsonValue &value)
{
    QList<RecordModel> list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            list.append(RecordModel::fromJson(element));
    }
    return list;
}
} // namespace

MedicalRecordModel MedicalRecordModel::fromJson(const QJsonValue &json)
{
    MedicalRecordModel model;
    const QJsonObject object = json.toObject();
    model.recordList = elements(object.value(QStringLiteral("recordList")));
    return model;
}
