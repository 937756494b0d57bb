#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// One banner of the home pages.
class KXBannerImageModel
{
public:
    QString url; // image address
    qint64 value = 0;
    QString mark;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXBannerImageModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
