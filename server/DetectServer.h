#pragma once

#include "HttpService.h"
#include "StandinContext.h"

#include <optional>

struct Account;

// The customer/detection server: query-string GETs answered in the envelope
// {"code":text,"message":text,"result":value}, with the success code of each
// endpoint ("10000", "10006" for medical records, "200" for the article list,
// "10101" for the avatar address). Failure codes: "10001" bad parameters, "10002"
// sign-in pair not valid, "10003" refused; the article list answers "400".
// Article pages ("/news/showNews") are HTML.
class DetectServer : public HttpService
{
public:
    DetectServer(StandinContext context, QObject *parent = nullptr);

private:
    Reply customerEdit(const Request &r);
    Reply medicalRecords(const Request &r);
    Reply newsList(const Request &r);
    Reply showNews(const Request &r);
    Reply receiveDetect(const Request &r);
    Reply getDetect(const Request &r);
    Reply insertRecord(const Request &r);
    void login(const Request &r, const Respond &respond);
    Reply logout(const Request &r);
    Reply customerView(const Request &r);
    void customerCreate(const Request &r, const Respond &respond);
    void resetPassword(const Request &r, const Respond &respond);
    Reply avatarUrl(const Request &r);
    void setAvatar(const Request &r, const Respond &respond);

    // The account of the sign-in pair ("sid" = "Session", "token"), or the failure reply.
    std::optional<Account> signedIn(const Request &r, Reply *failure);
    QJsonObject customerJson(const Account &account);

    StandinContext m_context;
};
