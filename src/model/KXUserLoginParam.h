#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Sign-in, registration and password-reset request of the account/content server. Carries a
// password: never log it.
class KXUserLoginParam
{
public:
    QString phone; // a mobile number or an e-mail address
    QString password;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXUserLoginParam fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
