#pragma once

#include <QHash>
#include <QString>

// Failed sign-ins of each login name and of each client, and the wait they impose.
// A few failures are free (5 of a login name, 20 of a client); from there on the
// next attempt is not even checked before a wait of 30 s, doubling with each further
// failure up to 15 minutes. A success clears its login name; failures older than 15
// minutes are forgotten. Times come from Clock.
class SignInGuard
{
public:
    // Seconds before the login name may be tried again from the client (0: now).
    qint64 waitSeconds(const QString &login, const QString &client);
    void failed(const QString &login, const QString &client);
    void succeeded(const QString &login);

private:
    struct Record
    {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 blockedUntil = 0;
    };
    static void fail(QHash<QString, Record> &records, const QString &key, int freeFailures, qint64 now);
    static qint64 wait(QHash<QString, Record> &records, const QString &key, qint64 now);
    void forgetOld(qint64 now);

    QHash<QString, Record> m_logins;
    QHash<QString, Record> m_clients;
};
