/*
 * Tests HttpClient against a local scripted HTTP peer: each test sets up the peer's replies, sends
 * one request, and waits in the event loop until a handler marks its Outcome as done. It then
 * checks both what the peer received (method, path, headers, form, query, multipart parts) and
 * what the client reported (body, error kind, text, status code, bytes received). Clients from
 * jsonClient() are never deleted here; the tests expect each client to go away by itself after its
 * request's callback. Settings shared across clients, such as the default timeout and the cookie
 * host list, are put back by cleanup() or by guards.
 */
#include "platform/HttpClient.h"
#include "support/Guards.h"
#include "support/NobodyListens.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"

#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <optional>

namespace {
// Given to every client that jsonClient() makes. Because text/html and text/plain are accepted, a
// JSON body served under those types passes the type check, so the "html page as json" row fails
// on parsing, not on type.
const QStringList kJsonTypes = {"application/json", "text/html", "text/json", "text/javascript", "text/plain"};

// Holds what the handlers saw. Tests poll done through QTRY; calls is raised by both handlers, so
// a count of 1 shows that exactly one of them ran, once.
struct Outcome
{
    bool done = false;
    bool succeeded = false;
    int calls = 0;
    HttpResponse response;
    HttpError error;
    // Compared against the main thread's id to show where the callback ran.
    Qt::HANDLE thread = nullptr;
};

// Heap-allocated with no parent and not deleted by the tests, which rely on the client cleaning
// itself up once its request finishes.
HttpClient *jsonClient()
{
    auto *client = new HttpClient;
    client->setAcceptableContentTypes(kJsonTypes);
    return client;
}

// The handler writes through the raw pointer, so the Outcome must still be alive when it runs;
// each test waits on done before its Outcome leaves scope.
HttpClient::SuccessHandler onSuccess(Outcome *o)
{
    return [o](const HttpResponse &r) {
        o->done = true;
        o->succeeded = true;
        o->calls++;
        o->response = r;
        o->thread = QThread::currentThreadId();
    };
}

// Same as onSuccess, but it clears succeeded and keeps the error, so a late failure would
// overwrite an earlier success.
HttpClient::FailureHandler onFailure(Outcome *o)
{
    return [o](const HttpError &e) {
        o->done = true;
        o->succeeded = false;
        o->calls++;
        o->error = e;
        o->thread = QThread::currentThreadId();
    };
}
} // namespace

class TestHttpClient : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test function, so a default timeout changed in one test does not reach the
    // next; the sixty-second check expects 60000 in the state this call leaves.
    void cleanup() { HttpClient::setDefaultTimeout(0); }

    // The phone value holds space and each character a form encoding treats specially (+ & = / ? #
    // %), next to a non-ASCII name, an integer, a bool and a null value. The round trip through
    // the peer's decoder shows each is escaped rather than passed raw.
    void formPostEncodesEveryCharacter()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"ok":1})"));
        Outcome o;
        const QVariantMap params {{"phone", "a+b c&d=e/?#%"},
                                  {"name", QStringLiteral("张三")},
                                  {"sex", qint64(2)},
                                  {"flag", true},
                                  {"absent", QVariant()}};
        jsonClient()->POST(QUrl(peer.url("/index/UserLogin")), params, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY(o.done);
        QVERIFY(o.succeeded);
        QCOMPARE(o.response.json.toObject().value("ok").toInt(), 1);
        const auto req = peer.lastRequest();
        QCOMPARE(req.method, QByteArray("POST"));
        QCOMPARE(req.path, QString("/index/UserLogin"));
        QVERIFY(req.headers.value("content-type").startsWith("application/x-www-form-urlencoded"));
        const QVariantMap form = req.formItems();
        QCOMPARE(form.value("phone").toString(), QString("a+b c&d=e/?#%"));
        QCOMPARE(form.value("name").toString(), QStringLiteral("张三"));
        QCOMPARE(form.value("sex").toString(), QString("2"));
        // A bool goes on the wire as "1", not "true".
        QCOMPARE(form.value("flag").toString(), QString("1"));
        // An invalid QVariant is left out entirely, not sent as an empty value, so 5 params give 4
        // form items.
        QVERIFY(!form.contains("absent"));
        QCOMPARE(form.size(), 4);
    }

    // The "q" value checks that a literal + is escaped and not read back as a space, and that &
    // does not split the item.
    void getPutsParametersInTheQuery()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({"code":"10000"})"));
        Outcome o;
        jsonClient()->GET(QUrl(peer.url("/news/getNews")), {{"classid", qint64(102)}, {"d", 0}, {"q", "x y+z&w"}},
                          onSuccess(&o), onFailure(&o));
        QTRY_VERIFY(o.done);
        QVERIFY(o.succeeded);
        const auto req = peer.lastRequest();
        QCOMPARE(req.method, QByteArray("GET"));
        QCOMPARE(req.path, QString("/news/getNews"));
        // GET sends no body; everything travels in the query string.
        QVERIFY(req.body.isEmpty());
        const QVariantMap q = req.queryItems();
        QCOMPARE(q.value("classid").toString(), QString("102"));
        QCOMPARE(q.value("d").toString(), QString("0"));
        QCOMPARE(q.value("q").toString(), QString("x y+z&w"));
        QCOMPARE(q.size(), 3);
    }

    // The client objects share one cookie jar, limited to the hosts that
    // setCookieHosts() names: a cookie that one port of such a host sets goes back to
    // its other ports (the SMS check's proof to the detection server, say); a host
    // outside the list neither keeps one nor gets one.
    void cookiesStayWithTheServerHosts()
    {
        // Two peers, so a cookie one sets can be looked for in requests to the other.
        ScriptedHttpPeer setter, other;
        QStringList hosts;
        // Put back before the list goes, also when a check fails here.
        std::optional<CookieHostsGuard> cookieHosts;
        // The function reads hosts by reference, so each later assignment to hosts changes the
        // list the client sees without building a new guard.
        cookieHosts.emplace([&hosts] { return hosts; });
        // Sends one POST to the given peer, adding a Set-Cookie header to its reply when asked,
        // and returns the Cookie header that peer received. The "<no reply>" marker turns a lost
        // reply into a mismatch instead of a hang.
        const auto exchange = [](ScriptedHttpPeer &peer, const QByteArray &setCookie) {
            ScriptedHttpPeer::Reply reply = ScriptedHttpPeer::Reply::json(R"({"status":200})");
            if (!setCookie.isEmpty())
                reply.headers.append({"Set-Cookie", setCookie});
            peer.enqueue(reply);
            Outcome o;
            jsonClient()->POST(QUrl(peer.url("/sms/verifyCode")), {{"code", "K7QX"}}, onSuccess(&o), onFailure(&o));
            if (!TestWaits::waitFor([&o] { return o.done; }, 10000))
                return QByteArray("<no reply>");
            return peer.lastRequest().headers.value("cookie");
        };
        // Not one of the hosts: the cookie is not kept.
        exchange(setter, "proof=first; Path=/; HttpOnly");
        hosts = QStringList {"127.0.0.1"};
        // Proves the first cookie was not kept once the host was added.
        QCOMPARE(exchange(other, {}), QByteArray());
        // One of the hosts: kept, and sent to another port of the host.
        exchange(setter, "proof=second; Path=/; HttpOnly; Max-Age=600");
        // Set through setter, it reaches other: the jar is keyed by host, not by port.
        QCOMPARE(exchange(other, {}), QByteArray("proof=second"));
        QCOMPARE(exchange(setter, {}), QByteArray("proof=second"));
        // The host leaves the list: nothing is sent to it any more.
        hosts = QStringList {"example.invalid"};
        // The cookie is still stored, but the host's removal from the list stops it being sent.
        QCOMPARE(exchange(other, {}), QByteArray());
        cookieHosts.reset(); // no function: no host keeps any
        // After the guard is gone, even the peer that set the cookie gets none.
        QCOMPARE(exchange(setter, {}), QByteArray());
    }

    void multipartCarriesFieldsAndFiles()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json(R"({})"));
        Outcome o;
        // Holds high bytes, a CR LF and a pair of dashes, so the body must be carried as binary
        // and must not break the multipart framing.
        static const char raw[] = "\xff\xd8\xff\xe0 not really \r\n-- a jpeg";
        // sizeof raw - 1 drops the terminating NUL, so the part is exactly the literal's bytes.
        const QByteArray jpeg(raw, sizeof raw - 1);
        jsonClient()->POSTMultipart(QUrl(peer.url("/up")), {{"sid", "Session"}},
                                    {HttpFilePart {"imagefile", "avatar.jpg", "image/jpeg", jpeg}}, onSuccess(&o),
                                    onFailure(&o));
        QTRY_VERIFY(o.done);
        QVERIFY(o.succeeded);
        const auto req = peer.lastRequest();
        QVERIFY(req.headers.value("content-type").startsWith("multipart/form-data"));
        const auto parts = req.multipartParts();
        // Fields come before files, in the order given.
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts[0].name, QString("sid"));
        QCOMPARE(parts[0].data, QByteArray("Session"));
        QCOMPARE(parts[1].name, QString("imagefile"));
        QCOMPARE(parts[1].fileName, QString("avatar.jpg"));
        QCOMPARE(parts[1].contentType, QByteArray("image/jpeg"));
        QCOMPARE(parts[1].data, jpeg);
    }

    // raw picks the Raw serializer over Json; kind -1 marks a success row, and -2 a failure whose
    // kind is not checked.
    void replyChecks_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("kind");

        // An empty list; the "raw, any type" row shows it accepts every type.
        const auto any = QStringList();
        QTest::newRow("200 json") << ScriptedHttpPeer::Reply::json("{}") << false << kJsonTypes << true << -1;
        // 299 is still inside the 2xx range that succeeds; the "300" row fails with BadStatus.
        QTest::newRow("299 json") << ScriptedHttpPeer::Reply::json("{}", 299) << false << kJsonTypes << true << -1;
        // The type match ignores letter case and the charset parameter.
        QTest::newRow("content type with charset and capitals")
            << ScriptedHttpPeer::Reply::make(200, "Text/HTML; charset=UTF-8", "[1]") << false << kJsonTypes << true
            << -1;
        // A JSON body does not rescue a 500: the status is judged before the body.
        QTest::newRow("500") << ScriptedHttpPeer::Reply::json(R"({"code":"10000"})", 500) << false << kJsonTypes
                             << false << int(HttpError::BadStatus);
        QTest::newRow("404 html") << ScriptedHttpPeer::Reply::make(404, "text/html", "<html>gone</html>") << false
                                  << kJsonTypes << false << int(HttpError::BadStatus);
        QTest::newRow("300") << ScriptedHttpPeer::Reply::json("{}", 300) << false << kJsonTypes << false
                             << int(HttpError::BadStatus);
        // text/html is accepted here, so this fails on parsing, as BadData.
        QTest::newRow("html page as json")
            << ScriptedHttpPeer::Reply::make(200, "text/html", "<html><body>Error</body></html>") << false << kJsonTypes
            << false << int(HttpError::BadData);
        QTest::newRow("not json") << ScriptedHttpPeer::Reply::json("{\"code\": 100") << false << kJsonTypes << false
                                  << int(HttpError::BadData);
        QTest::newRow("unaccepted type") << ScriptedHttpPeer::Reply::make(200, "application/xml", "{}") << false
                                         << kJsonTypes << false << int(HttpError::UnacceptableContentType);
        // A missing Content-Type fails the type check, just as a wrong one does.
        QTest::newRow("no content type") << ScriptedHttpPeer::Reply::make(200, "", "{}") << false << kJsonTypes << false
                                         << int(HttpError::UnacceptableContentType);
        // An empty body succeeds even under a type that is not accepted.
        QTest::newRow("empty body is not type checked")
            << ScriptedHttpPeer::Reply::make(200, "application/xml", "") << false << kJsonTypes << true << -1;
        QTest::newRow("raw, any type") << ScriptedHttpPeer::Reply::make(200, "application/octet-stream", "\x01\x02")
                                       << true << any << true << -1;
        // Raw mode still applies the accepted list.
        QTest::newRow("raw, text/plain refused")
            << ScriptedHttpPeer::Reply::make(200, "text/plain", "<p>x</p>") << true << QStringList {"text/html"}
            << false << int(HttpError::UnacceptableContentType);
        QTest::newRow("connection closed without reply")
            << ScriptedHttpPeer::Reply::close() << false << kJsonTypes << false << int(HttpError::ConnectionLost);
        // The kind for an unparsable status line is left unchecked (-2); only the failure and a
        // non-empty text are asserted.
        QTest::newRow("garbage status line")
            << ScriptedHttpPeer::Reply::raw("NOT HTTP AT ALL\r\n\r\n") << false << kJsonTypes << false << -2;
    }

    void replyChecks()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        QFETCH(bool, raw);
        QFETCH(QStringList, accepted);
        QFETCH(bool, succeeds);
        QFETCH(int, kind);

        ScriptedHttpPeer peer;
        // With setDefaultReply every request gets this reply, so a client retry cannot pass by
        // meeting an empty queue.
        peer.setDefaultReply(reply); // the same also when the client tries again
        Outcome o;
        // Built directly rather than through jsonClient(), so the accepted list comes from the
        // row.
        auto *client = new HttpClient;
        client->setAcceptableContentTypes(accepted);
        client->setReplySerializer(raw ? HttpClient::ReplySerializer::Raw : HttpClient::ReplySerializer::Json);
        client->GET(QUrl(peer.url("/x")), {}, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY(o.done);
        QCOMPARE(o.succeeded, succeeds);
        if (succeeds) {
            // In both serializer modes the response keeps the exact body bytes.
            QCOMPARE(o.response.body, reply.body);
        } else {
            if (kind >= 0)
                QCOMPARE(int(o.error.kind), kind);
            QVERIFY(!o.error.description.isEmpty());
        }
        // exactly one callback, also after the event loop ran a while longer
        QTest::qWait(20);
        QCOMPARE(o.calls, 1);
    }

    void statusErrorCarriesCodeInItsText()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(503, "text/html", "<h1>busy</h1>"));
        Outcome o;
        jsonClient()->GET(QUrl(peer.url("/x")), {}, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY(o.done);
        // The status code reaches the error object even though the body is HTML.
        QCOMPARE(o.error.statusCode, 503);
        QVERIFY2(o.error.description.contains("503"), qPrintable(o.error.description));
    }

    // Failure texts are our own short Chinese descriptions: never the network
    // layer's English text, which can name the address with its query string.
    void failureTextsAreOurOwn_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::addColumn<int>("kind");
        QTest::newRow("unsupported scheme")
            << "ftp" << ScriptedHttpPeer::Reply::json("{}") << int(HttpError::CannotConnect);
        QTest::newRow("404") << "http" << ScriptedHttpPeer::Reply::make(404, "text/html", "<p>gone</p>")
                             << int(HttpError::BadStatus);
        QTest::newRow("not http") << "http" << ScriptedHttpPeer::Reply::raw("NOT HTTP AT ALL\r\n\r\n") << -1;
        QTest::newRow("closed") << "http" << ScriptedHttpPeer::Reply::close() << -1;
    }

    void failureTextsAreOurOwn()
    {
        QFETCH(QString, scheme);
        QFETCH(ScriptedHttpPeer::Reply, reply);
        QFETCH(int, kind);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(reply);
        QUrl url(peer.url("/customer/customerEdit"));
        url.setScheme(scheme);
        Outcome o;
        // A token in the query means any leaked address would bring Latin letters into the text.
        jsonClient()->GET(url, {{"sid", "Session"}, {"token", "SECRETTOKEN"}}, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY(o.done);
        QVERIFY(!o.succeeded);
        if (kind >= 0)
            QCOMPARE(int(o.error.kind), kind);
        const QString text = o.error.description;
        QVERIFY(!text.isEmpty());
        // No Latin letter at all is allowed: an address, query value or English message would
        // fail, while digits such as a status code pass.
        QVERIFY2(!text.contains(QRegularExpression("[A-Za-z]")), qPrintable(text));
        // The text equals describe(kind, statusCode), so it is built from those two values alone.
        QCOMPARE(text, HttpClient::describe(o.error.kind, o.error.statusCode));
    }

    // A reply past the size limit of its kind is cut off where it passes the limit
    // and fails as a transport failure does, whether it declares its length, never
    // ends, or comes in one chunk declared larger than any memory; one within the
    // limit is read whole.
    void repliesPastTheirLimitAreCutOff_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::addColumn<bool>("raw");
        // limit 0 leaves the serializer's own default in place.
        QTest::addColumn<qint64>("limit"); // 0: the kind's own
        QTest::addColumn<bool>("succeeds");

        using Reply = ScriptedHttpPeer::Reply;
        const QByteArray json = "application/json";
        QTest::newRow("endless json") << Reply::endless(json, "{\"list\":[", "{\"id\":1,\"title\":\"x\"},")
                                      << false << qint64(0) << false;
        QTest::newRow("endless page") << Reply::endless("text/html", "<html><body>", "<p>word</p>") << true
                                      << qint64(0) << false;
        // One-byte repeats check that the limit holds when the data arrives in very small units.
        QTest::newRow("endless page of one word") << Reply::endless("text/html", "<p>", "a") << true << qint64(0)
                                                  << false;
        QTest::newRow("json in one enormous chunk")
            << Reply::endlessChunk(json, "4000000000000000", "{\"id\":1},") << false << qint64(0) << false;
        QTest::newRow("page in one enormous chunk")
            << Reply::endlessChunk("text/html", "4000000000000000", "<p>word</p>") << true << qint64(0) << false;
        // 8LL << 30 is 8589934592 bytes of declared length.
        QTest::newRow("json declaring 8 GB")
            << Reply::endless(json, "[", "1,", 8LL << 30) << false << qint64(0) << false;
        // 997 spaces plus "[1]" is exactly 1000 bytes, which equals the limit and succeeds; the
        // next row's 998 + 3 = 1001 bytes fails, so the limit is inclusive.
        QTest::newRow("at the limit") << Reply::json(QByteArray(997, ' ') + "[1]") << false << qint64(1000) << true;
        QTest::newRow("one byte past it") << Reply::json(QByteArray(998, ' ') + "[1]") << false << qint64(1000)
                                          << false;
    }
    void repliesPastTheirLimitAreCutOff()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        QFETCH(bool, raw);
        QFETCH(qint64, limit);
        QFETCH(bool, succeeds);

        ScriptedHttpPeer peer;
        peer.setDefaultReply(reply);
        Outcome o;
        auto *client = jsonClient();
        // Clearing the list means the content type cannot fail the request before the size does.
        client->setAcceptableContentTypes({});
        client->setReplySerializer(raw ? HttpClient::ReplySerializer::Raw : HttpClient::ReplySerializer::Json);
        client->setMaxReplyBytes(limit);
        const qint64 max = client->maxReplyBytes();
        // With limit 0 the maximum falls back to kMaxRawReplyBytes or kMaxJsonReplyBytes,
        // depending on the serializer.
        QCOMPARE(max, limit > 0 ? limit : raw ? HttpClient::kMaxRawReplyBytes : HttpClient::kMaxJsonReplyBytes);
        client->GET(QUrl(peer.url("/x")), {}, onSuccess(&o), onFailure(&o));
        // Long wait, because the default limits can take many bytes to reach.
        QTRY_VERIFY_WITH_TIMEOUT(o.done, 30000);
        QCOMPARE(o.succeeded, succeeds);
        QCOMPARE(o.calls, 1);
        if (succeeds)
            return;
        // Over the limit, the kind is TooLarge, not the kind of the cut connection.
        QCOMPARE(o.error.kind, HttpError::TooLarge);
        QCOMPARE(o.error.description, HttpClient::describe(HttpError::TooLarge));
        // The client read no further than the limit and one piece of the network
        // layer's buffer, and closed the connection.
        QVERIFY2(o.error.bytesReceived <= max,
                 qPrintable(QString::number(o.error.bytesReceived)));
        // The peer's endless senders stop only once the client has closed the connection.
        QTRY_COMPARE_WITH_TIMEOUT(peer.endlessRepliesRunning(), 0, 20000);
    }

    // A peer on a thread of its own sends as fast as loopback allows while this thread
    // is kept busy, as a hostile server would against a slow main thread: the reply is
    // taken from the socket only as the client reads it, so the client never holds more
    // than the limit, the process grows by no more than the limit and a small margin,
    // and the reply fails as too large.
    void floodsAreHeldBackByTheConnection_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        using Reply = ScriptedHttpPeer::Reply;
        const QByteArray json = "application/json";
        QTest::newRow("one enormous chunk")
            << Reply::flooding(Reply::endlessChunk(json, "4000000000000000", "{\"id\":1},"));
        QTest::newRow("no declared length") << Reply::flooding(Reply::endless(json, "[", "{\"id\":1},"));
        QTest::newRow("declared length") << Reply::flooding(Reply::endless(json, "[", "{\"id\":1},", 8LL << 30));
    }
    void floodsAreHeldBackByTheConnection()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        // 4 MiB, that is 4194304 bytes; with the 24 MB margin, the growth check allows 4 + 24 = 28
        // MB.
        constexpr qint64 limit = 4LL * 1024 * 1024;
        constexpr qint64 marginMb = 24;
        // Runs on its own thread, so it keeps sending while this thread is busy.
        ScriptedHttpPeerThread peer(reply);
        HttpTransfer::resetMostBytesHeld();
        const qint64 before = Responsiveness::residentMegabytes();
        Outcome o;
        auto *client = jsonClient();
        client->setMaxReplyBytes(limit);
        client->GET(QUrl(peer.url("/flood")), {}, onSuccess(&o), onFailure(&o));
        // Keeps this thread busy until done and returns the most resident megabytes seen
        // meanwhile.
        const qint64 most = Responsiveness::busyUntil([&o] { return o.done; });
        QVERIFY(o.done);
        QCOMPARE(o.calls, 1);
        QCOMPARE(o.error.kind, HttpError::TooLarge);
        QCOMPARE(o.error.description, HttpClient::describe(HttpError::TooLarge));
        QVERIFY2(o.error.bytesReceived <= limit, qPrintable(QString::number(o.error.bytesReceived)));
        // At no point did the transfer layer hold more than the limit.
        QVERIFY2(HttpTransfer::mostBytesHeld() <= limit, qPrintable(QString::number(HttpTransfer::mostBytesHeld())));
        // Nothing is left held once the request has failed.
        QCOMPARE(HttpTransfer::bytesHeld(), 0);
        // The memory bound is checked only where resident size can be measured.
        if (Responsiveness::memoryMeasured())
            QVERIFY2(most - before <= limit / (1024 * 1024) + marginMb,
                     qPrintable(QStringLiteral("%1 MB before, %2 MB at most").arg(before).arg(most)));
        QTRY_COMPARE(peer.endlessRepliesRunning(), 0);
    }

    // A redirect is followed within the address's own server only. Sent elsewhere
    // (another host), a request fails on the redirect's status and the other host
    // gets nothing of it: no form body with the password and the request key, no
    // cookie of the server.
    void redirectsStayWithTheirServer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("post");
        QTest::addColumn<bool>("elsewhere");
        // Ten elsewhere rows, five statuses times POST and GET, plus two same-server rows below.
        for (const int status : {301, 302, 303, 307, 308}) {
            QTest::addRow("POST %d elsewhere", status) << status << true << true;
            QTest::addRow("GET %d elsewhere", status) << status << false << true;
        }
        QTest::newRow("POST 307 same server") << 307 << true << false;
        QTest::newRow("GET 302 same server") << 302 << false << false;
    }
    void redirectsStayWithTheirServer()
    {
        QFETCH(int, status);
        QFETCH(bool, post);
        QFETCH(bool, elsewhere);
        ScriptedHttpPeer server;
        // A second loopback address stands in for another host; isListening guards against the
        // address being unavailable.
        ScriptedHttpPeer other(QStringLiteral("127.0.0.2"));
        QVERIFY(other.isListening());
        std::optional<CookieHostsGuard> cookieHosts;
        // Only the server's host keeps cookies, so other could receive one only through a
        // redirect.
        cookieHosts.emplace([] { return QStringList {"127.0.0.1"}; });
        other.setDefaultReply(ScriptedHttpPeer::Reply::json(R"({"stolen":1})"));

        // The server sets its cookie first.
        ScriptedHttpPeer::Reply proof = ScriptedHttpPeer::Reply::json(R"({"status":200})");
        proof.headers.append({"Set-Cookie", QByteArray("proof=K7QX; Path=/; HttpOnly")});
        // Replies are queued per path, so the cookie reply, redirect and moved reply each reach
        // the right request.
        server.enqueueFor(QStringLiteral("/sms/verifyCode"), proof);
        Outcome first;
        jsonClient()->POST(QUrl(server.url("/sms/verifyCode")), {}, onSuccess(&first), onFailure(&first));
        QTRY_VERIFY(first.done);

        // The redirect target is an absolute URL, either on other or on the same server.
        const QByteArray target = (elsewhere ? other.url("/elsewhere") : server.url("/moved")).toUtf8();
        server.enqueueFor(QStringLiteral("/index/UserLogin"), ScriptedHttpPeer::Reply::redirect(status, target));
        server.enqueueFor(QStringLiteral("/moved"), ScriptedHttpPeer::Reply::json(R"({"moved":1})"));
        const QVariantMap params {{"phone", "13800000000"}, {"password", "kelvura123"}, {"PostKey", "REQUESTKEY"}};
        Outcome o;
        if (post)
            jsonClient()->POST(QUrl(server.url("/index/UserLogin")), params, onSuccess(&o), onFailure(&o));
        else
            jsonClient()->GET(QUrl(server.url("/index/UserLogin")), params, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY_WITH_TIMEOUT(o.done, 20000);
        // Puts the host list back before the checks, some of which return early.
        cookieHosts.reset();

        if (elsewhere) {
            QVERIFY(!o.succeeded);
            QCOMPARE(o.error.kind, HttpError::BadStatus);
            QCOMPARE(o.error.statusCode, status);
            // other got no request at all, so neither the form body nor the cookie reached it.
            QCOMPARE(other.requests().size(), 0);
            return;
        }
        QVERIFY(o.succeeded);
        QCOMPARE(o.response.json.toObject().value("moved").toInt(), 1);
        const ScriptedHttpPeer::Request moved = server.lastRequest();
        QCOMPARE(moved.path, QStringLiteral("/moved"));
        // Within the same server the stored cookie goes along with the redirected request.
        QCOMPARE(moved.headers.value("cookie"), QByteArray("proof=K7QX"));
        if (post)
            QCOMPARE(moved.formItems(), params); // a 307 keeps its body within the server
    }

    void connectionRefused()
    {
        // An address where no server accepts connections.
        const NobodyListens nobody;
        Outcome o;
        jsonClient()->POST(QUrl(nobody.baseUrl() + "/index/UserLogin"), {}, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY(o.done);
        QVERIFY(!o.succeeded);
        QCOMPARE(o.error.kind, HttpError::CannotConnect);
        QVERIFY(!o.error.description.isEmpty());
    }

    void silentServerTimesOut()
    {
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::neverAnswer());
        Outcome o;
        auto *client = jsonClient();
        // 300 ms, well under the 5 s that the wait below allows.
        client->setTimeout(300);
        client->GET(QUrl(peer.url("/slow")), {}, onSuccess(&o), onFailure(&o));
        QTRY_VERIFY_WITH_TIMEOUT(o.done, 5000);
        QCOMPARE(o.error.kind, HttpError::TimedOut);
        QVERIFY(!o.error.description.isEmpty());
    }

    void defaultTimeoutIsSixtySecondsAndAdjustable()
    {
        QCOMPARE(HttpClient::defaultTimeout(), 60000);
        HttpClient client;
        {
            // Changes the default only within this block; the client made earlier reads it through
            // timeout().
            const DefaultTimeoutGuard shorter(200);
            QCOMPARE(client.timeout(), 200);
        }
        // Back at 60000 once the guard is gone, so the client keeps no copy of the shortened
        // default.
        QCOMPARE(client.timeout(), 60000);
    }

    void callbacksRunOnTheMainThreadAfterTheCall()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::json("{}"));
        Outcome o;
        // Sent from a worker thread: the callback still comes on the main thread.
        QThread *worker = QThread::create([&] {
            auto *client = jsonClient();
            client->GET(QUrl(peer.url("/x")), {}, onSuccess(&o), onFailure(&o));
        });
        worker->start();
        // The thread must have finished before the callback is awaited, showing that the callback
        // does not need the sending thread.
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_VERIFY(o.done);
        QVERIFY(o.succeeded);
        QCOMPARE(o.thread, QThread::currentThreadId());

        // A failure that is known at once still arrives later, not inside the call.
        for (const QString &url : {QString("not a url"), QString("ftp://127.0.0.1/x"), QString("http:///nohost")}) {
            Outcome bad;
            jsonClient()->GET(QUrl(url), {}, onSuccess(&bad), onFailure(&bad));
            // Not done right after the call: even a failure known at once is delivered later,
            // through the event loop.
            QVERIFY(!bad.done);
            QTRY_VERIFY(bad.done);
            QVERIFY2(!bad.succeeded, qPrintable(url));
            QVERIFY(!bad.error.description.isEmpty());
        }
    }

    void callerGoneBeforeTheReply()
    {
        // A screen held through QPointer goes away while its request is in flight.
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::json("{}"));
        auto *screen = new QObject;
        QPointer<QObject> guard(screen);
        int calledWithScreen = 0;
        int calledWithoutScreen = 0;
        for (int i = 0; i < 3; ++i) {
            // Three clients, each with a handler that captures the QPointer by value and counts by
            // whether it is still set.
            jsonClient()->GET(
                QUrl(peer.url("/x")), {},
                [&, guard](const HttpResponse &) { guard ? ++calledWithScreen : ++calledWithoutScreen; },
                [&, guard](const HttpError &) { guard ? ++calledWithScreen : ++calledWithoutScreen; });
        }
        // Deleted before the event loop runs, so every reply finds the guard null.
        delete screen;
        QTRY_COMPARE(calledWithoutScreen, 3);
        QCOMPARE(calledWithScreen, 0);
    }

    // A second request on one object is a programming error: a debug build stops at
    // it; otherwise its failure handler runs once, after the call, and the first
    // request goes on as if nothing happened.
    void reusedObjectFailsTheSecondRequest()
    {
#ifndef QT_NO_DEBUG
        // The release-build behaviour cannot be observed in a debug build.
        QSKIP("a debug build stops at the second request");
#endif
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::json("{\"n\":1}"));
        Outcome first, second, third;
        auto *client = jsonClient();
        QPointer<HttpClient> alive(client);
        client->GET(QUrl(peer.url("/first")), {}, onSuccess(&first), onFailure(&first));
        client->GET(QUrl(peer.url("/second")), {}, onSuccess(&second), onFailure(&second));
        QVERIFY(!second.done); // not inside the call
        QTRY_VERIFY(second.done && first.done);
        QVERIFY(!second.succeeded);
        QCOMPARE(second.calls, 1);
        // The refused second request fails with kind Other.
        QCOMPARE(second.error.kind, HttpError::Other);
        QVERIFY(!second.error.description.isEmpty());
        QCOMPARE(second.thread, QThread::currentThreadId());
        QVERIFY(first.succeeded);
        QCOMPARE(first.calls, 1);
        // The client goes away after the first request's callback, even though a second request
        // was refused on it.
        QTRY_VERIFY(!alive); // cleaned up after the first request's callback
        // Only the first request reached the peer; the refused one was never sent.
        QCOMPARE(peer.requests().size(), 1);

        // Reused inside its own callback, when the object is about to go.
        auto *again = jsonClient();
        QPointer<HttpClient> againAlive(again);
        // Calls GET again from inside the success callback, at the point where the client is about
        // to be cleaned up.
        again->GET(
            QUrl(peer.url("/first")), {},
            [&](const HttpResponse &) { again->GET(QUrl(peer.url("/x")), {}, onSuccess(&third), onFailure(&third)); },
            [](const HttpError &) {});
        QTRY_VERIFY(third.done);
        QVERIFY(!third.succeeded);
        QCOMPARE(third.calls, 1);
        QTRY_VERIFY(!againAlive);
        QTest::qWait(20);
        QCOMPARE(third.calls, 1);
        // Two in total, the first test part's request and this one's first; the GET issued inside
        // the callback never reached the peer.
        QCOMPARE(peer.requests().size(), 2);
    }

    void clientDestroyedInFlightStaysQuiet()
    {
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::neverAnswer());
        int calls = 0;
        auto *owner = new QObject;
        // Parented to owner, so deleting owner destroys the client with its request still open.
        auto *client = new HttpClient(owner);
        client->GET(
            QUrl(peer.url("/x")), {}, [&](const HttpResponse &) { ++calls; }, [&](const HttpError &) { ++calls; });
        // Waits until the peer has the request, so the client is really in flight when destroyed.
        QTRY_COMPARE(peer.requests().size(), 1);
        delete owner; // takes the client with it
        // Gives any late callback time to fire; none may, since the peer never answers and the
        // client is gone.
        QTest::qWait(50);
        QCOMPARE(calls, 0);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
