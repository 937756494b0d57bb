#include "HttpEngine.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/http/span_body.hpp>

#include <QDebug>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

#include <sys/resource.h>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

namespace {

// How often a body being received is looked at: its pauses, its rate and its deadline.
constexpr int kBodyCheckMs = 500;
// A refused request's answer is out: what the client still sends is read and dropped
// for this long, so that the answer is not lost to a reset connection.
constexpr int kLingerMs = 1000;
// What a reply holds besides its body: its head and the engine's own of it.
constexpr qint64 kReplyOverhead = 1024;
// The system's send buffer of a connection (which it doubles for its own use).
constexpr int kSendBuffer = 256 * 1024;

QByteArray statusLine(int status)
{
    switch (status) {
    case 400:
        return "400 Bad Request";
    case 408:
        return "408 Request Timeout";
    case 411:
        return "411 Length Required";
    case 413:
        return "413 Payload Too Large";
    case 414:
        return "414 URI Too Long";
    case 431:
        return "431 Request Header Fields Too Large";
    default:
        return "503 Service Unavailable";
    }
}

// The whole answer of a refused request; the connection is closed after it.
std::string refusal(int status, const QByteArray &reason)
{
    const QByteArray body = "{\"error\":\"" + reason + "\"}";
    return ("HTTP/1.1 " + statusLine(status) + "\r\nContent-Type: application/json\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body)
        .toStdString();
}

QByteArray bytesOf(beast::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

} // namespace

namespace {
class Session;
}

// What the engine's thread owns: the sockets, and the shares of connections and
// bodies of each client. Touched on that thread only.
struct HttpEngine::Core
{
    Core(const ConnectionLimits &l, OnRequest request, OnRefusal refused)
        : limits(l)
        , onRequest(std::move(request))
        , onRefusal(std::move(refused))
    { }

    struct Share
    {
        int connections = 0;
        qint64 bodies = 0;
        qint64 replies = 0;
    };

    // Why a new connection of the client is refused, or empty when it is counted.
    QByteArray admit(const std::string &client)
    {
        if (connections >= limits.maxConnections)
            return "too many connections";
        Share &share = clients[client];
        if (share.connections >= limits.maxClientConnections) {
            forgetIfIdle(client);
            return "too many connections from one client";
        }
        ++connections;
        ++share.connections;
        return {};
    }
    void leave(const std::string &client)
    {
        --connections;
        --clients[client].connections;
        forgetIfIdle(client);
    }
    // Declared bodies: reserved when a head is read, freed once the reply to the
    // request is sent (or the connection ends). Empty when it may, otherwise why not.
    QByteArray reserve(const std::string &client, qint64 bytes)
    {
        if (bodies + bytes > limits.maxBodiesInFlight)
            return "server busy";
        Share &share = clients[client];
        if (share.bodies + bytes > limits.maxClientBodies)
            return "too many bodies from one client";
        share.bodies += bytes;
        bodies += bytes;
        raisePeak(peakClientBodies, share.bodies);
        return {};
    }
    void release(const std::string &client, qint64 bytes)
    {
        bodies -= bytes;
        clients[client].bodies -= bytes;
        forgetIfIdle(client);
    }
    // Replies not yet taken by their clients: held from the moment one is handed to a
    // connection until it is sent (or the connection ends). A reply is held when the
    // client (and the port) holds nothing yet, or when it fits in the share left;
    // otherwise empty is not returned, and the reason is.
    QByteArray hold(const std::string &client, qint64 bytes)
    {
        Share &share = clients[client];
        if (share.replies > 0 && share.replies + bytes > limits.maxClientReplies)
            return "too many replies not taken by one client";
        if (replies > 0 && replies + bytes > limits.maxRepliesHeld)
            return "server busy";
        share.replies += bytes;
        replies += bytes;
        raisePeak(peakClientReplies, share.replies);
        return {};
    }
    void letGo(const std::string &client, qint64 bytes)
    {
        replies -= bytes;
        clients[client].replies -= bytes;
        forgetIfIdle(client);
    }
    // True while the client holds its whole share of replies: its next request waits
    // for nothing but is refused.
    bool holdsAllItsReplies(const std::string &client) const
    {
        const auto it = clients.find(client);
        return it != clients.end() && it->second.replies >= limits.maxClientReplies;
    }
    static void raisePeak(std::atomic<qint64> &peak, qint64 value)
    {
        if (value > peak.load(std::memory_order_relaxed))
            peak.store(value, std::memory_order_relaxed);
    }
    void forgetIfIdle(const std::string &client)
    {
        const auto it = clients.find(client);
        if (it != clients.end() && it->second.connections <= 0 && it->second.bodies <= 0
            && it->second.replies <= 0)
            clients.erase(it);
    }

    void accept();

    const ConnectionLimits limits;
    const OnRequest onRequest;
    const OnRefusal onRefusal;
    int connections = 0;
    qint64 bodies = 0;
    qint64 replies = 0;
    std::unordered_map<std::string, Share> clients;
    // Written on the engine's thread, read from any.
    std::atomic<qint64> peakClientBodies {0};
    std::atomic<qint64> peakClientReplies {0};
    std::weak_ptr<Core> self;
    // Connections whose request is being answered (nothing of theirs is pending on
    // the thread meanwhile).
    std::unordered_map<Session *, std::shared_ptr<Session>> handling;
    // Declared after what the sessions release into, so that sessions still queued in
    // it end first.
    std::optional<asio::io_context> io {std::in_place, 1};
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
};

namespace {

// One connection: reads a request, hands it over, writes its reply, and only then
// reads the next one.
class Session : public std::enable_shared_from_this<Session>
{
public:
    Session(std::shared_ptr<HttpEngine::Core> core, tcp::socket socket, std::string client)
        : m_core(std::move(core))
        , m_socket(std::move(socket))
        , m_timer(*m_core->io)
        , m_buffer(std::size_t(m_core->limits.maxRequestLine + m_core->limits.maxHeaderBytes + 64 * 1024))
        , m_client(std::move(client))
    { }

    ~Session()
    {
        releaseBody();
        releaseReply();
        if (m_counted)
            m_core->leave(m_client);
    }

    // A connection within the caps: it counts against its client until it ends.
    void start()
    {
        m_counted = true;
        readHead();
    }

    void refuseNow(int status, const QByteArray &reason) { refuse(status, reason); }

    // The reply of the request handed over (on the engine's thread).
    void reply(FramedReply reply)
    {
        if (m_phase != Phase::Handling)
            return;
        const qint64 bytes = qint64(reply.body.size()) + kReplyOverhead;
        if (const QByteArray full = m_core->hold(m_client, bytes); !full.isEmpty()) {
            refuse(503, full);
            return;
        }
        m_held = bytes;
        m_phase = Phase::Writing;
        m_reply = std::move(reply);
        m_response.emplace(http::status(unsigned(m_reply.status)), 11);
        m_response->set(http::field::content_type, beast::string_view(m_reply.contentType.constData(),
                                                                      std::size_t(m_reply.contentType.size())));
        for (const auto &[name, value] : std::as_const(m_reply.headers))
            m_response->insert(beast::string_view(name.constData(), std::size_t(name.size())),
                               beast::string_view(value.constData(), std::size_t(value.size())));
        m_response->body() = http::span_body<const char>::value_type(m_reply.body.constData(),
                                                                       std::size_t(m_reply.body.size()));
        m_response->content_length(std::uint64_t(m_reply.body.size()));
        m_response->keep_alive(!m_closeAfterReply);
        expireIn(m_core->limits.replyTimeoutMs);
        http::async_write(m_socket, *m_response, [self = shared_from_this()](error_code ec, std::size_t) {
            self->written(ec);
        });
    }

    // The request was dropped without a reply.
    void abandon()
    {
        if (m_phase == Phase::Handling)
            close();
    }

private:
    enum class Phase { Head, Idle, Body, Handling, Writing, Refusing, Linger, Closed };

    void expireIn(int ms)
    {
        ++m_generation;
        m_timer.expires_after(std::chrono::milliseconds(ms));
        m_timer.async_wait([self = shared_from_this(), generation = m_generation](error_code ec) {
            if (!ec && generation == self->m_generation)
                self->timedOut();
        });
    }
    void stopTimer()
    {
        ++m_generation;
        m_timer.cancel();
    }

    // The next request: its head is read at once when bytes of it are here, otherwise
    // once its first byte arrives, within the idle time.
    void readNext()
    {
        if (m_buffer.size() > 0) {
            readHead();
            return;
        }
        m_phase = Phase::Idle;
        expireIn(m_core->limits.idleTimeoutMs);
        m_socket.async_wait(tcp::socket::wait_read, [self = shared_from_this()](error_code ec) {
            if (self->m_phase != Phase::Idle)
                return;
            if (ec) {
                self->close();
                return;
            }
            self->readHead();
        });
    }

    void readHead()
    {
        const ConnectionLimits &limits = m_core->limits;
        m_phase = Phase::Head;
        m_late.clear();
        m_parser.emplace();
        m_parser->header_limit(std::uint32_t(limits.maxRequestLine + limits.maxHeaderBytes + 4));
        m_parser->body_limit(std::uint64_t(limits.maxBody));
        expireIn(limits.headTimeoutMs);
        http::async_read_header(m_socket, m_buffer, *m_parser,
                                [self = shared_from_this()](error_code ec, std::size_t) { self->headRead(ec); });
    }

    void headRead(error_code ec)
    {
        if (m_phase != Phase::Head)
            return;
        const ConnectionLimits &limits = m_core->limits;
        if (!m_late.isEmpty()) {
            refuse(408, m_late);
            return;
        }
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow) {
            // Over the limit of the whole head: the request line (not read to its end,
            // or longer than its own limit), or the lines after it.
            const auto &partial = m_parser->get();
            const qsizetype line = qsizetype(partial.method_string().size() + partial.target().size()) + 10;
            if (partial.target().empty() || line > limits.maxRequestLine)
                refuse(414, "request line too long");
            else
                refuse(431, "header block too large");
            return;
        }
        if (ec == http::error::body_limit) {
            refuse(413, "request body too large");
            return;
        }
        if (ec) {
            // A head the parser does not take; or the client went, or sent nothing.
            const error_code endOfStream = http::error::end_of_stream;
            if (ec.category() == endOfStream.category() && ec != http::error::end_of_stream
                && ec != http::error::partial_message)
                refuse(400, "bad request");
            else
                close();
            return;
        }
        const auto &request = m_parser->get();
        const qsizetype line = qsizetype(request.method_string().size() + request.target().size()) + 10;
        if (line > limits.maxRequestLine) {
            refuse(414, "request line too long");
            return;
        }
        qsizetype headerBytes = 0;
        int headerLines = 0;
        for (const auto &field : request) {
            headerBytes += qsizetype(field.name_string().size() + field.value().size()) + 4;
            ++headerLines;
        }
        if (headerBytes > limits.maxHeaderBytes) {
            refuse(431, "header block too large");
            return;
        }
        if (headerLines > limits.maxHeaderLines) {
            refuse(431, "too many header lines");
            return;
        }
        if (m_parser->chunked() || request.count(http::field::transfer_encoding) > 0) {
            refuse(411, "a body needs a Content-Length");
            return;
        }
        const qint64 length = qint64(m_parser->content_length().value_or(0));
        if (length > limits.maxBody) {
            refuse(413, "request body too large");
            return;
        }
        m_closeAfterReply = !request.keep_alive();
        if (length == 0 || m_parser->is_done()) {
            handOver();
            return;
        }
        if (const QByteArray busy = m_core->reserve(m_client, length); !busy.isEmpty()) {
            refuse(503, busy);
            return;
        }
        m_reserved = length;
        m_phase = Phase::Body;
        m_bodyClock.start();
        m_lastArrivalMs = 0;
        expireIn(kBodyCheckMs);
        readBody();
    }

    void readBody()
    {
        http::async_read_some(m_socket, m_buffer, *m_parser, [self = shared_from_this()](error_code ec, std::size_t) {
            self->bodyRead(ec);
        });
    }

    void bodyRead(error_code ec)
    {
        if (m_phase != Phase::Body)
            return;
        if (!m_late.isEmpty()) {
            refuse(408, m_late);
            return;
        }
        if (ec) {
            close();
            return;
        }
        m_lastArrivalMs = m_bodyClock.elapsed();
        if (!m_parser->is_done()) {
            readBody();
            return;
        }
        handOver();
    }

    // Why the body being received is refused now, or empty while it is on time.
    QByteArray bodyLate() const
    {
        const ConnectionLimits &limits = m_core->limits;
        const qint64 elapsed = m_bodyClock.elapsed();
        if (elapsed - m_lastArrivalMs >= limits.bodyStallMs)
            return "request body stalled";
        if (elapsed >= limits.bodyTimeoutMs)
            return "request body not complete in time";
        const qint64 received = qint64(m_parser->get().body().size());
        if (elapsed > limits.bodyGraceMs && received < limits.minBodyRate * (elapsed - limits.bodyGraceMs) / 1000)
            return "request body too slow";
        return {};
    }

    void timedOut()
    {
        switch (m_phase) {
        case Phase::Head:
            m_late = "request head not complete in time";
            m_socket.cancel();
            return;
        case Phase::Body:
            m_late = bodyLate();
            if (m_late.isEmpty())
                expireIn(kBodyCheckMs);
            else
                m_socket.cancel();
            return;
        case Phase::Idle: // an idle kept-alive connection ends quietly
        case Phase::Writing:
        case Phase::Refusing:
        case Phase::Linger:
            close();
            return;
        case Phase::Handling:
        case Phase::Closed:
            return;
        }
    }

    // The request goes to be handled; its body counts until its reply is sent.
    void handOver()
    {
        if (m_core->holdsAllItsReplies(m_client)) {
            refuse(503, "too many replies not taken by one client");
            return;
        }
        m_phase = Phase::Handling;
        stopTimer();
        auto message = m_parser->release();
        m_parser.reset();
        FramedRequest request;
        request.method = bytesOf(message.method_string());
        request.target = bytesOf(message.target());
        request.contentType = bytesOf(message[http::field::content_type]);
        request.cookie = bytesOf(message[http::field::cookie]);
        request.body = QByteArray::fromStdString(message.body());
        request.client = QByteArray::fromStdString(m_client);
        request.close = m_closeAfterReply;
        request.framed.start();
        m_core->onRequest(std::move(request), answerFor(shared_from_this()));
    }

    // Hands the reply to the engine's thread, once; a request dropped without one
    // ends its connection there too. Meanwhile the engine keeps the session: it ends
    // on the engine's thread, or with the engine.
    static HttpEngine::Answer answerFor(const std::shared_ptr<Session> &session)
    {
        HttpEngine::Core *core = session->m_core.get();
        core->handling.emplace(session.get(), session);
        struct Pending
        {
            std::weak_ptr<HttpEngine::Core> core;
            Session *key = nullptr;
            bool answered = false;
            void post(std::optional<FramedReply> reply)
            {
                answered = true;
                const auto alive = core.lock();
                if (!alive || !alive->io)
                    return;
                asio::post(*alive->io, [core = alive.get(), key = key, reply = std::move(reply)]() mutable {
                    const auto it = core->handling.find(key);
                    if (it == core->handling.end())
                        return;
                    const std::shared_ptr<Session> session = std::move(it->second);
                    core->handling.erase(it);
                    if (reply)
                        session->reply(std::move(*reply));
                    else
                        session->abandon();
                });
            }
            ~Pending()
            {
                if (!answered)
                    post(std::nullopt);
            }
        };
        auto pending = std::make_shared<Pending>();
        pending->core = session->m_core;
        pending->key = session.get();
        return [pending](FramedReply reply) {
            if (!pending->answered)
                pending->post(std::move(reply));
        };
    }

    void written(error_code ec)
    {
        if (m_phase != Phase::Writing)
            return;
        m_response.reset();
        m_reply = FramedReply();
        releaseReply();
        releaseBody();
        if (ec) {
            close();
            return;
        }
        if (m_closeAfterReply) {
            linger();
            return;
        }
        readNext();
    }

    void refuse(int status, const QByteArray &reason)
    {
        releaseBody();
        releaseReply();
        if (m_counted) {
            m_core->leave(m_client);
            m_counted = false;
        }
        m_parser.reset();
        m_core->onRefusal(status, reason);
        m_phase = Phase::Refusing;
        m_answer = refusal(status, reason);
        expireIn(m_core->limits.headTimeoutMs);
        asio::async_write(m_socket, asio::buffer(m_answer), [self = shared_from_this()](error_code ec, std::size_t) {
            if (self->m_phase != Phase::Refusing)
                return;
            if (ec)
                self->close();
            else
                self->linger();
        });
    }

    // The last reply is out: the connection ends once the client closes its side, or
    // after a moment; what it still sends meanwhile is dropped (closing with unread
    // bytes would reset the connection, and the reply could be lost with it).
    void linger()
    {
        m_phase = Phase::Linger;
        error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_send, ignored);
        expireIn(kLingerMs);
        drop();
    }

    void drop()
    {
        m_socket.async_read_some(asio::buffer(m_sink), [self = shared_from_this()](error_code ec, std::size_t) {
            if (self->m_phase != Phase::Linger)
                return;
            if (ec)
                self->close();
            else
                self->drop();
        });
    }

    void close()
    {
        if (m_phase == Phase::Closed)
            return;
        m_phase = Phase::Closed;
        stopTimer();
        releaseBody();
        releaseReply();
        error_code ignored;
        m_socket.close(ignored);
    }

    void releaseBody()
    {
        if (m_reserved > 0)
            m_core->release(m_client, m_reserved);
        m_reserved = 0;
    }

    void releaseReply()
    {
        if (m_held > 0)
            m_core->letGo(m_client, m_held);
        m_held = 0;
    }

    std::shared_ptr<HttpEngine::Core> m_core;
    tcp::socket m_socket;
    asio::steady_timer m_timer;
    unsigned m_generation = 0;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    std::optional<http::response<http::span_body<const char>>> m_response;
    FramedReply m_reply;
    std::string m_answer;
    char m_sink[16384];
    std::string m_client;
    Phase m_phase = Phase::Head;
    QByteArray m_late; // why the request in progress timed out
    QElapsedTimer m_bodyClock;  // from the end of the body's header block
    qint64 m_lastArrivalMs = 0; // on m_bodyClock
    qint64 m_reserved = 0; // of the body, from its head until its reply is sent
    qint64 m_held = 0;     // of the reply being sent
    bool m_counted = false;
    bool m_closeAfterReply = false;
};

} // namespace

void HttpEngine::Core::accept()
{
    acceptor->async_accept([this](error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted)
            return;
        if (ec) {
            // Out of file handles: try again a little later instead of staying deaf.
            acceptPause->expires_after(std::chrono::milliseconds(200));
            acceptPause->async_wait([this](error_code waited) {
                if (!waited)
                    accept();
            });
            return;
        }
        error_code peerError;
        const tcp::endpoint peer = socket.remote_endpoint(peerError);
        if (!peerError) {
            // Replies go out whole at once; waiting to fill segments would only delay them.
            socket.set_option(tcp::no_delay(true), peerError);
            // What the system holds of replies a client does not take is bounded too:
            // the rest waits here, counted against the client's share.
            socket.set_option(asio::socket_base::send_buffer_size(kSendBuffer), peerError);
            std::string client = peer.address().to_string();
            const QByteArray full = admit(client);
            // The session keeps the engine alive; the engine does not keep it.
            auto session = std::make_shared<Session>(self.lock(), std::move(socket), std::move(client));
            if (full.isEmpty()) {
                session->start();
            } else {
                session->refuseNow(503, full);
            }
        }
        accept();
    });
}

HttpEngine::HttpEngine(const ConnectionLimits &limits, OnRequest onRequest, OnRefusal onRefusal)
    : m_core(std::make_shared<Core>(limits, std::move(onRequest), std::move(onRefusal)))
{
    m_core->self = m_core;
}

HttpEngine::~HttpEngine()
{
    if (m_thread.joinable()) {
        asio::post(*m_core->io, [core = m_core.get()] {
            error_code ignored;
            core->acceptor->close(ignored);
            core->acceptPause->cancel();
        });
        m_core->io->stop();
        m_thread.join();
    }
    // The sessions still queued end here, while the shares they release into remain.
    m_core->handling.clear();
    m_core->acceptPause.reset();
    m_core->acceptor.reset();
    m_core->io.reset();
}

quint16 HttpEngine::listen(const QHostAddress &address, quint16 port)
{
    error_code ec;
    const auto ip = asio::ip::make_address(address.toString().toStdString(), ec);
    if (ec)
        return 0;
    const tcp::endpoint endpoint(ip, port);
    tcp::acceptor &acceptor = m_core->acceptor.emplace(*m_core->io);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    // Connections waiting to be taken: as many as may be open, so that a burst of them
    // is not dropped by the system and tried again a second later.
    if (!ec)
        acceptor.listen(m_core->limits.maxConnections, ec);
    if (ec) {
        m_core->acceptor.reset();
        return 0;
    }
    const quint16 bound = acceptor.local_endpoint().port();
    m_core->acceptPause.emplace(*m_core->io);
    m_core->accept();
    m_thread = std::thread([core = m_core.get()] { core->io->run(); });
    return bound;
}

HttpEngine::Peaks HttpEngine::peaks() const
{
    return Peaks {m_core->peakClientBodies.load(std::memory_order_relaxed),
                  m_core->peakClientReplies.load(std::memory_order_relaxed)};
}

int connectionCapFor(int servers)
{
    rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 64;
    if (files.rlim_cur < files.rlim_max) {
        rlimit raised = files;
        raised.rlim_cur = qMin<rlim_t>(files.rlim_max, 8192);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0)
            files = raised;
    }
    // Leave room for the state database, pictures being read and the process's own.
    const qint64 available = qint64(files.rlim_cur) - 64;
    return int(qBound(qint64(16), available / qMax(1, servers), qint64(1024)));
}
