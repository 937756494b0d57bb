#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class HttpService;

// SMS verification codes of registration and password reset.
//
// On the phone, codes come from a platform SMS service; here we stand in for it
// with a small protocol of our own, served on the account/content port:
//
//   POST /sms/sendCode    form fields: phone, zone, appkey
//        -> {"status":200}
//           The 4-digit code is written to stdout as "sms code for <phone>: <code>"
//           and kept for 10 minutes; a new request replaces the previous code.
//           {"status":472,"error":...}  refused: a code was sent to the number less than
//                                       30 s ago and not checked yet, or the number had
//                                       5 codes within the last hour
//           {"status":500,"error":"服务器繁忙，请稍后再试"}  too many numbers waiting for codes
//   POST /sms/verifyCode  form fields: phone, zone, code, appkey
//        -> {"status":200}                                  code correct
//           {"status":468,"error":"验证码错误"}              wrong code, or none sent
//           {"status":467,"error":"验证码已过期，请重新获取"}  sent more than 10 minutes ago
//           {"status":467,"error":"验证码错误次数过多，请重新获取"}  the code is void: it was
//                                       checked wrongly 5 times
//   Other answers of both: {"status":400,"error":"参数错误"} (a field missing),
//   {"status":403,"error":"appkey无效"} (appkey is not the configured one),
//   {"status":457,"error":"手机号码格式不正确"} (not an 11-digit mobile number).
//   A code can be verified once; afterwards it is used up. Four digits are quick to
//   guess, so a code takes 5 wrong checks at most, and a new one can only be had
//   30 s after the last (at once when the last one was checked correctly).
//
// A successful verification is remembered for the number for 10 minutes:
// "/index/UserReg" and "/index/FindPass" (which carry no code) are accepted only
// for a number verified within that time, and use the verification up.
//
// Codes and the sending times of the last hour are kept in memory; numbers whose
// code and verification have expired are forgotten, never those of others.
//
// Test hooks (only when started with --test-hooks):
//   GET /sms/lastCode?phone=...        -> {"phone":"...","code":"1234"} ("code" empty when none)
//   GET /test/advanceClock?seconds=N   -> {"status":200,"offset":total}, moves the
//                                         stand-in's clock (Clock) forward
class SmsService
{
public:
    SmsService(QString appKey, bool testHooks);

    void install(HttpService &server);

    // True when the number's code was verified within the last 10 minutes.
    bool isVerified(const QString &phone) const;
    // Uses the verification up (after a registration or reset).
    void consumeVerification(const QString &phone);

private:
    struct Entry
    {
        QString code;
        QDateTime sentAt;
        QDateTime verifiedAt;   // of the last correct check; invalid once used up
        QList<QDateTime> sends; // sending times within the last hour
        int wrongChecks = 0;    // of the current code
        bool used = false;      // the current code was checked correctly
    };
    // Forgets the numbers with nothing left to remember (no code, check or sending
    // within the times that count).
    void forgetExpired();

    QString m_appKey;
    bool m_testHooks;
    QHash<QString, Entry> m_entries;
    QDateTime m_lastCleanup;
};
