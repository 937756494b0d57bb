#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

// What one connection may send, checked on the bytes as they arrive, before the HTTP
// server reads them.
//
// The HTTP server of Qt 6.4 reads a whole request, body included, into memory before
// any handler sees it, and keeps a connection open for as long as the client likes.
// So the listening socket handed to it (QAbstractHttpServer::bind) is a
// GuardedTcpServer. Its connections are GuardedSockets, which connect their own
// reader of readyRead() before the HTTP server connects its one, so it runs first on
// every arrival: it peeks at the new bytes and follows the HTTP framing (request line,
// header lines, Content-Length). A request line, a header block or a declared body
// over its limit is answered there (414, 431, 413; 411 for a body without a declared
// length), its bytes are taken away before the HTTP server sees them, and the
// connection is closed, before the body is sent. A request that is not complete in
// time (408) and a kept-alive connection left idle are closed too; a body is not
// complete in time when it pauses too long, arrives slower than a minimum rate once
// its first seconds are over, or takes longer than its deadline.
//
// Connections over the cap, and bodies beyond what all connections may be receiving at
// once, are answered 503. So are those of one client (address) beyond its share of
// either: a single client with many slow connections or bodies cannot keep others out.
struct ConnectionLimits
{
    qsizetype maxRequestLine = 32 * 1024; // method, address (path and query) and version
    qsizetype maxHeaderBytes = 16 * 1024; // the header lines after the request line
    int maxHeaderLines = 100;
    qint64 maxBody = 6 * 1024 * 1024;             // declared Content-Length of one request
    qint64 maxBodiesInFlight = 48 * 1024 * 1024;  // declared bodies being received at once
    qint64 maxClientBodies = 12 * 1024 * 1024;    // of those, by the connections of one client
    int headTimeoutMs = 10000;                    // from a request's first byte (or the connection) to its blank line
    int bodyStallMs = 10000;                      // longest pause within a body
    int bodyTimeoutMs = 60000;                    // a whole body, from the end of its header block
    int bodyGraceMs = 5000;                       // the start of a body, before its rate counts
    qint64 minBodyRate = 16 * 1024;               // bytes a second a body averages after the grace
    int idleTimeoutMs = 30000;                    // a kept-alive connection between requests
    int maxConnections = 256;                     // open connections of one listening socket
    int maxClientConnections = 64;                // of those, from one client
};

class GuardedTcpServer : public QTcpServer
{
public:
    // The refusals (status and a short reason) go to `log`.
    GuardedTcpServer(ConnectionLimits limits, std::function<void(int, const QByteArray &)> log,
                     QObject *parent = nullptr);

    const ConnectionLimits &limits() const { return m_limits; }
    int connectionCount() const { return m_connections; }

    // Declared bodies being received: a connection reserves its body's length when
    // its header block is read and frees it once the body is in (or the connection
    // ends). Empty when it may, otherwise why not (answered 503).
    QByteArray reserveBody(const QHostAddress &client, qint64 bytes);
    void releaseBody(const QHostAddress &client, qint64 bytes);
    void connectionEnded(const QHostAddress &client);
    void refused(int status, const QByteArray &reason) const;

protected:
    void incomingConnection(qintptr handle) override;

private:
    ConnectionLimits m_limits;
    std::function<void(int, const QByteArray &)> m_log;
    // What one client holds; a client holding nothing has no entry.
    struct Share
    {
        int connections = 0;
        qint64 bodies = 0;
    };
    void forgetIfIdle(const QHostAddress &client);

    int m_connections = 0;
    qint64 m_bodiesInFlight = 0;
    QHash<QHostAddress, Share> m_clients;
};

// Raises the limit of open files to what the system allows and returns the number of
// connections each of `servers` listening sockets may keep open within it.
int connectionCapFor(int servers);
