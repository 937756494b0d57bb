#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QPair>

#include <functional>
#include <memory>
#include <thread>

// What one connection may send, and what a port takes at once.
struct ConnectionLimits
{
    qsizetype maxRequestLine = 32 * 1024; // method, address (path and query) and version
    qsizetype maxHeaderBytes = 16 * 1024; // the header lines after the request line
    int maxHeaderLines = 100;
    qint64 maxBody = 6 * 1024 * 1024;            // declared Content-Length of one request
    qint64 maxBodiesInFlight = 48 * 1024 * 1024; // declared bodies being received at once
    qint64 maxClientBodies = 12 * 1024 * 1024;   // of those, by the connections of one client
    qint64 maxRepliesHeld = 48 * 1024 * 1024;    // replies waiting to be taken by their clients
    qint64 maxClientReplies = 12 * 1024 * 1024;  // of those, of one client
    int headTimeoutMs = 10000;                   // from a request's first byte (or the connection) to its blank line
    int bodyStallMs = 10000;                     // longest pause within a body
    int bodyTimeoutMs = 60000;                   // a whole body, from the end of its header block
    int bodyGraceMs = 5000;                      // the start of a body, before its rate counts
    qint64 minBodyRate = 16 * 1024;              // bytes a second a body averages after the grace
    int idleTimeoutMs = 30000;                   // a kept-alive connection, from its last reply to the next request
    int replyTimeoutMs = 60000;                  // for the client to take a whole reply
    int maxConnections = 256;                    // open connections of one listening socket
    int maxClientConnections = 64;               // of those, from one client
};

// A request as the HTTP engine framed it: its head and its whole body.
struct FramedRequest
{
    QByteArray method;
    QByteArray target; // path and query, as sent
    QByteArray contentType;
    QByteArray cookie;
    QByteArray body;
    QByteArray client;     // the client's address, "127.0.0.1"
    bool close = false;    // the client asked for the connection to end after the reply
    QElapsedTimer framed;  // started once the request was complete
};

struct FramedReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// The HTTP/1.1 server of one listening socket, on a thread of its own: Boost.Beast's
// parser frames each request once, within the limits above, and nothing else reads
// the bytes of a connection.
//
// A connection carries one request at a time: its next request is not read while the
// reply to the one before is unsent, so the replies go out in the order of the
// requests, and what a connection holds is one request (its head and a body within
// the limits) or one reply. A request line, a header block or a declared body over
// its limit is answered (414, 431, 413; 411 for a body without a declared length, 400
// for a head the parser refuses) before its body is read, and the connection is
// closed. A head not complete within its time, and a body that pauses too long,
// arrives slower than the minimum rate once its first seconds are over or takes longer
// than its deadline, are answered 408. A connection whose client takes no next
// request within the idle time after its last reply is closed, and so is one whose
// client does not take a reply in time.
//
// Connections over the cap, and bodies beyond what all connections may hold at once,
// are answered 503; so are those of one client (address) beyond its share of either.
// A body counts from its head until the reply to its request is sent (or its
// connection ends), not only while it arrives. Replies count likewise until the
// client has taken them: a reply that would take a client (or all of them) past its
// share of replies waiting is not sent, the connection is answered 503 and closed;
// and while a client holds its whole share, its next request is refused before it is
// handled.
class HttpEngine
{
public:
    // Hands the reply of a request over, once, from any thread.
    using Answer = std::function<void(FramedReply)>;
    // Called on the engine's thread for each request framed.
    using OnRequest = std::function<void(FramedRequest, Answer)>;
    // The refusals (status and a short reason), called on the engine's thread.
    using OnRefusal = std::function<void(int, const QByteArray &)>;

    HttpEngine(const ConnectionLimits &limits, OnRequest onRequest, OnRefusal onRefusal);
    ~HttpEngine();
    HttpEngine(const HttpEngine &) = delete;
    HttpEngine &operator=(const HttpEngine &) = delete;

    // Listens (as many connections waiting to be taken as may be open) and starts the
    // thread; the port, or 0 when listening failed.
    quint16 listen(const QHostAddress &address, quint16 port);

    // The most bytes one client has held at once since the start: of bodies (from
    // their heads to their replies) and of replies not yet taken. From any thread.
    struct Peaks
    {
        qint64 clientBodies = 0;
        qint64 clientReplies = 0;
    };
    Peaks peaks() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    std::thread m_thread;
};

// Raises the limit of open files to what the system allows and returns the number of
// connections each of `servers` listening sockets may keep open within it.
int connectionCapFor(int servers);
