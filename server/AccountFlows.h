#pragma once

#include "StandinStore.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

class SignInGuard;
class SmsService;
class Workers;
class WriteGate;

// Sign-in, registration and password reset as both servers run them. Passwords are
// hashed and checked on the workers, never on the event loop; failed sign-ins back
// off (SignInGuard); what they write waits for the write lock off the event loop
// (WriteGate). Each outcome comes back once, on the event loop, with the
// failure text both servers show (empty on success).
class AccountFlows
{
public:
    AccountFlows(StandinStore &store, SmsService &sms, Workers &workers, SignInGuard &signIns, WriteGate &writes);

    struct Outcome
    {
        QString failure; // empty on success
        std::optional<Account> account;
        QString token; // a new session (sign-in; registration when asked for)
    };
    using Done = std::function<void(const Outcome &)>;

    // Checks the password of a number or e-mail address; a new session on success.
    // Names and passwords over their length (Validation) are refused at once; a sign-in
    // whose password was reset while it was checked fails. One held back behind other
    // attempts of its name or client (SignInGuard) waits for them, up to 10 s, and is
    // then told the server is busy; so is one beyond the attempts that may wait so
    // (16 of a client, 256 in all).
    void signIn(const QString &login, const QString &password, const QString &client, Done done);
    // Registers a number proven by SMS (`proof`, SmsService::proofOf); `session` signs
    // the new account in too. The proof is used up.
    void registerAccount(const QString &login, const QString &password, const QString &proof, bool session,
                         const QString &client, Done done);
    // Sets a new password for a number proven by SMS; every session of the account
    // ends. The proof is used up.
    void resetPassword(const QString &login, const QString &password, const QString &proof, const QString &client,
                       Done done);

private:
    struct HeldBack
    {
        QString login;
        QString password;
        QString client;
        Done done;
        QDeadlineTimer deadline;
    };
    void attempt(HeldBack attempt);
    // Answers busy the attempts held back past their time.
    void expire();
    // An attempt of the guard ended: those held back look again.
    void landed();

    // Why the login cannot be registered now, or an empty text.
    QString registrationRefusal(const QString &login, const QString &proof);

    StandinStore &m_store;
    SmsService &m_sms;
    Workers &m_workers;
    SignInGuard &m_signIns;
    WriteGate &m_writes;
    std::deque<HeldBack> m_heldBack;
    QHash<QString, int> m_heldBackOf; // by client
    QTimer m_expiry;
};
