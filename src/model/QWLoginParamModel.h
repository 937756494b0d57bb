#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Sign-in and password-reset request of the customer/detection server. Carries a password:
// never log it.
class QWLoginParamModel
{
public:
    QString name;
    QString pass;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static QWLoginParamModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
