#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Reply envelope of the account/content server.
class KXServerResponse
{
public:
    QString return_code;                            // "Success" exactly when the request succeeded
    QString return_msg;                             // the server's message
    QJsonValue return_info {QJsonValue::Undefined}; // the payload; undefined when the reply had none

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXServerResponse fromJson(const QJsonValue &json);

    // True exactly when return_code is "Success" (case-sensitive).
    bool isSuccess() const { return return_code == QLatin1String("Success"); }
};
