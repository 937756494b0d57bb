#pragma once

#include <QString>

// Stand-in of the SMS verification-code service. For now it only keeps the
// application key and secret it is registered with; the secret is never written
// to a log.
class SmsService
{
public:
    static void registerApp(const QString &appKey, const QString &appSecret);
    static bool isRegistered();
    static QString appKey();
    static bool hasAppSecret();
    // For the service client that signs its requests; never log it.
    static QString appSecret();
    // Forgets the registration (tests).
    static void reset();
};
