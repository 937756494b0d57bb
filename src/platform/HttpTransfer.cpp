#include "platform/HttpTransfer.h"

#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <utility>
#include <curl/curl.h>

namespace {
qint64 g_bytesHeld = 0;
qint64 g_mostBytesHeld = 0;

QSet<HttpTransfer *> &running()
{
    static QSet<HttpTransfer *> transfers;
    return transfers;
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// 127.0.0.0/8, ::1 (also as an IPv4-mapped address), "localhost" and its subdomains.
bool isLoopback(const QUrl &url)
{
    QString host = url.host().toLower();
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost")))
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}
} // namespace

// The state of one request on the wire (one hop of a transfer).
struct HttpTransfer::Hop
{
    CURL *easy = nullptr;
    curl_slist *headers = nullptr;
    QUrl url;
    bool post = false;
    int status = 0;
    qint64 declared = -1; // the Content-Length, -1 without one
    bool tooLarge = false;
    bool encoded = false; // a Content-Encoding that libcurl decodes
    QByteArray contentType;
    QByteArray location;
    QList<QByteArray> setCookies;

    ~Hop()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headers)
            curl_slist_free_all(headers);
    }
    // A redirect whose body is not kept: it is followed or refused.
    bool redirecting(const HttpTransfer *transfer) const
    {
        return transfer->m_request.mayRedirect && isRedirect(status) && !location.isEmpty();
    }
};

// The process's one multi handle, on the main thread: each socket that libcurl
// watches has a notifier, and libcurl's time-out is a timer. Sockets are read when
// their notifier fires, that is when the event loop runs, and in one turn of the loop
// only until the transfers have taken kBytesPerTurn: a transfer that would take more
// is paused (libcurl stops reading its socket, keeping what it has read but not
// handed over) and goes on in the next turn, so the loop keeps turning however fast
// the peers send.
class HttpTransfer::Engine : public QObject
{
public:
    static Engine *instance()
    {
        static QPointer<Engine> engine;
        if (!engine) {
            static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
            Q_UNUSED(initialised);
            engine = new Engine(QCoreApplication::instance());
        }
        return engine;
    }

    bool add(HttpTransfer *transfer, CURL *easy)
    {
        if (curl_multi_add_handle(m_multi, easy) != CURLM_OK)
            return false;
        m_transfers.insert(transfer);
        return true;
    }

    void remove(HttpTransfer *transfer, CURL *easy)
    {
        m_transfers.remove(transfer);
        // A handle whose name is still being looked up is removed without waiting for
        // the lookup (CURLOPT_QUICK_EXIT on every handle).
        curl_multi_remove_handle(m_multi, easy);
    }

    // Whether a transfer may take length more bytes in this turn of the event loop;
    // when it may not, it waits for the next.
    bool take(HttpTransfer *transfer, qint64 length)
    {
        if (!m_turn.isActive())
            m_turn.start();
        if (m_takenThisTurn >= kBytesPerTurn) {
            m_paused.append({transfer, transfer->m_hop->easy});
            return false;
        }
        m_takenThisTurn += length;
        return true;
    }

    static Engine *existing() { return s_engine; }

private:
    struct Watch
    {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    explicit Engine(QObject *parent)
        : QObject(parent)
    {
        s_engine = this;
        m_multi = curl_multi_init();
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &Engine::onSocket);
        curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &Engine::onTimer);
        curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        connect(&m_turn, &QTimer::timeout, this, &Engine::nextTurn);
    }

    ~Engine() override
    {
        // Transfers still running lose their connection; they learn it when they go.
        const QSet<HttpTransfer *> transfers = m_transfers;
        for (HttpTransfer *transfer : transfers) {
            if (transfer->m_hop && transfer->m_hop->easy)
                curl_multi_remove_handle(m_multi, transfer->m_hop->easy);
        }
        m_transfers.clear();
        for (auto it = m_watches.begin(); it != m_watches.end(); ++it)
            delete it.value();
        curl_multi_cleanup(m_multi);
        s_engine = nullptr;
    }

    static int onSocket(CURL *, curl_socket_t socket, int what, void *engineData, void *)
    {
        auto *engine = static_cast<Engine *>(engineData);
        engine->watch(socket, what);
        return 0;
    }

    static int onTimer(CURLM *, long timeoutMs, void *engineData)
    {
        auto *engine = static_cast<Engine *>(engineData);
        if (timeoutMs < 0)
            engine->m_timer.stop();
        else
            engine->m_timer.start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    void watch(curl_socket_t socket, int what)
    {
        Watch *w = m_watches.value(socket);
        if (what == CURL_POLL_REMOVE) {
            if (w) {
                m_watches.remove(socket);
                retire(w->read);
                retire(w->write);
                delete w;
            }
            return;
        }
        if (!w) {
            w = new Watch;
            m_watches.insert(socket, w);
        }
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (wantRead && !w->read) {
            w->read = new QSocketNotifier(qintptr(socket), QSocketNotifier::Read, this);
            connect(w->read, &QSocketNotifier::activated, this,
                    [this, socket] { act(socket, CURL_CSELECT_IN); });
        }
        if (wantWrite && !w->write) {
            w->write = new QSocketNotifier(qintptr(socket), QSocketNotifier::Write, this);
            connect(w->write, &QSocketNotifier::activated, this,
                    [this, socket] { act(socket, CURL_CSELECT_OUT); });
        }
        if (w->read)
            w->read->setEnabled(wantRead);
        if (w->write)
            w->write->setEnabled(wantWrite);
    }

    // A notifier may be the one whose signal is being handled: it is switched off
    // now and deleted from the event loop.
    static void retire(QSocketNotifier *notifier)
    {
        if (!notifier)
            return;
        notifier->setEnabled(false);
        notifier->disconnect();
        notifier->deleteLater();
    }

    // A new turn of the event loop: the paused transfers go on, in the order they
    // were paused (one that pauses again waits behind the others).
    void nextTurn()
    {
        m_takenThisTurn = 0;
        const QList<Paused> paused = std::exchange(m_paused, {});
        for (const Paused &p : paused) {
            HttpTransfer *transfer = p.transfer;
            // Gone, ended, or on its next hop meanwhile.
            if (!transfer || !m_transfers.contains(transfer) || !transfer->m_hop || transfer->m_hop->easy != p.easy)
                continue;
            // What libcurl kept is handed over inside this call; a transfer refused
            // there (its limit passed) ends here.
            const CURLcode code = curl_easy_pause(p.easy, CURLPAUSE_CONT);
            if (code != CURLE_OK) {
                remove(transfer, p.easy);
                transfer->hopDone(int(code));
            }
        }
        collect();
    }

    void act(curl_socket_t socket, int events)
    {
        int running = 0;
        curl_multi_socket_action(m_multi, socket, events, &running);
        collect();
    }

    void collect()
    {
        // Finished transfers are handed over one at a time, outside libcurl's
        // callbacks: a handler may start or end other transfers.
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL *easy = message->easy_handle;
            const CURLcode code = message->data.result;
            HttpTransfer *transfer = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char **>(&transfer));
            remove(transfer, easy);
            if (transfer)
                transfer->hopDone(int(code));
        }
    }

    struct Paused
    {
        QPointer<HttpTransfer> transfer;
        CURL *easy = nullptr;
    };

    static inline Engine *s_engine = nullptr;
    CURLM *m_multi = nullptr;
    QTimer m_timer;
    QTimer m_turn; // the next turn of the event loop
    qint64 m_takenThisTurn = 0;
    QList<Paused> m_paused;
    QHash<curl_socket_t, Watch *> m_watches;
    QSet<HttpTransfer *> m_transfers;
};

HttpTransfer::HttpTransfer(QObject *parent)
    : QObject(parent)
{
}

HttpTransfer::~HttpTransfer()
{
    abort();
}

QObject *HttpTransfer::engine()
{
    return Engine::instance();
}

QList<QUrl> HttpTransfer::runningTransfers()
{
    QList<QUrl> urls;
    for (const HttpTransfer *transfer : std::as_const(running()))
        urls.append(transfer->m_hop ? transfer->m_hop->url : transfer->m_request.url);
    return urls;
}

qint64 HttpTransfer::bytesHeld()
{
    return g_bytesHeld;
}

qint64 HttpTransfer::mostBytesHeld()
{
    return g_mostBytesHeld;
}

void HttpTransfer::resetMostBytesHeld()
{
    g_mostBytesHeld = g_bytesHeld;
}

void HttpTransfer::hold(qint64 bytes)
{
    g_bytesHeld += bytes;
    g_mostBytesHeld = qMax(g_mostBytesHeld, g_bytesHeld);
}

void HttpTransfer::start(const Request &request, Finished finished)
{
    Q_ASSERT_X(!m_started, "HttpTransfer", "a transfer sends one request");
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    running().insert(this);
    m_request = request;
    m_finished = std::move(finished);
    sendHop(request.url, request.post);
}

void HttpTransfer::sendHop(const QUrl &url, bool post)
{
    delete m_hop;
    m_hop = new Hop;
    Hop &hop = *m_hop;
    hop.url = url;
    hop.post = post;
    const QString scheme = url.scheme().toLower();
    CURL *easy = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty()
        ? curl_easy_init()
        : nullptr;
    if (!easy) {
        // Never inside the caller's call: the failure comes from the event loop.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_running)
                    return;
                Reply reply;
                reply.outcome = Outcome::CannotConnect;
                reply.url = m_hop ? m_hop->url : QUrl();
                finish(reply);
            },
            Qt::QueuedConnection);
        return;
    }
    hop.easy = easy;
    const QByteArray address = url.adjusted(QUrl::RemoveFragment).toEncoded();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // libcurl looks names up on threads of its own; a transfer that ends while its
    // lookup runs (aborted, out of time, the application quitting) leaves that thread
    // to finish alone instead of waiting for it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // The environment's proxy (http_proxy, https_proxy, all_proxy, with no_proxy)
    // serves every host but this machine's own: loopback is always asked directly.
    if (isLoopback(url))
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    // The body is decoded before it is counted: the limit is on what the
    // application keeps, not on what came over the wire.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Mozilla/5.0");
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    // A server never answers "100 Continue" before the body: send it at once.
    hop.headers = curl_slist_append(hop.headers, "Expect:");
    if (m_request.cookies) {
        QByteArray cookie;
        for (const QNetworkCookie &c : m_request.cookies->cookiesForUrl(url)) {
            if (!cookie.isEmpty())
                cookie += "; ";
            cookie += c.toRawForm(QNetworkCookie::NameAndValueOnly);
        }
        if (!cookie.isEmpty())
            hop.headers = curl_slist_append(hop.headers, QByteArray("Cookie: " + cookie).constData());
    }
    if (post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_request.body.constData());
        if (!m_request.contentType.isEmpty())
            hop.headers =
                curl_slist_append(hop.headers, QByteArray("Content-Type: " + m_request.contentType).constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, hop.headers);

    if (!Engine::instance()->add(this, easy)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_running)
                    hopDone(int(CURLE_FAILED_INIT));
            },
            Qt::QueuedConnection);
    }
}

size_t HttpTransfer::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<HttpTransfer *>(self);
    Hop *hop = transfer->m_hop;
    const size_t length = size * count;
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new response (after "100 Continue", say): its headers start afresh.
        const QList<QByteArray> words = line.split(' ');
        hop->status = words.size() > 1 ? words.at(1).toInt() : 0;
        hop->contentType.clear();
        hop->location.clear();
        hop->setCookies.clear();
        hop->declared = -1;
        hop->encoded = false;
        return length;
    }
    if (line.isEmpty()) {
        if (hop->status >= 100 && hop->status < 200)
            return length;
        // A body declared larger than the limit is refused before a byte of it.
        if (hop->declared > transfer->m_request.maxBodyBytes && !hop->redirecting(transfer)) {
            hop->tooLarge = true;
            return 0; // ends the exchange
        }
        // Cookies of every response that names some, redirects included, as the jar allows.
        if (transfer->m_request.cookies && !hop->setCookies.isEmpty()) {
            QList<QNetworkCookie> cookies;
            for (const QByteArray &header : std::as_const(hop->setCookies))
                cookies += QNetworkCookie::parseCookies(header);
            transfer->m_request.cookies->setCookiesFromUrl(cookies, hop->url);
        }
        return length;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-type") {
        hop->contentType = value;
    } else if (name == "location") {
        hop->location = value;
    } else if (name == "content-encoding") {
        hop->encoded = !value.isEmpty() && value.toLower() != "identity";
    } else if (name == "set-cookie") {
        hop->setCookies.append(value);
    } else if (name == "content-length") {
        bool ok = false;
        const qint64 declared = value.toLongLong(&ok);
        hop->declared = ok ? declared : -1;
    }
    return length;
}

size_t HttpTransfer::onBody(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<HttpTransfer *>(self);
    Hop *hop = transfer->m_hop;
    const size_t length = size * count;
    // Every body byte counts, a redirect's too: the byte past the limit is refused,
    // which ends the exchange and closes its connection.
    if (transfer->m_received + qint64(length) > qMax<qint64>(0, transfer->m_request.maxBodyBytes)) {
        hop->tooLarge = true;
        return 0;
    }
    // Within this turn's share, or paused until the next turn: libcurl keeps the
    // bytes and hands them over again then. A compressed body is not paused: libcurl
    // would keep all it decodes from its last read, which a small read can make
    // large; its bytes are counted and cut at the limit as they come.
    if (Engine *engine = Engine::existing(); engine && !hop->encoded && !engine->take(transfer, qint64(length)))
        return CURL_WRITEFUNC_PAUSE;
    transfer->m_received += qint64(length);
    if (hop->redirecting(transfer))
        return length;
    transfer->m_body.append(data, qsizetype(length));
    transfer->hold(qint64(length));
    return length;
}

void HttpTransfer::hopDone(int result)
{
    const auto code = CURLcode(result);
    Hop &hop = *m_hop;
    Reply reply;
    reply.status = hop.status;
    reply.contentType = hop.contentType;
    reply.url = hop.url;
    if (hop.tooLarge) {
        reply.outcome = Outcome::TooLarge;
    } else if (code == CURLE_OK && hop.redirecting(this)) {
        const QUrl target = hop.url.resolved(QUrl::fromEncoded(hop.location));
        if (!target.isValid() || !m_request.mayRedirect(hop.url, target)) {
            reply.outcome = Outcome::RedirectRefused;
        } else if (++m_redirects > kMaxRedirects) {
            reply.outcome = Outcome::Failed;
        } else {
            const bool post = hop.post && (hop.status == 307 || hop.status == 308);
            g_bytesHeld -= m_body.size();
            m_body.clear();
            m_received = 0;
            sendHop(target, post);
            return;
        }
    } else if (code == CURLE_OK) {
        reply.outcome = Outcome::Done;
    } else {
        switch (code) {
        case CURLE_URL_MALFORMAT:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_RESOLVE_HOST:
            reply.outcome = Outcome::CannotConnect;
            break;
        case CURLE_COULDNT_CONNECT: {
            long osError = 0;
            curl_easy_getinfo(hop.easy, CURLINFO_OS_ERRNO, &osError);
            reply.outcome = osError == ENETUNREACH || osError == ENETDOWN ? Outcome::NotConnected
                                                                          : Outcome::CannotConnect;
            break;
        }
        case CURLE_OPERATION_TIMEDOUT:
            reply.outcome = Outcome::TimedOut;
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            reply.outcome = Outcome::ConnectionLost;
            break;
        default:
            reply.outcome = Outcome::Failed;
            break;
        }
    }
    if (reply.outcome == Outcome::Done) {
        g_bytesHeld -= m_body.size();
        reply.body = std::move(m_body);
        m_body = QByteArray();
    }
    finish(reply);
}

void HttpTransfer::finish(Reply &reply)
{
    reply.received = m_received;
    release();
    m_running = false;
    running().remove(this);
    Finished finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished)
        finished(reply);
}

void HttpTransfer::release()
{
    g_bytesHeld -= m_body.size();
    m_body = QByteArray();
    if (m_hop) {
        if (m_hop->easy && Engine::existing())
            Engine::existing()->remove(this, m_hop->easy);
        delete m_hop;
        m_hop = nullptr;
    }
}

void HttpTransfer::abort()
{
    if (!m_started)
        return;
    release();
    m_running = false;
    running().remove(this);
    m_finished = nullptr;
}
