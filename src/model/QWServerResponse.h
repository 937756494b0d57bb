#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reply envelope of the customer/detection server.
class QWServerResponse
{
public:
    QString code;                              // compared with each operation's success code
    QString message;                           // the server's message
    QJsonValue result {QJsonValue::Undefined}; // the payload; undefined when the reply had none

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static QWServerResponse fromJson(const QJsonValue &json);
};
