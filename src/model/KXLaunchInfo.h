#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Launch-advert reply of the account/content server.
class KXLaunchInfo
{
public:
    bool open = false;
    QString url;
    qint32 time = 0;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXLaunchInfo fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
