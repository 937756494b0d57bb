/*
 * Signs out locally and keeps, in user defaults, the ended session tokens whose sign-out the
 * server has not yet taken. A token is sent at most once at a time. It leaves the list on success,
 * or when the server refuses it or calls the session ended. Transport failures keep it, and
 * watchEndedSessions resends the list whenever a server answers.
 */
#include "flows/SignOut.h"

#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "net/DetectServerEvents.h"
#include "net/KXNetworkManager.h"
#include "net/SessionEvents.h"
#include "platform/Logging.h"
#include "platform/UserDefaults.h"
#include "platform/NotificationCenter.h"

#include <QSet>

void SignOut::signOutLocally()
{
    // The in-memory user is reset before the stored row is removed, and only then are listeners
    // told.
    UserInfoModel::reset();
    UserInfoModel::clearTable();
    NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
}

void SignOut::followEndedSessions(QObject *context, std::function<void()> whenEnded)
{
    QObject::connect(sessionEvents(), &SessionEvents::sessionEnded, context,
                     [whenEnded = std::move(whenEnded)](const QString &token) {
                         const QString current = UserInfoModel::sharedInstance()->token;
                         // Events for another token, or when nobody is signed in, are ignored; a
                         // given whenEnded replaces the local sign-out.
                         if (current.isEmpty() || token != current)
                             return;
                         if (whenEnded)
                             whenEnded();
                         else
                             signOutLocally();
                     });
}

namespace {

const QString kEndedSessionsKey = QStringLiteral("KXEndedSessions");
const QString kSignOutPath = QStringLiteral("/index/OutLogin");

// The tokens whose sign-out is on its way from this process.
QSet<QString> &signOutsInFlight()
{
    // This set lives in memory only, so after a restart every kept token can be sent again.
    static QSet<QString> tokens;
    return tokens;
}

void keepEndedSessions(const QStringList &tokens)
{
    if (tokens.isEmpty())
        UserDefaults::remove(kEndedSessionsKey);
    else
        UserDefaults::setValue(kEndedSessionsKey, tokens);
    UserDefaults::synchronize();
}

void forgetSignOut(const QString &token)
{
    QStringList tokens = SignOut::endedSessionsToSend();
    // Defaults are written only when the token was actually in the list.
    if (tokens.removeAll(token) > 0)
        keepEndedSessions(tokens);
}

void sendSignOut(const QString &token)
{
    // Guards against duplicate requests when several triggers fire while one is still pending.
    if (signOutsInFlight().contains(token))
        return;
    signOutsInFlight().insert(token);
    KXNetworkManager::requestLogout(
        token, [token] {
            signOutsInFlight().remove(token);
            forgetSignOut(token);
        },
        [token](const KXNetworkManager::RequestFailure &failure) {
            signOutsInFlight().remove(token);
            // The server answered about it (a session it no longer holds): done.
            // Without an answer it stays for the next one.
            if (failure.kind == KXNetworkManager::RequestFailure::Refused
                || failure.kind == KXNetworkManager::RequestFailure::SessionEnded)
                forgetSignOut(token);
            else
                qCInfo(lcKelvura) << "sign-out not yet taken by the server, sent again later:" << failure.text;
        });
}

void sendAllSignOuts()
{
    for (const QString &token : SignOut::endedSessionsToSend())
        sendSignOut(token);
}

} // namespace

QStringList SignOut::endedSessionsToSend()
{
    return UserDefaults::value(kEndedSessionsKey).toStringList();
}

void SignOut::endSessionOnServer(const QString &token)
{
    // An empty token is neither kept nor sent.
    if (token.isEmpty())
        return;
    QStringList tokens = endedSessionsToSend();
    if (!tokens.contains(token)) {
        tokens.append(token);
        // When the list outgrows kMaxEndedSessions, the oldest tokens are dropped first. A token
        // already listed is not added twice, but it is still sent.
        while (tokens.size() > kMaxEndedSessions)
            tokens.removeFirst();
        keepEndedSessions(tokens);
    }
    sendSignOut(token);
}

void SignOut::watchEndedSessions()
{
    // The static guard connects the handlers once per process; later calls only resend.
    static bool watching = false;
    if (!watching) {
        watching = true;
        // Queued: each reply's own callbacks run first. A sign-out's own reply does not
        // count: one without a readable answer would be sent again at each of its own.
        QObject::connect(
            sessionEvents(), &SessionEvents::accountServerAnswered, sessionEvents(),
            [](const QString &path) {
                if (path != kSignOutPath)
                    sendAllSignOuts();
            },
            Qt::QueuedConnection);
        // A success from the detection server also counts as a sign that the network is back.
        QObject::connect(
            detectServerEvents(), &DetectServerEvents::requestSucceeded, sessionEvents(), [] { sendAllSignOuts(); },
            Qt::QueuedConnection);
    }
    // Every call resends at once, including the first.
    sendAllSignOuts();
}
