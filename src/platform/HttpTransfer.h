#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

class QNetworkCookieJar;

// One HTTP exchange over the process's connections: a request, the redirects its
// owner allows, and the reply's body. The connections of all transfers are driven by
// the main thread's event loop, and one turn of the loop takes at most kBytesPerTurn
// of reply bodies over all transfers (and one piece of libcurl's beyond): a transfer
// past that share is paused, its socket no longer read, until the next turn. So the
// loop keeps turning however fast the peers send, and a peer that sends faster than
// the application takes its bytes is held back by its connection (the socket's
// buffers fill). A compressed body is not paused (libcurl would keep all it decoded
// from its last read, which a small read can make large): it is taken as libcurl
// reads it, up to its limit. A body (counted after gzip or deflate decoding) that
// would pass maxBodyBytes is refused at the byte that passes it, and its connection is
// closed: a transfer holds at most maxBodyBytes of a reply, however the reply is
// framed and however fast it comes. A reply that declares a larger length is refused
// on its headers.
//
// Redirects (301, 302, 303, 307, 308 with a Location) are looked at before anything
// is sent to their target: without mayRedirect none is followed (the reply is the
// redirect itself); a target that mayRedirect refuses ends the transfer
// (RedirectRefused, with the redirect's status). A POST redirected by 301, 302 or 303
// becomes a GET without its body, as browsers do; 307 and 308 keep it.
//
// Cookies come from and go to the given jar only, asked for every hop; without a jar
// none is sent or kept.
//
// Host names are looked up on libcurl's resolver threads; a transfer that ends
// (aborted, destroyed, its engine gone) while its lookup runs does not wait for it.
// Requests to loopback (127.0.0.0/8, ::1, localhost) never go through a proxy; any
// other host goes through the proxy the environment names (http_proxy, https_proxy,
// all_proxy), unless no_proxy names it.
//
// Main thread only. finished runs exactly once, from the event loop (never inside
// start()), unless the transfer is aborted or destroyed first.
class HttpTransfer : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Done,            // a complete reply, of any status
        CannotConnect,   // refused, host unknown, an address of no http or https
        NotConnected,    // no route to the network
        TimedOut,        // the network layer gave up waiting
        ConnectionLost,  // the peer closed the connection before a full reply
        TooLarge,        // the body declared or passed maxBodyBytes
        RedirectRefused, // mayRedirect refused the target
        Failed,          // anything else (a reply that is not HTTP, broken compression, TLS)
    };
    struct Request
    {
        QUrl url;
        bool post = false;
        QByteArray body;        // POST only
        QByteArray contentType; // of the body
        qint64 maxBodyBytes = 0; // 0 or less: nothing but an empty body
        QNetworkCookieJar *cookies = nullptr;
        std::function<bool(const QUrl &from, const QUrl &to)> mayRedirect;
    };
    struct Reply
    {
        Outcome outcome = Outcome::Failed;
        int status = 0;          // of the last response, or of the refused redirect; 0 without one
        QByteArray contentType;  // the Content-Type header as sent
        QByteArray body;         // a complete reply's body (Done)
        qint64 received = 0;     // body bytes taken from the network, cut-off ones included
        QUrl url;                // the address that answered last
    };
    using Finished = std::function<void(Reply &reply)>;

    // Redirects followed for one request at most.
    static constexpr int kMaxRedirects = 10;
    // Body bytes that the transfers take from their connections in one turn of the
    // event loop, over all of them (a transfer that would pass it waits for the next turn).
    static constexpr qint64 kBytesPerTurn = 256LL * 1024;

    explicit HttpTransfer(QObject *parent = nullptr);
    ~HttpTransfer() override;

    // Sends the request. A transfer sends one request.
    void start(const Request &request, Finished finished);
    // Closes the exchange; finished does not run.
    void abort();
    bool isRunning() const { return m_running; }
    // Body bytes of the current response taken from the network so far.
    qint64 bytesReceived() const { return m_received; }

    // The addresses of the transfers running now, over the process (for tests that
    // let the requests on their way end first).
    static QList<QUrl> runningTransfers();

    // Reply body bytes that running transfers hold now, and the most they held at one
    // time since resetMostBytesHeld().
    static qint64 bytesHeld();
    static qint64 mostBytesHeld();
    static void resetMostBytesHeld();

    // The object that keeps the connections for the life of the application (made on
    // first use, on the main thread). An object that waits for a transfer may be its
    // child, so that whatever still waits when the application ends goes with it.
    static QObject *engine();

private:
    class Engine;
    struct Hop;
    friend class Engine;

    void sendHop(const QUrl &url, bool post);
    void hopDone(int code);
    void finish(Reply &reply);
    void release();
    void hold(qint64 bytes);
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);

    Request m_request;
    Finished m_finished;
    Hop *m_hop = nullptr;
    bool m_running = false;
    bool m_started = false;
    int m_redirects = 0;
    qint64 m_received = 0;
    QByteArray m_body;
};
