#pragma once

#include <QString>

class AccountFlows;
class HttpService;
class SmsService;
class StandinStore;
class Uploads;
class WriteGate;
struct Reply;
struct Request;
struct UploadedFile;

// What both servers share: the state, the SMS codes, sign-in and the uploads, the
// request key and the folders of the data directory.
struct StandinContext
{
    StandinStore *store = nullptr;
    SmsService *sms = nullptr;
    AccountFlows *accounts = nullptr;
    Uploads *uploads = nullptr;
    WriteGate *writes = nullptr;
    QString postKey;
    QString mediaDir; // generated pictures, served under /media/
    QString faceDir;  // uploaded avatars, served under /p/FacePic/
};

namespace ServedFiles {

// GET /media/<name> and /p/FacePic/<name>: only plain file names of our own
// pictures are served; anything else (a "/" or "..", other characters) is 404.
Reply serve(const QString &dir, const QString &prefix, const Request &request);
// Routes both picture folders of the context on the server (both servers serve them).
void route(HttpService &server, const StandinContext &context);

// True for the name of one of our own pictures ("<letters, digits, _ or ->.jpg" or ".png").
bool isPictureName(const QString &name);

// "http://<host>:<port>" of the server that took the request (its own address, not
// the request's Host header).
QString baseOf(const Request &request);

} // namespace ServedFiles
