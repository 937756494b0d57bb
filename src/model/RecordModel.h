#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// One hospital visit of the medical records.
class RecordModel
{
public:
    QString set_day;
    qint64 hospital_id = 0;
    QString department;
    QString realname;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static RecordModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
