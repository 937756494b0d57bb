#include "support/QuietServers.h"

#include "util/ServerConfig.h"

QuietServers::QuietServers()
{
    using Reply = ScriptedHttpPeer::Reply;
    m_peer.setDefaultReplyFor(
        QStringLiteral("/index/IndexV1"),
        Reply::json(R"({"return_code":"Success","return_msg":"","return_info":{"IndexAdvert":[],"LtAdvert":[]}})"));
    // A profile request stays unanswered: no profile is copied and no alert comes.
    m_peer.setDefaultReplyFor(QStringLiteral("/index/FindHomeItem"), Reply::neverAnswer());
    m_peer.setDefaultReplyFor(QStringLiteral("/news/getNews"),
                              Reply::json(R"({"code":"200","message":"","result":{"news.list":[]}})"));
    m_peer.setDefaultReplyFor(QStringLiteral("/detect/getDetect"),
                              Reply::json(R"({"code":"10000","message":"","result":{"detectValueList":[]}})"));
    ServerConfig::setAccountServer(m_peer.baseUrl());
    ServerConfig::setDetectServer(m_peer.baseUrl());
}

QuietServers::~QuietServers()
{
    ServerConfig::setAccountServer(QString());
    ServerConfig::setDetectServer(QString());
}
