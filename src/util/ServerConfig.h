#pragma once

#include <QString>
#include <QStringList>

// Addresses and keys of the operator's servers. They are compiled in (see
// cmake/KelvuraConfig.cmake); the base addresses can be overridden at run time
// (KELVURA_ACCOUNT_SERVER / KELVURA_DETECT_SERVER, or the setters) for tests and local runs.
class ServerConfig
{
public:
    // Base address of the account/content server, no trailing slash ("http://host:port").
    static QString accountServer();
    // Base address of the customer/detection server, no trailing slash.
    static QString detectServer();
    // The request key "PostKey" of the account/content server. Never log it.
    static QString postKey();

    // An empty text returns to the configured address.
    static void setAccountServer(const QString &base);
    static void setDetectServer(const QString &base);

    // The hosts of both servers and of the SMS service as now configured: those whose
    // cookies the HTTP client keeps (HttpClient::setCookieHosts), so that the proof of
    // an SMS check reaches the registration and the password reset.
    static QStringList cookieHosts();
};
