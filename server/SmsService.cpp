#include "SmsService.h"

#include "Clock.h"
#include "Credentials.h"
#include "HttpService.h"
#include "Validation.h"

#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr qint64 kValiditySeconds = 10 * 60;
constexpr qint64 kResendSeconds = 30; // between two codes of one number
constexpr int kSendsPerHour = 5;      // codes of one number within an hour
constexpr int kMaxWrongChecks = 5;    // a code is void after this many wrong checks
constexpr int kMaxNumbers = 50000;    // numbers remembered at once
constexpr qint64 kCleanupSeconds = 60;

Reply smsReply(int status, const QString &error = QString())
{
    QJsonObject object {{QStringLiteral("status"), status}};
    if (!error.isEmpty())
        object.insert(QStringLiteral("error"), error);
    return Reply::json(object);
}

} // namespace

SmsService::SmsService(QString appKey, bool testHooks)
    : m_appKey(std::move(appKey))
    , m_testHooks(testHooks)
{ }

void SmsService::forgetExpired()
{
    const QDateTime now = Clock::now();
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const bool sentRecently = it->sentAt.isValid() && it->sentAt.secsTo(now) < 3600;
        const bool verifiedRecently = it->verifiedAt.isValid() && it->verifiedAt.secsTo(now) <= kValiditySeconds;
        if (sentRecently || verifiedRecently)
            ++it;
        else
            it = m_entries.erase(it);
    }
    m_lastCleanup = now;
}

void SmsService::install(HttpService &server)
{
    auto checkCommon = [this](const Request &r, bool needCode) -> std::optional<Reply> {
        if (r.malformedBody || r.value(QStringLiteral("phone")).isEmpty() || r.value(QStringLiteral("zone")).isEmpty()
            || (needCode && r.value(QStringLiteral("code")).isEmpty()) || !r.has(QStringLiteral("appkey")))
            return smsReply(400, QStringLiteral("参数错误"));
        if (!Credentials::equalConstantTime(r.value(QStringLiteral("appkey")).toUtf8(), m_appKey.toUtf8()))
            return smsReply(403, QStringLiteral("appkey无效"));
        if (!Validation::isMobileNumber(r.value(QStringLiteral("phone"))))
            return smsReply(457, QStringLiteral("手机号码格式不正确"));
        return std::nullopt;
    };

    server.route(QStringLiteral("/sms/sendCode"), "POST", [this, checkCommon](const Request &r) {
        if (auto failure = checkCommon(r, false))
            return *failure;
        const QDateTime now = Clock::now();
        if (!m_lastCleanup.isValid() || m_lastCleanup.secsTo(now) >= kCleanupSeconds || m_lastCleanup.secsTo(now) < 0)
            forgetExpired();
        const QString phone = r.value(QStringLiteral("phone"));
        auto it = m_entries.find(phone);
        if (it == m_entries.end()) {
            if (m_entries.size() >= kMaxNumbers)
                forgetExpired();
            if (m_entries.size() >= kMaxNumbers)
                return smsReply(500, QStringLiteral("服务器繁忙，请稍后再试"));
            it = m_entries.insert(phone, Entry());
        }
        Entry &entry = *it;
        entry.sends.removeIf([&now](const QDateTime &sent) { return sent.secsTo(now) >= 3600; });
        if (entry.sends.size() >= kSendsPerHour)
            return smsReply(472, QStringLiteral("该号码获取验证码的次数过多，请一小时后再试"));
        const qint64 sinceLast = entry.sentAt.isValid() ? entry.sentAt.secsTo(now) : kResendSeconds;
        if (!entry.used && sinceLast >= 0 && sinceLast < kResendSeconds)
            return smsReply(472, QStringLiteral("验证码发送过于频繁，请%1秒后再试").arg(kResendSeconds - sinceLast));
        entry.code = QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(10000), 4, 10, QLatin1Char('0'));
        entry.sentAt = now;
        entry.sends.append(now);
        entry.wrongChecks = 0;
        entry.used = false;
        std::printf("sms code for %s: %s\n", qPrintable(phone), qPrintable(entry.code));
        std::fflush(stdout);
        return smsReply(200);
    });

    server.route(QStringLiteral("/sms/verifyCode"), "POST", [this, checkCommon](const Request &r) {
        if (auto failure = checkCommon(r, true))
            return *failure;
        auto it = m_entries.find(r.value(QStringLiteral("phone")));
        if (it == m_entries.end() || it->used || it->code.isEmpty())
            return smsReply(468, QStringLiteral("验证码错误"));
        if (it->wrongChecks >= kMaxWrongChecks)
            return smsReply(467, QStringLiteral("验证码错误次数过多，请重新获取"));
        if (!Credentials::equalConstantTime(it->code.toUtf8(), r.value(QStringLiteral("code")).toUtf8())) {
            ++it->wrongChecks;
            return smsReply(468, QStringLiteral("验证码错误"));
        }
        if (it->sentAt.secsTo(Clock::now()) > kValiditySeconds)
            return smsReply(467, QStringLiteral("验证码已过期，请重新获取"));
        it->used = true;
        it->verifiedAt = Clock::now();
        return smsReply(200);
    });

    if (!m_testHooks)
        return;
    server.route(QStringLiteral("/sms/lastCode"), "GET", [this](const Request &r) {
        const QString phone = r.value(QStringLiteral("phone"));
        const auto it = m_entries.constFind(phone);
        return Reply::json(QJsonObject {{QStringLiteral("phone"), phone},
                                        {QStringLiteral("code"), it == m_entries.constEnd() ? QString() : it->code}});
    });
    server.route(QStringLiteral("/test/advanceClock"), "GET", [](const Request &r) {
        bool ok = false;
        const qint64 seconds = r.value(QStringLiteral("seconds")).toLongLong(&ok);
        if (!ok)
            return smsReply(400, QStringLiteral("参数错误"));
        Clock::advance(seconds);
        return Reply::json(QJsonObject {{QStringLiteral("status"), 200}, {QStringLiteral("offset"), Clock::offset()}});
    });
}

bool SmsService::isVerified(const QString &phone) const
{
    const auto it = m_entries.constFind(phone);
    if (it == m_entries.constEnd() || !it->verifiedAt.isValid())
        return false;
    const qint64 age = it->verifiedAt.secsTo(Clock::now());
    return age >= 0 && age <= kValiditySeconds;
}

void SmsService::consumeVerification(const QString &phone)
{
    auto it = m_entries.find(phone);
    if (it != m_entries.end())
        it->verifiedAt = QDateTime();
}
