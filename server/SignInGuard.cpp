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

// The wait that this many failures impose.
qint64 waitAfter(int failures, int freeFailures)
{
    const int beyond = failures - freeFailures;
    return beyond < 0 ? 0 : qMin<qint64>(kLongestWait, kFirstWait << qMin(beyond, 10));
}

} // namespace

qint64 SignInGuard::wait(const QHash<QString, Record> &records, const QString &key, qint64 now)
{
    const auto it = records.constFind(key);
    if (it == records.constEnd())
        return 0;
    if (it->blockedUntil > now)
        return it->blockedUntil - now;
    return 0;
}

bool SignInGuard::full(const QHash<QString, Record> &records, const QString &key, int freeFailures, qint64 now)
{
    const auto it = records.constFind(key);
    if (it == records.constEnd() || it->inFlight == 0)
        return false;
    const int failures = now - it->lastFailure > kMemorySeconds ? 0 : it->failures;
    return waitAfter(failures + it->inFlight, freeFailures) > 0;
}

qint64 SignInGuard::begin(const QString &login, const QString &client)
{
    const qint64 now = Clock::now().toSecsSinceEpoch();
    if (m_logins.size() + m_clients.size() >= kMaxRecords)
        forgetOld(now, false);
    const QString key = loginKey(login);
    const qint64 seconds =
        qMax(wait(m_logins, key, now), wait(m_clients, client, now));
    if (seconds > 0)
        return seconds;
    if (full(m_logins, key, kFreeLoginFailures, now) || full(m_clients, client, kFreeClientFailures, now))
        return kHeldBack;
    const qsizetype added = (m_logins.contains(key) ? 0 : 1) + (m_clients.contains(client) ? 0 : 1);
    if (added > 0 && m_logins.size() + m_clients.size() + added > kMaxRecords) {
        // Full of recent failures: those that impose no wait now go first.
        forgetOld(now, true);
        if (m_logins.size() + m_clients.size() + added > kMaxRecords)
            return kNoRoom;
    }
    ++m_logins[key].inFlight;
    ++m_clients[client].inFlight;
    return kNow;
}

void SignInGuard::land(QHash<QString, Record> &records, const QString &key)
{
    Record &record = records[key];
    record.inFlight = qMax(0, record.inFlight - 1);
}

void SignInGuard::fail(QHash<QString, Record> &records, const QString &key, int freeFailures, qint64 now)
{
    land(records, key);
    Record &record = records[key];
    if (now - record.lastFailure > kMemorySeconds)
        record.failures = 0;
    ++record.failures;
    record.lastFailure = now;
    if (const qint64 seconds = waitAfter(record.failures, freeFailures); seconds > 0)
        record.blockedUntil = now + seconds;
}

void SignInGuard::failed(const QString &login, const QString &client)
{
    const qint64 now = Clock::now().toSecsSinceEpoch();
    fail(m_logins, loginKey(login), kFreeLoginFailures, now);
    fail(m_clients, client, kFreeClientFailures, now);
}

void SignInGuard::succeeded(const QString &login, const QString &client)
{
    land(m_logins, loginKey(login));
    clear(login);
    land(m_clients, client);
}

void SignInGuard::abandoned(const QString &login, const QString &client)
{
    land(m_logins, loginKey(login));
    land(m_clients, client);
}

void SignInGuard::clear(const QString &login)
{
    const QString key = loginKey(login);
    const auto it = m_logins.find(key);
    if (it == m_logins.end())
        return;
    // Other attempts of the name may still be in flight: they keep counting.
    if (it->inFlight == 0)
        m_logins.erase(it);
    else
        *it = Record {0, it->inFlight, 0, 0};
}

void SignInGuard::forgetOld(qint64 now, bool idleToo)
{
    for (QHash<QString, Record> *records : {&m_logins, &m_clients}) {
        records->removeIf([now, idleToo](const QHash<QString, Record>::iterator it) {
            return it->inFlight == 0 && it->blockedUntil <= now
                   && (idleToo || now - it->lastFailure > kMemorySeconds);
        });
    }
}
