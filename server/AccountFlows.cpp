#include "AccountFlows.h"

#include "Credentials.h"
#include "SignInGuard.h"
#include "SmsService.h"
#include "Validation.h"
#include "Workers.h"
#include "WriteGate.h"

namespace {

const QString kBadLogin = QStringLiteral("用户名或密码错误");
const QString kBusy = QStringLiteral("服务器繁忙，请稍后再试");
const QString kRegistered = QStringLiteral("该号码已注册");
const QString kNotRegistered = QStringLiteral("该号码未注册");
const QString kNotVerified = QStringLiteral("请先获取并验证短信验证码");
// Sign-ins held back behind others of their name or client: for how long, and how many.
constexpr int kHeldBackMs = 10000;
constexpr std::size_t kMaxHeldBack = 256;
constexpr int kMaxHeldBackPerClient = 16;

AccountFlows::Outcome failure(const QString &text)
{
    return AccountFlows::Outcome {text, std::nullopt, QString()};
}

} // namespace

AccountFlows::AccountFlows(StandinStore &store, SmsService &sms, Workers &workers, SignInGuard &signIns,
                           WriteGate &writes)
    : m_store(store)
    , m_sms(sms)
    , m_workers(workers)
    , m_signIns(signIns)
    , m_writes(writes)
{
    m_expiry.setInterval(500);
    QObject::connect(&m_expiry, &QTimer::timeout, [this] { expire(); });
}

void AccountFlows::signIn(const QString &login, const QString &password, const QString &client, Done done)
{
    // Nothing longer than any login name or password is looked at, or remembered.
    if (!Validation::fitsIn(login, Validation::kMaxLoginBytes)
        || !Validation::fitsIn(password, Validation::kMaxPasswordBytes)) {
        done(failure(kBadLogin));
        return;
    }
    attempt(HeldBack {login, password, client, std::move(done), QDeadlineTimer(kHeldBackMs)});
}

void AccountFlows::attempt(HeldBack held)
{
    const QString login = held.login;
    const QString client = held.client;
    const Done done = held.done;
    const qint64 wait = m_signIns.begin(login, client);
    if (wait == SignInGuard::kHeldBack) {
        if (held.deadline.hasExpired() || m_heldBack.size() >= kMaxHeldBack
            || m_heldBackOf.value(client) >= kMaxHeldBackPerClient) {
            done(failure(kBusy));
            return;
        }
        ++m_heldBackOf[client];
        m_heldBack.push_back(std::move(held));
        if (!m_expiry.isActive())
            m_expiry.start();
        return;
    }
    if (wait != SignInGuard::kNow) {
        done(failure(wait == SignInGuard::kNoRoom ? kBusy
                                                   : QStringLiteral("登录失败次数过多，请%1秒后再试").arg(wait)));
        return;
    }
    const auto account = m_store.accountByLogin(login);
    const auto stored = account ? m_store.passwordHashOf(account->id) : std::nullopt;
    if (!stored) {
        m_signIns.failed(login, client);
        done(failure(kBadLogin));
        landed();
        return;
    }
    const qint64 id = account->id;
    const bool queued = m_workers.run(
        client, [password = held.password, stored = *stored] { return Credentials::verifyPassword(password, stored.salt, stored.hash); },
        [this, login, client, id, stored = *stored, done](bool matches) {
            if (!matches) {
                m_signIns.failed(login, client);
                done(failure(kBadLogin));
                landed();
                return;
            }
            // The new session is written once the write lock is free.
            m_writes.whenFree([this, login, client, id, stored, done](bool free) {
                if (!free) {
                    m_signIns.abandoned(login, client);
                    done(failure(kBusy));
                    landed();
                    return;
                }
                // A password reset while the password was checked ended every session
                // of the account: the old password opens none that starts after it.
                const auto current = m_store.passwordHashOf(id);
                if (!current || current->salt != stored.salt || current->hash != stored.hash) {
                    m_signIns.failed(login, client);
                    done(failure(kBadLogin));
                    landed();
                    return;
                }
                m_signIns.succeeded(login, client);
                const auto account = m_store.accountById(id);
                const QString token = account ? m_store.createSession(id) : QString();
                if (token.isEmpty())
                    done(failure(kBusy));
                else
                    done(Outcome {QString(), account, token});
                landed();
            });
        });
    if (!queued) {
        m_signIns.abandoned(login, client);
        done(failure(kBusy));
        landed();
    }
}

void AccountFlows::expire()
{
    std::deque<HeldBack> expired;
    for (auto it = m_heldBack.begin(); it != m_heldBack.end();) {
        if (it->deadline.hasExpired()) {
            if (--m_heldBackOf[it->client] <= 0)
                m_heldBackOf.remove(it->client);
            expired.push_back(std::move(*it));
            it = m_heldBack.erase(it);
        } else {
            ++it;
        }
    }
    if (m_heldBack.empty())
        m_expiry.stop();
    for (const HeldBack &held : expired)
        held.done(failure(kBusy));
}

void AccountFlows::landed()
{
    // Each looks once; those held back again go to the end, in their order.
    std::deque<HeldBack> waiting;
    waiting.swap(m_heldBack);
    m_heldBackOf.clear();
    for (HeldBack &held : waiting)
        attempt(std::move(held));
}

QString AccountFlows::registrationRefusal(const QString &login, const QString &proof)
{
    if (m_store.accountByLogin(login))
        return kRegistered;
    if (!m_sms.holdsProof(login, proof))
        return kNotVerified;
    return {};
}

void AccountFlows::registerAccount(const QString &login, const QString &password, const QString &proof, bool session,
                                   const QString &client, Done done)
{
    if (const QString refusal = registrationRefusal(login, proof); !refusal.isEmpty()) {
        done(failure(refusal));
        return;
    }
    const bool queued = m_workers.run(
        client, [password] { return Credentials::hashPassword(password); },
        [this, login, proof, session, done](const Credentials::PasswordHash &hash) {
            m_writes.whenFree([this, login, proof, session, done, hash](bool free) {
            if (!free) {
                done(failure(kBusy));
                return;
            }
            // Looked at again: the state may have changed meanwhile (the proof spent by
            // another request).
            if (const QString refusal = registrationRefusal(login, proof); !refusal.isEmpty()) {
                done(failure(refusal));
                return;
            }
            const qint64 id = m_store.createAccount(login, hash);
            const auto account = id ? m_store.accountById(id) : std::nullopt;
            const QString token = account && session ? m_store.createSession(id) : QString();
            if (!account || (session && token.isEmpty())) {
                done(failure(kBusy));
                return;
            }
            m_sms.spendProof(login, proof);
            done(Outcome {QString(), account, token});
            });
        });
    if (!queued)
        done(failure(kBusy));
}

void AccountFlows::resetPassword(const QString &login, const QString &password, const QString &proof,
                                 const QString &client, Done done)
{
    if (!Validation::fitsIn(login, Validation::kMaxLoginBytes)) {
        done(failure(kNotRegistered));
        return;
    }
    const auto account = m_store.accountByLogin(login);
    if (!account) {
        done(failure(kNotRegistered));
        return;
    }
    if (!m_sms.holdsProof(login, proof)) {
        done(failure(kNotVerified));
        return;
    }
    const qint64 id = account->id;
    const bool queued = m_workers.run(client, [password] { return Credentials::hashPassword(password); },
                                      [this, login, proof, id, done](const Credentials::PasswordHash &hash) {
                                          m_writes.whenFree([this, login, proof, id, done, hash](bool free) {
                                          if (!free) {
                                              done(failure(kBusy));
                                              return;
                                          }
                                          if (!m_sms.spendProof(login, proof)) {
                                              done(failure(kNotVerified));
                                              return;
                                          }
                                          if (!m_store.setPassword(id, hash)) {
                                              done(failure(kBusy));
                                              return;
                                          }
                                          m_signIns.clear(login);
                                          done(Outcome {QString(), m_store.accountById(id), QString()});
                                          });
                                      });
    if (!queued)
        done(failure(kBusy));
}
