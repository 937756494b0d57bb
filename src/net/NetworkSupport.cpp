#include "net/NetworkSupport.h"

namespace NetworkSupport {

HttpClient *newJsonClient()
{
    auto *client = new HttpClient;
    client->setReplySerializer(HttpClient::ReplySerializer::Json);
    client->setAcceptableContentTypes({QStringLiteral("application/json"), QStringLiteral("text/html"),
                                       QStringLiteral("text/json"), QStringLiteral("text/javascript"),
                                       QStringLiteral("text/plain")});
    return client;
}

void reportFailure(const Failure &failure, const QString &text)
{
    if (failure)
        failure(text);
}

HttpClient::FailureHandler transportFailure(const Failure &failure)
{
    return [failure](const HttpError &error) { reportFailure(failure, error.description); };
}

QString unexpectedReplyText()
{
    return HttpClient::describe(HttpError::BadData);
}

std::function<void(const QJsonValue &)> withObject(const Failure &failure,
                                                   std::function<void(const QJsonObject &)> read)
{
    return [failure, read](const QJsonValue &payload) {
        if (!payload.isObject()) {
            reportFailure(failure, unexpectedReplyText());
            return;
        }
        if (read)
            read(payload.toObject());
    };
}

} // namespace NetworkSupport
