#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Profile reply of the account/content server: the account's person record.
class KXGetUserInfoModel
{
public:
    qint64 memberID = 0; // JSON "id"; the person record's id
    QString name;
    qint64 sex = 0;
    QString birthday; // JSON "age"
    QString create_time;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXGetUserInfoModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
