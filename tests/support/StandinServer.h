#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// Runs the stand-in of the account/content and customer/detection servers
// (kelvura-standin) for one test fixture.
//
// The constructor starts the program with a fresh data folder (a QTemporaryDir),
// both ports 0 (free ports chosen by the system) and --test-hooks, and waits until
// it has printed "account-port=N" and "detect-port=M". The destructor kills it and
// removes the data folder. The program is found through the environment variable
// KELVURA_STANDIN (ctest sets it); without it, next to the test binary in
// ../server/kelvura-standin.
//
//     StandinServer server;
//     QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
//     HttpClient::setBaseOverride(server.accountBase(), server.detectBase()); // whatever the client offers
//
// Extra arguments "--data DIR" make it use DIR instead (the last --data counts), e.g.
// to start a second server on the state of a first one; dataDir() still names the
// temporary folder then.
//
// A fresh server holds the demo account (demoPhone() / demoPassword(), account id 1)
// with a person record (id 1), four detections (newest all normal), three medical
// records, three top and two bottom banners, and 15 articles in each list (hot news
// 101, health care 103, knowledge 102 with categories 1 to 3), paged 10 at a time.
// The request key it expects is the compiled-in KELVURA_POST_KEY and the SMS
// application key KELVURA_SMS_APP_KEY unless the extra arguments say otherwise
// (e.g. {"--post-key", "..."}, {"--sms-app-key", "..."}). The SMS protocol is
// described in server/SmsService.h, the failure codes in server/DetectServer.h.
class StandinServer
{
public:
    explicit StandinServer(const QStringList &extraArguments = {});
    ~StandinServer();
    StandinServer(const StandinServer &) = delete;
    StandinServer &operator=(const StandinServer &) = delete;

    // True once both ports were read; errorString() says why not otherwise.
    bool isRunning() const;
    QString errorString() const { return m_error; }

    // "http://127.0.0.1:NNNN", without a trailing "/".
    QString accountBase() const;
    QString detectBase() const;
    quint16 accountPort() const { return m_accountPort; }
    quint16 detectPort() const { return m_detectPort; }

    // The server's data folder (its SQLite file, uploaded avatars, generated pictures).
    QString dataDir() const { return m_data.path(); }

    // The SMS verification code last sent to the phone (POST /sms/sendCode), read
    // through the test hook GET /sms/lastCode. Empty when none was sent.
    // Blocks for at most a few seconds while running the event loop.
    QString lastSmsCode(const QString &phone) const;

    // Address of the SMS service of this server (for SmsService::setServiceAddress).
    QString smsBase() const { return accountBase() + QStringLiteral("/sms"); }

    // A mobile number that no earlier call for this server gave (and not the demo
    // account's), so the SMS rules for one number (one code per 30 s) never meet
    // another test's number.
    QString freshPhone() const;

    // Proves the number as the registration and reset screens do: a code sent, read
    // back and checked. Returns the cookies of the check's reply (the proof that
    // "/index/UserReg", "/index/FindPass" and the like need back), empty when a step
    // failed. An empty SMS application key means the compiled-in one. Blocks while
    // running the event loop.
    QList<QNetworkCookie> proveNumber(const QString &phone, const QString &smsAppKey = QString()) const;

    // Creates an account straight on the server (the number proven, then
    // "/index/UserReg"), without a person record. Returns the account's sign-in
    // token, or an empty text when a step failed. Blocks while running the event loop.
    QString registerAccount(const QString &phone, const QString &password) const;

    // Moves the server's clock forward by the given seconds (test hook), e.g. to
    // let SMS codes and verifications expire. Returns false when the hook failed.
    bool advanceClock(qint64 seconds) const;

    // What the program wrote to stdout and stderr so far (request lines, SMS codes).
    QByteArray output() const;

    // The demo account every fresh server holds.
    static QString demoPhone() { return QStringLiteral("13800000000"); }
    static QString demoPassword() { return QStringLiteral("kelvura123"); }

    // The running program's process id (0 when it does not run), e.g. to read its memory use.
    qint64 processId() const { return m_process.processId(); }

    // Path of the kelvura-standin program used.
    static QString programPath();

    // Plain HTTP helpers for tests that talk to the server directly (the server's own
    // tests). Each call blocks for at most 10 s while running the event loop.
    struct Response
    {
        int status = 0; // HTTP status, 0 when no reply came
        QByteArray contentType;
        QByteArray body;
        QList<QNetworkCookie> cookies; // set by the reply
        QJsonObject json() const;      // the body as a JSON object (empty when it is none)
    };
    using Params = QList<QPair<QString, QString>>;
    // GET with the parameters in the query string, and the cookies given (none kept
    // from one call to the next).
    static Response get(const QString &url, const Params &params = {}, const QList<QNetworkCookie> &cookies = {});
    // Form-encoded POST.
    static Response postForm(const QString &url, const Params &params, const QList<QNetworkCookie> &cookies = {});
    // POST of the body as given, with the given Content-Type (for malformed requests).
    static Response postRaw(const QString &url, const QByteArray &contentType, const QByteArray &body);
    // multipart/form-data POST with the fields and one file part.
    static Response postMultipart(const QString &url, const Params &fields, const QString &partName,
                                  const QString &fileName, const QByteArray &contentType, const QByteArray &data);

private:
    QTemporaryDir m_data;
    mutable QProcess m_process;
    mutable QByteArray m_output;
    QString m_error;
    quint16 m_accountPort = 0;
    quint16 m_detectPort = 0;
    mutable int m_phones = 0;
};

// The outcome of one client call in the tests that run the clients against the
// stand-in: done once a callback ran, success when it was the success callback,
// otherwise the failure text ("<null>" for an absent one).
namespace StandinCall {

struct Outcome
{
    bool done = false;
    bool success = false;
    QString failure;
};
using OutcomePtr = std::shared_ptr<Outcome>;

// A failure callback that records its text.
std::function<void(const QString &)> failureOf(const OutcomePtr &o);
// Records a success (for the success callbacks).
void succeed(const OutcomePtr &o);
// Runs the event loop until a callback ran (true) or 15 s passed (false).
bool wait(const OutcomePtr &o);

} // namespace StandinCall
