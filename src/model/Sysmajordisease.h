#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// A major disease entry of the customer/detection server.
class Sysmajordisease
{
public:
    qint64 diseaseID = 0; // JSON "id"
    QString major;
    QString disease;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static Sysmajordisease fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
