#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class HttpService;
struct Request;

// SMS verification codes of registration and password reset.
//
// On the phone, codes come from a platform SMS service; here we stand in for it
// with a small protocol of our own, served on the account/content port:
//
//   POST /sms/sendCode    form fields: phone, zone, appkey
//        -> {"status":200}
//           The code (4 characters of "23456789ABCDEFGHJKLMNPQRSTUVWXYZ", which the
//           application's 4-letter-or-digit check accepts; checked without regard to
//           case) is written to stdout as "sms code for <phone>: <code>" and kept for
//           10 minutes; a new request replaces the previous code.
//           {"status":472,"error":...}  refused: a code was sent to the number less than
//                                       30 s ago and not checked yet, or the number had
//                                       5 codes within the last hour or 10 within the
//                                       last 24 hours, or the client (address) asked for
//                                       20 codes within the last hour or 50 within the
//                                       last 24 hours, whatever the numbers
//           {"status":500,"error":"服务器繁忙，请稍后再试"}  too many numbers or clients
//                                       waiting for codes (50,000 of each)
//   POST /sms/verifyCode  form fields: phone, zone, code, appkey
//        -> {"status":200}                                  code correct; the reply sets
//                                       the cookie "sms_proof" (below)
//           {"status":468,"error":"验证码错误"}              wrong code, or none sent
//           {"status":467,"error":"验证码已过期，请重新获取"}  sent more than 10 minutes ago
//           {"status":467,"error":"验证码错误次数过多，请重新获取"}  the code is void: it was
//                                       checked wrongly 5 times
//           {"status":477,"error":...}  not checked: the client checked 30 codes wrongly
//                                       within 24 hours, or all clients together 1,000
//                                       within the last hour and the number's code was
//                                       checked wrongly already (a code nobody guessed
//                                       at is still checked once)
//   Other answers of both: {"status":400,"error":"参数错误"} (a field missing),
//   {"status":403,"error":"appkey无效"} (appkey is not the configured one),
//   {"status":457,"error":"手机号码格式不正确"} (not an 11-digit mobile number).
//   A code can be verified once; afterwards it is used up.
//
// Guessing: a code is one of 32^4 = 1,048,576. A number gets at most 10 codes a day
// with 5 checks each, so at most 50 guesses a day: 1 in 20,000 that a number's code
// falls in a day of trying. One client gets 30 wrong checks a day, whatever the
// numbers (1 in 35,000 a day), and all clients together 24,000 a day (about 1 in 44
// that any code at all falls in a day); past that, one check of each new code.
//
// Sending: one client gets 50 codes a day, so filling the table of 50,000 numbers
// takes 1,000 addresses; users behind one shared address (an office, a carrier's
// gateway) share those 20 an hour and 50 a day.
//
// A correct check proves the number to the caller that made it, once: its reply sets
// the cookie "sms_proof" (random, 32 bytes, HttpOnly, for 10 minutes and every path of
// this host). "/index/UserReg", "/index/FindPass", "/customer/customerCreate" and
// "/customer/customerResetPassword" (which carry no code) are accepted only with the
// cookie of a proof of their number, and use it up; a later correct check of the
// number replaces it. Only the proof's digest is kept.
//
// Codes and the sending times of the last 24 hours are kept in memory; numbers with
// nothing left to remember are forgotten, never those of others.
//
// Test hooks (only when started with --test-hooks):
//   GET /sms/lastCode?phone=...        -> {"phone":"...","code":"K7QX"} ("code" empty when none)
//   GET /test/advanceClock?seconds=N   -> {"status":200,"offset":total}, moves the
//                                         stand-in's clock (Clock) forward
class SmsService
{
public:
    SmsService(QString appKey, bool testHooks);

    void install(HttpService &server);

    // The proof that a request brings (its "sms_proof" cookie), or an empty text.
    static QString proofOf(const Request &request);
    // True when the proof is the number's and less than 10 minutes old.
    bool holdsProof(const QString &phone, const QString &proof) const;
    // Uses the proof up (after a registration or reset); false when it does not hold.
    bool spendProof(const QString &phone, const QString &proof);

private:
    struct Entry
    {
        QString code;
        QDateTime sentAt;
        QByteArray proofDigest; // of the last correct check's proof; empty once used up
        QDateTime verifiedAt;   // of the last correct check
        QList<QDateTime> sends; // sending times within the last 24 hours
        int wrongChecks = 0;    // of the current code
        bool used = false;      // the current code was checked correctly
    };
    // Forgets the numbers with nothing left to remember (no code, check or sending
    // within the times that count), and wrong checks older than the times that count.
    void forgetExpired();
    // Why the client may not check a code now, or nothing. The cap of all clients
    // together holds only for a number whose code was already checked wrongly.
    std::optional<QString> checkRefusal(const QString &client, bool numberGuessedAt);
    // Why the client may not ask for a code now, or nothing.
    std::optional<QString> sendRefusal(const QString &client);
    void countWrongCheck(const QString &client);

    QString m_appKey;
    bool m_testHooks;
    QHash<QString, Entry> m_entries;
    QHash<QString, QList<QDateTime>> m_wrongChecksByClient; // within the last 24 hours
    QHash<QString, QList<QDateTime>> m_sendsByClient;       // codes asked for, within the last 24 hours
    QList<QDateTime> m_wrongChecks;                         // of all clients, within the last hour
    QDateTime m_lastCleanup;
};
