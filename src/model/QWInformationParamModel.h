#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Article-list request of the customer/detection server. All four fields are always sent, 0
// included.
class QWInformationParamModel
{
public:
    qint64 classid = 0;  // 101 hot news, 102 medical knowledge, 103 health knowledge
    qint64 classid1 = 0; // knowledge category for 102, else 0
    qint64 ID = 0;       // JSON "id"; anchor article id
    qint64 d = 0;        // 0 refresh from the top, 1 load older ones

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static QWInformationParamModel fromJson(const QJsonValue &json);
    // Every field under its JSON key, numbers included when 0.
    QVariantMap toParams() const;
};
