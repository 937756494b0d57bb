#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// One news or knowledge article summary (also a row of the local article cache).
class BriefInformationModel
{
public:
    qint64 ID = 0; // JSON "id"
    QString publish_date;
    QString title;
    QString content; // the summary shown in lists
    QString img_url; // picture address

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static BriefInformationModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
