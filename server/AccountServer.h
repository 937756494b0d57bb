#pragma once

#include "HttpService.h"
#include "StandinContext.h"

// The account/content server: form POSTs answered in the envelope
// {"return_code":"Success"|"Fail","return_msg":text,"return_info":value}, every
// request checked for the request key "PostKey" except the avatar upload; the
// explanation pages (GET, HTML); the SMS service; avatars and pictures.
class AccountServer : public HttpService
{
public:
    AccountServer(StandinContext context, QObject *parent = nullptr);

private:
    void login(const Request &r, const Respond &respond);
    void registerAccount(const Request &r, const Respond &respond);
    Reply verifyPhone(const Request &r);
    void resetPassword(const Request &r, const Respond &respond);
    Reply logout(const Request &r);
    Reply findPerson(const Request &r);
    Reply insertPerson(const Request &r);
    void uploadImage(const Request &r, const Respond &respond);
    Reply editAvatar(const Request &r);
    Reply banners(const Request &r);
    Reply homeNews(const Request &r);
    Reply launchAdvert(const Request &r);
    Reply testNotes(const Request &r);

    // Adds the key check in front of a handler.
    Handler keyed(Reply (AccountServer::*handler)(const Request &));
    AsyncHandler keyed(void (AccountServer::*handler)(const Request &, const Respond &));
    bool keyMatches(const Request &r) const;

    StandinContext m_context;
};
