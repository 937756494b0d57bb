#pragma once

#include <QString>

class HttpService;
class SmsService;
class StandinStore;
struct Reply;
struct Request;
struct UploadedFile;

// What both servers share: the state, the SMS codes, the request key and the
// folders of the data directory.
struct StandinContext
{
    StandinStore *store = nullptr;
    SmsService *sms = nullptr;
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

// Stores an uploaded picture as a new JPEG in dir. Returns its file name, or an
// empty text with the failure text in *error.
QString storePicture(const QString &dir, const UploadedFile &file, QString *error);

// True when the address names a stored avatar ("/p/FacePic/<name>" at any host).
bool isStoredAvatar(const QString &dir, const QString &address);

// "http://<host>:<port>" of the server that took the request (its own address, not
// the request's Host header).
QString baseOf(const Request &request);

} // namespace ServedFiles
