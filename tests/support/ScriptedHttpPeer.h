#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrlQuery>
#include <QVariantMap>
#include <atomic>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A tiny HTTP peer on 127.0.0.1 (a free port) that answers every request with the
// reply scripted for it, for tests of replies no real server gives.
//
//     ScriptedHttpPeer peer;
//     peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"code":"10000"})"));
//     client->GET(peer.url("/x"), ...);
//     QTRY_COMPARE(peer.requests().size(), 1);
//
// Replies are taken in order from the queue; when it is empty the default reply
// (set with setDefaultReply, initially 404) answers.
class ScriptedHttpPeer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        enum Action {
            Respond,     // send status, headers and body, then close
            Raw,         // send the body bytes as they are, then close
            Close,       // close the connection without a byte
            NeverAnswer, // keep the connection open and never answer
            Endless,     // send status, headers and body, then the filler for ever
            Trickle,     // send status and headers, then a byte every periodMs (see trickle())
        };
        Action action = Respond;
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delayMs = 0;   // the reply waits this long after the request is in
        QByteArray filler; // Endless: repeated after the body while the client reads
        int periodMs = 0;  // Trickle: the time between two bytes
        bool flood = false; // Endless: as fast as the connection takes it, at no pace

        static Reply make(int status, const QByteArray &contentType, const QByteArray &body);
        static Reply json(const QByteArray &body, int status = 200);
        static Reply raw(const QByteArray &bytes);
        static Reply close();
        static Reply neverAnswer();
        // The reply, sent msec after the request arrived.
        static Reply later(int msec, Reply reply);
        // A reply that never ends: the status line, the content type and the start of
        // a body, then the filler over and over, as fast as the client takes it up to a
        // fast network's pace (kEndlessPieceBytes every kEndlessPeriodMs), until the
        // client closes the connection. With declaredLength > 0 the headers
        // announce that many bytes; otherwise the body has no declared end.
        static Reply endless(const QByteArray &contentType, const QByteArray &start, const QByteArray &filler,
                             qint64 declaredLength = 0);
        // A chunked reply whose first chunk declares chunkSizeHex bytes (hexadecimal,
        // as on the wire), followed by the filler for ever, as endless() sends it.
        static Reply endlessChunk(const QByteArray &contentType, const QByteArray &chunkSizeHex,
                                  const QByteArray &filler);
        // The endless reply sent as fast as the connection takes it (loopback speed),
        // never more than a megabyte queued on the socket.
        static Reply flooding(Reply endlessReply);
        // A redirect (301, 302, 303, 307, 308) to location.
        static Reply redirect(int status, const QByteArray &location);
        // A reply that declares declaredLength bytes and sends one of them every
        // periodMs, never finishing in time: a slow server that keeps a connection.
        static Reply trickle(const QByteArray &contentType, qint64 declaredLength, int periodMs);
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // as received ("/path?query")
        QString path;      // decoded path
        QByteArray rawQuery;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        // Query or form fields, decoded (a "+" counts as a space in form bodies).
        QVariantMap queryItems() const;
        QVariantMap formItems() const;
        // Parts of a multipart form-data body: name -> (filename, content type, bytes).
        struct Part
        {
            QString name;
            QString fileName;
            QByteArray contentType;
            QByteArray data;
        };
        QList<Part> multipartParts() const;
    };

    explicit ScriptedHttpPeer(QObject *parent = nullptr);
    // A peer on another loopback address ("127.0.0.2"): a host of its own for the
    // client, on the same machine.
    explicit ScriptedHttpPeer(const QString &address, QObject *parent = nullptr);
    ~ScriptedHttpPeer() override;

    bool isListening() const;
    quint16 port() const;
    // "http://ADDRESS:PORT" without a trailing "/" (127.0.0.1 unless another was given).
    QString baseUrl() const;
    QString url(const QString &pathAndQuery) const { return baseUrl() + pathAndQuery; }

    void enqueue(const Reply &reply);
    void setDefaultReply(const Reply &reply);
    // Replies for the requests to one path (decoded, without the query), used before
    // the common queue and default: for a peer that stands in for several endpoints.
    void enqueueFor(const QString &path, const Reply &reply);
    void setDefaultReplyFor(const QString &path, const Reply &reply);

    const QList<Request> &requests() const { return m_requests; }
    Request lastRequest() const { return m_requests.isEmpty() ? Request() : m_requests.last(); }
    void clearRequests() { m_requests.clear(); }

    // Stops listening: new connections are refused.
    void close();

    static QVariantMap decodeFormText(const QByteArray &text, bool plusIsSpace);

    // Runs the event loop until done() holds (true) or the time-out passes (false).
    // Unlike QTRY_*, it looks again after every batch of events, so a test that
    // waits for many short replies does not wait in fixed steps.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMsec = 5000);

    // Requests that peers keep unanswered on purpose (Reply::neverAnswer) and whose
    // connection is still open, over all peers.
    static int unansweredRequests();

    // Bytes sent so far by endless replies of this peer, and those still connected.
    qint64 endlessBytesSent() const { return m_endlessBytes; }
    int endlessRepliesRunning() const { return m_endlessRunning; }

    // Connections open now, and the most that were open at one time.
    int openConnections() const { return m_open; }
    int mostOpenConnections() const { return m_mostOpen; }

    static constexpr int kEndlessPieceBytes = 128 * 1024;
    static constexpr int kEndlessPeriodMs = 2;

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void respond(QTcpSocket *socket, const Reply &reply);
    void sendEndless(QTcpSocket *socket, const Reply &reply);
    void sendTrickle(QTcpSocket *socket, const Reply &reply);

    QTcpServer *m_server;
    QList<Reply> m_queue;
    Reply m_default;
    QHash<QString, QList<Reply>> m_pathQueues;
    QHash<QString, Reply> m_pathDefaults;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    std::atomic<qint64> m_endlessBytes {0};
    std::atomic<int> m_endlessRunning {0};
    int m_open = 0;
    int m_mostOpen = 0;
};
Q_DECLARE_METATYPE(ScriptedHttpPeer::Reply)

class QThread;

// A scripted peer on a thread of its own, answering every request with one reply: it
// goes on sending while the test's thread is busy, as a server on another machine
// would. Its counts may be read from the test's thread.
class ScriptedHttpPeerThread
{
public:
    explicit ScriptedHttpPeerThread(const ScriptedHttpPeer::Reply &reply);
    ~ScriptedHttpPeerThread();
    QString url(const QString &pathAndQuery) const { return m_baseUrl + pathAndQuery; }
    qint64 endlessBytesSent() const;
    int endlessRepliesRunning() const;

private:
    QThread *m_thread;
    QObject *m_context; // lives on the thread
    ScriptedHttpPeer *m_peer = nullptr;
    QString m_baseUrl;
};
