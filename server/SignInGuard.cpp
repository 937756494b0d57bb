#include "SignInGuard.h"

#include "Clock.h"

namespace {

constexpr int kFreeLoginFailures = 5;
constexpr int kFreeClientFailures = 20;
constexpr qint64 kFirstWait = 30;
constexpr qint64 kLongestWait = 15 * 60;
constexpr qint64 kMemorySeconds = 15 * 60;
constexpr qsizetype kMaxRecords = 20000;

QString loginKey(const QString &login)
{
    return login.trimmed().toLower();
}

} // namespace

qint64 SignInGuard::wait(QHash<QString, Record> &records, const QString &key, qint64 now)
{
    const auto it = records.constFind(key);
    return it == records.constEnd() ? 0 : qMax<qint64>(0, it->blockedUntil - now);
}

qint64 SignInGuard::waitSeconds(const QString &login, const QString &client)
{
    const qint64 now = Clock::now().toSecsSinceEpoch();
    return qMax(wait(m_logins, loginKey(login), now), wait(m_clients, client, now));
}

void SignInGuard::fail(QHash<QString, Record> &records, const QString &key, int freeFailures, qint64 now)
{
    Record &record = records[key];
    if (now - record.lastFailure > kMemorySeconds)
        record.failures = 0;
    ++record.failures;
    record.lastFailure = now;
    const int beyond = record.failures - freeFailures;
    if (beyond >= 0)
        record.blockedUntil = now + qMin<qint64>(kLongestWait, kFirstWait << qMin(beyond, 10));
}

void SignInGuard::failed(const QString &login, const QString &client)
{
    const qint64 now = Clock::now().toSecsSinceEpoch();
    if (m_logins.size() + m_clients.size() > kMaxRecords)
        forgetOld(now);
    fail(m_logins, loginKey(login), kFreeLoginFailures, now);
    fail(m_clients, client, kFreeClientFailures, now);
}

void SignInGuard::succeeded(const QString &login)
{
    m_logins.remove(loginKey(login));
}

void SignInGuard::forgetOld(qint64 now)
{
    for (QHash<QString, Record> *records : {&m_logins, &m_clients}) {
        records->removeIf([now](const QHash<QString, Record>::iterator it) {
            return now - it->lastFailure > kMemorySeconds && it->blockedUntil <= now;
        });
    }
}
