#include "SmsService.h"

#include "Clock.h"
#include "Credentials.h"
#include "HttpService.h"
#include "Validation.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kValiditySeconds = 10 * 60;
constexpr qint64 kResendSeconds = 30; // between two codes of one number
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;
constexpr int kSendsPerHour = 5;            // codes of one number within an hour
constexpr int kSendsPerDay = 10;            // codes of one number within 24 hours
constexpr int kMaxWrongChecks = 5;          // a code is void after this many wrong checks
constexpr int kClientWrongChecksPerDay = 30; // wrong checks of one client within 24 hours
constexpr int kWrongChecksPerHour = 1000;   // wrong checks of all clients within an hour
constexpr int kClientSendsPerHour = 20;     // codes one client asks for, whatever the numbers
constexpr int kClientSendsPerDay = 50;
constexpr int kMaxNumbers = 50000;          // numbers remembered at once
constexpr int kMaxClients = 50000;          // clients whose sending is remembered at once
constexpr qint64 kCleanupSeconds = 60;

// Letters and digits that are not mistaken for one another when read off a phone.
constexpr char kCodeAlphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int kCodeLength = 4;
const QString kProofCookie = QStringLiteral("sms_proof");
constexpr int kProofBytes = 32;

QString newCode()
{
    QString code;
    for (int i = 0; i < kCodeLength; ++i)
        code += QLatin1Char(kCodeAlphabet[QRandomGenerator::system()->bounded(int(sizeof kCodeAlphabet) - 1)]);
    return code;
}

QByteArray proofDigest(const QString &proof)
{
    return QCryptographicHash::hash(proof.toLatin1(), QCryptographicHash::Sha256);
}

bool within(const QDateTime &time, const QDateTime &now, qint64 seconds)
{
    if (!time.isValid())
        return false;
    const qint64 age = time.secsTo(now);
    return age >= 0 && age < seconds;
}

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
        const bool sentRecently = within(it->sentAt, now, kDay);
        const bool verifiedRecently = !it->proofDigest.isEmpty() && within(it->verifiedAt, now, kValiditySeconds + 1);
        if (sentRecently || verifiedRecently)
            ++it;
        else
            it = m_entries.erase(it);
    }
    for (auto *byClient : {&m_wrongChecksByClient, &m_sendsByClient}) {
        for (auto it = byClient->begin(); it != byClient->end();) {
            it->removeIf([&now](const QDateTime &time) { return !within(time, now, kDay); });
            if (it->isEmpty())
                it = byClient->erase(it);
            else
                ++it;
        }
    }
    m_lastCleanup = now;
}

std::optional<QString> SmsService::checkRefusal(const QString &client, bool numberGuessedAt)
{
    const QDateTime now = Clock::now();
    m_wrongChecks.removeIf([&now](const QDateTime &time) { return !within(time, now, kHour); });
    if (numberGuessedAt && m_wrongChecks.size() >= kWrongChecksPerHour)
        return QStringLiteral("服务器繁忙，请稍后再试");
    const auto it = m_wrongChecksByClient.find(client);
    if (it != m_wrongChecksByClient.end()) {
        it->removeIf([&now](const QDateTime &time) { return !within(time, now, kDay); });
        if (it->size() >= kClientWrongChecksPerDay)
            return QStringLiteral("验证码错误次数过多，请明天再试");
    }
    return std::nullopt;
}

std::optional<QString> SmsService::sendRefusal(const QString &client)
{
    const auto it = m_sendsByClient.find(client);
    if (it == m_sendsByClient.end())
        return std::nullopt;
    const QDateTime now = Clock::now();
    it->removeIf([&now](const QDateTime &time) { return !within(time, now, kDay); });
    if (it->size() >= kClientSendsPerDay)
        return QStringLiteral("获取验证码的次数过多，请明天再试");
    if (std::count_if(it->cbegin(), it->cend(), [&now](const QDateTime &sent) { return within(sent, now, kHour); })
        >= kClientSendsPerHour)
        return QStringLiteral("获取验证码的次数过多，请一小时后再试");
    return std::nullopt;
}

void SmsService::countWrongCheck(const QString &client)
{
    const QDateTime now = Clock::now();
    m_wrongChecks.append(now);
    m_wrongChecksByClient[client].append(now);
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
        // The client's own share first: one address asking for codes to ever new numbers
        // neither sends messages without end nor fills the table every number shares.
        if (const auto refusal = sendRefusal(r.client))
            return smsReply(472, *refusal);
        if (!m_sendsByClient.contains(r.client) && m_sendsByClient.size() >= kMaxClients)
            forgetExpired();
        if (!m_sendsByClient.contains(r.client) && m_sendsByClient.size() >= kMaxClients)
            return smsReply(500, QStringLiteral("服务器繁忙，请稍后再试"));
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
        entry.sends.removeIf([&now](const QDateTime &sent) { return !within(sent, now, kDay); });
        if (entry.sends.size() >= kSendsPerDay)
            return smsReply(472, QStringLiteral("该号码今天获取验证码的次数过多，请明天再试"));
        if (std::count_if(entry.sends.cbegin(), entry.sends.cend(),
                          [&now](const QDateTime &sent) { return within(sent, now, kHour); })
            >= kSendsPerHour)
            return smsReply(472, QStringLiteral("该号码获取验证码的次数过多，请一小时后再试"));
        const qint64 sinceLast = entry.sentAt.isValid() ? entry.sentAt.secsTo(now) : kResendSeconds;
        if (!entry.used && sinceLast >= 0 && sinceLast < kResendSeconds)
            return smsReply(472, QStringLiteral("验证码发送过于频繁，请%1秒后再试").arg(kResendSeconds - sinceLast));
        entry.code = newCode();
        entry.sentAt = now;
        entry.sends.append(now);
        m_sendsByClient[r.client].append(now);
        entry.wrongChecks = 0;
        entry.used = false;
        std::printf("sms code for %s: %s\n", qPrintable(phone), qPrintable(entry.code));
        std::fflush(stdout);
        return smsReply(200);
    });

    server.route(QStringLiteral("/sms/verifyCode"), "POST", [this, checkCommon](const Request &r) {
        if (auto failure = checkCommon(r, true))
            return *failure;
        const QString phone = r.value(QStringLiteral("phone"));
        auto it = m_entries.find(phone);
        if (it == m_entries.end() || it->used || it->code.isEmpty())
            return smsReply(468, QStringLiteral("验证码错误"));
        if (it->wrongChecks >= kMaxWrongChecks)
            return smsReply(467, QStringLiteral("验证码错误次数过多，请重新获取"));
        // Guesses are limited before the code is looked at. Past the cap of all
        // clients, a number whose code nobody has guessed at yet still gets its one
        // check: the owner's right code goes through, a guesser gets one try a code.
        if (const auto refusal = checkRefusal(r.client, it->wrongChecks > 0))
            return smsReply(477, *refusal);
        if (!Credentials::equalConstantTime(it->code.toUtf8(), r.value(QStringLiteral("code")).toUpper().toUtf8())) {
            ++it->wrongChecks;
            countWrongCheck(r.client);
            return smsReply(468, QStringLiteral("验证码错误"));
        }
        if (it->sentAt.secsTo(Clock::now()) > kValiditySeconds)
            return smsReply(467, QStringLiteral("验证码已过期，请重新获取"));
        it->used = true;
        it->verifiedAt = Clock::now();
        const QString proof = Credentials::randomHex(kProofBytes);
        it->proofDigest = proofDigest(proof);
        Reply reply = smsReply(200);
        reply.headers.append({"Set-Cookie", kProofCookie.toLatin1() + '=' + proof.toLatin1()
                                                + "; Max-Age=" + QByteArray::number(kValiditySeconds)
                                                + "; Path=/; HttpOnly; SameSite=Strict"});
        return reply;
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

QString SmsService::proofOf(const Request &request)
{
    return request.cookies.value(kProofCookie);
}

bool SmsService::holdsProof(const QString &phone, const QString &proof) const
{
    const auto it = m_entries.constFind(phone);
    if (proof.isEmpty() || it == m_entries.constEnd() || it->proofDigest.isEmpty())
        return false;
    const qint64 age = it->verifiedAt.secsTo(Clock::now());
    return age >= 0 && age <= kValiditySeconds && Credentials::equalConstantTime(it->proofDigest, proofDigest(proof));
}

bool SmsService::spendProof(const QString &phone, const QString &proof)
{
    if (!holdsProof(phone, proof))
        return false;
    m_entries[phone].proofDigest.clear();
    return true;
}
