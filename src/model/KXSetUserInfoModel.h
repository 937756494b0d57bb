#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Profile request of the account/content server (person record). Carries the sign-in token:
// never log it.
class KXSetUserInfoModel
{
public:
    QString token;
    QString name;
    qint64 sex = 0;   // 1 male, 2 female
    QString birthday; // JSON "age"; "yyyy-MM-dd"

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXSetUserInfoModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
