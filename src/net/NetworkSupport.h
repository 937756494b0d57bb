#pragma once

#include "platform/HttpClient.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

// What the operations of both server clients share when they build a request and
// hand its outcome over.
namespace NetworkSupport {

using Failure = std::function<void(const QString &message)>;

// A new client object for one request with a JSON reply, accepting the content
// types of both servers' JSON replies.
HttpClient *newJsonClient();

// Calls the failure callback, when there is one, with the text.
void reportFailure(const Failure &failure, const QString &text);

// A transport failure handed to the failure callback as its description.
HttpClient::FailureHandler transportFailure(const Failure &failure);

// The text handed over when a payload is not the JSON object an operation reads.
QString unexpectedReplyText();

// Hands the payload to read when it is a JSON object; anything else ends in the
// failure callback with unexpectedReplyText().
std::function<void(const QJsonValue &)> withObject(const Failure &failure,
                                                   std::function<void(const QJsonObject &)> read);

} // namespace NetworkSupport
