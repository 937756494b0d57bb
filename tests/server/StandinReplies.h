#pragma once

// Reading the stand-in's replies in its own tests, and the sign-in they start from.

#include "support/StandinServer.h"

namespace StandinReplies {

// The account/content server's envelope.
inline QString returnCode(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("return_code")).toString();
}
inline QString returnMessage(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("return_msg")).toString();
}
inline QJsonObject returnInfo(const QJsonObject &reply)
{
    return reply.value(QStringLiteral("return_info")).toObject();
}

// Signs in on the account/content server; the token, or an empty text.
inline QString signIn(const StandinServer &server, const QString &postKey,
                      const QString &phone = StandinServer::demoPhone(),
                      const QString &password = StandinServer::demoPassword())
{
    return returnInfo(StandinServer::postForm(server.accountBase() + QStringLiteral("/index/UserLogin"),
                                              {{QStringLiteral("phone"), phone},
                                               {QStringLiteral("password"), password},
                                               {QStringLiteral("PostKey"), postKey}})
                          .json())
        .value(QStringLiteral("token"))
        .toString();
}

} // namespace StandinReplies
