#pragma once

#include <QString>
#include <functional>
#include <optional>

// Client of the SMS verification-code service. The application registers with its
// key and secret at launch; then a screen asks the service to send a code to a phone
// number by text message and, later, to check the code the user typed. Each request
// answers exactly once, on the main thread, with an error (a code and a message text
// meant for the user) or with none.
//
// The service speaks form-encoded POST over HTTP: "<address>/sendCode" with phone,
// zone and appkey, "<address>/verifyCode" with the code as well; it answers a JSON
// object whose "status" is 200 on success, and otherwise carries its message in
// "error". The address is configuration like the servers' (KELVURA_SMS_SERVICE at
// build time, the environment variable of the same name or setServiceAddress() at
// run time). The secret, the phone number and the code are never written to a log.
class SmsService
{
public:
    struct Error
    {
        int code = 0; // the service's status, 0 when it gave none (no answer, unreadable answer)
        QString message;
    };
    using Completion = std::function<void(const std::optional<Error> &error)>;

    static void registerApp(const QString &appKey, const QString &appSecret);
    static bool isRegistered();
    static QString appKey();
    static bool hasAppSecret();
    // For the service client that signs its requests; never log it.
    static QString appSecret();
    // Forgets the registration (tests).
    static void reset();

    // Base address of the service, without a trailing "/". An empty text returns to
    // the configured address.
    static QString serviceAddress();
    static void setServiceAddress(const QString &address);

    // Has a code sent to the number by text message (no custom identifier).
    static void getVerificationCode(const QString &phoneNumber, const QString &zone, Completion completion);
    // Checks the code the user typed for the number.
    static void commitVerificationCode(const QString &code, const QString &phoneNumber, const QString &zone,
                                       Completion completion);

    // The message of an answer the client could not read, and of a request made before
    // registration.
    static QString unreadableAnswerText();
    static QString notRegisteredText();
};
