#pragma once

#include <QHash>
#include <QString>

// Failed sign-ins of each login name and of each client, and the wait they impose.
// A few failures are free (5 of a login name, 20 of a client); from there on the
// next attempt is not even checked before a wait of 30 s, doubling with each further
// failure up to 15 minutes. Attempts still being checked are not failures, but no
// more of them are checked at once than there are failures left free: a further one
// is held back until one of them is done (it may then be checked, or have to wait
// for their failures), so many guesses sent at once get no more checks than guesses
// sent one after the other, and a right password sent several times at once is told
// nothing of failures that did not happen. A success clears its login name; failures older than 15 minutes
// are forgotten. The records are bounded (20,000 names and clients together): when
// they are full of recent failures, those that impose no wait now are forgotten, and
// failing that a new name or client is not admitted. Times come from Clock.
class SignInGuard
{
public:
    // What an attempt of the login name from the client is to do.
    static constexpr qint64 kNow = 0;      // be checked now: it is in flight until
                                           // failed() or succeeded() or abandoned()
    static constexpr qint64 kNoRoom = -1;  // nothing: there is no room for its record
    static constexpr qint64 kHeldBack = -2; // wait until an attempt in flight is done
    // kNow, kNoRoom, kHeldBack, or the seconds to wait after failures.
    qint64 begin(const QString &login, const QString &client);
    // Ends an attempt that was admitted.
    void failed(const QString &login, const QString &client);
    void succeeded(const QString &login, const QString &client);
    // An attempt that could not be checked (the server was busy): neither outcome.
    void abandoned(const QString &login, const QString &client);
    // Forgets the failures of the login name (its password was reset).
    void clear(const QString &login);

private:
    struct Record
    {
        int failures = 0;
        int inFlight = 0; // admitted attempts not done yet
        qint64 lastFailure = 0;
        qint64 blockedUntil = 0;
    };
    // The seconds its failures impose on the name or client now.
    static qint64 wait(const QHash<QString, Record> &records, const QString &key, qint64 now);
    // True when the attempts in flight, were they all wrong, would impose a wait.
    static bool full(const QHash<QString, Record> &records, const QString &key, int freeFailures, qint64 now);
    static void fail(QHash<QString, Record> &records, const QString &key, int freeFailures, qint64 now);
    static void land(QHash<QString, Record> &records, const QString &key);
    // Forgets records that impose nothing: those whose failures are older than the
    // memory, or (idleToo) all that impose no wait now.
    void forgetOld(qint64 now, bool idleToo);

    QHash<QString, Record> m_logins;
    QHash<QString, Record> m_clients;
};
