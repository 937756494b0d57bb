#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// Registration request of the customer/detection server. Carries a password: never log it.
class QWRegisterParamModel
{
public:
    QString telephone;
    QString password;
    QString sex;
    QString birthday;
    QString nickname;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static QWRegisterParamModel fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
