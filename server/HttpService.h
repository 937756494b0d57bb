#pragma once

#include "HttpEngine.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class WriteGate;

// One uploaded file of a multipart/form-data request.
struct UploadedFile
{
    QString fileName;
    QByteArray contentType;
    QByteArray data;
};

// A request as the handlers see it: the path, the method, and the parameters of
// the query string and (for form and multipart bodies) of the body merged into one
// map; a body value wins over a query value of the same name.
struct Request
{
    QByteArray method; // "GET", "POST", ...
    QString path;
    QMap<QString, QString> params;
    QHash<QString, UploadedFile> files; // by part name
    QHash<QString, QString> cookies;    // of the Cookie header, by name
    QString base;                       // "http://127.0.0.1:8090": this server's own address
    QString client;                     // the client's address, "127.0.0.1"
    bool malformedBody = false;         // a body that could not be parsed

    bool has(const QString &key) const { return params.contains(key); }
    QString value(const QString &key) const { return params.value(key); }
};

struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // further headers ("Set-Cookie")

    static Reply json(const QJsonObject &object, int status = 200);
    static Reply html(const QString &page, int status = 200);
    static Reply bytes(const QByteArray &contentType, const QByteArray &data, int status = 200);
};

// A plain HTTP server on one loopback port with a table of handlers by exact path
// (and by path prefix for served files). A request is routed on its path and method
// before anything else of it is taken apart: a path no route takes is answered 404,
// a method the route does not take 405, and only then are its query, cookies and form
// body parsed, once, in time linear in their size; a request of more than 1,024
// fields in its query and form body together is answered 413 before any is decoded. Requests are logged as method, path (at
// most 100 characters, control characters replaced), status and the time taken
// only: query strings and bodies carry tokens and passwords. Addresses in replies are built from the
// address the server listens on, never from the request's Host header.
//
// The connections are the HTTP engine's (HttpEngine.h), on a thread of its own, with
// its limits of the request line, the header block and the body, its time-outs and a
// cap on open connections; each request it frames is handled here, on this object's
// thread (the event loop), where the state is touched, and its reply handed back.
class HttpService : public QObject
{
public:
    using Handler = std::function<Reply(const Request &)>;
    // Hands the reply over once; may be called later, from the event loop.
    using Respond = std::function<void(const Reply &)>;
    using AsyncHandler = std::function<void(const Request &, Respond)>;

    // A handler that writes to the state is run once the write lock is free (see
    // setWriteGate).
    enum class Access { Reads, Writes };

    explicit HttpService(QString name, QObject *parent = nullptr);
    ~HttpService() override;

    // Methods: "GET", "POST" or "GET,POST".
    void route(const QString &path, const QByteArray &methods, Handler handler, Access access = Access::Reads);
    // A handler that answers later (work off the event loop); it calls Respond once.
    void routeAsync(const QString &path, const QByteArray &methods, AsyncHandler handler,
                    Access access = Access::Reads);
    void routePrefix(const QString &prefix, Handler handler); // GET only

    // The requests of routes that write wait for the write lock off the event loop;
    // one whose lock does not come free in time is answered `busy` without its handler.
    void setWriteGate(WriteGate *gate, std::function<Reply(const Request &)> busy);

    // The port listened on, or 0 when listening failed.
    quint16 start(const QHostAddress &address, quint16 port, const ConnectionLimits &limits = {});
    // "http://127.0.0.1:8090" once listening.
    QString baseAddress() const { return m_base; }

    // The reply a handler gives when no route matches; the services set their own envelope.
    void setNotFoundReply(std::function<Reply(const Request &)> reply) { m_notFound = std::move(reply); }

    // What the engine saw (zeros before start()).
    HttpEngine::Peaks enginePeaks() const { return m_engine ? m_engine->peaks() : HttpEngine::Peaks(); }

private:
    void handle(const FramedRequest &framed, const HttpEngine::Answer &answer);

    struct Route
    {
        QByteArray methods;
        AsyncHandler handler;
        Access access = Access::Reads;
    };
    QString m_name;
    QString m_base;
    QHash<QString, Route> m_routes;
    QList<QPair<QString, Handler>> m_prefixes;
    std::function<Reply(const Request &)> m_notFound;
    WriteGate *m_writeGate = nullptr;
    std::function<Reply(const Request &)> m_busy;
    std::unique_ptr<HttpEngine> m_engine;
};

// The path as a log line shows it: control characters replaced, long ones cut.
QString loggablePath(const QString &path);

// Parses "application/x-www-form-urlencoded" text ('+' is a space).
QMap<QString, QString> parseFormEncoded(const QByteArray &body, bool plusIsSpace);
// Parses a multipart/form-data body; false when it is malformed.
bool parseMultipart(const QByteArray &body, const QByteArray &boundary, QMap<QString, QString> &fields,
                    QHash<QString, UploadedFile> &files);
