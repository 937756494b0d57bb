#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

// The sign-out of the current user on this computer, and following a session that
// a server says has ended.
namespace SignOut {

// Every field of the current user cleared, the stored sign-in removed, then
// "kUserInfoUpdateNotification" posted with no object (every screen that shows the
// user refreshes).
void signOutLocally();

// From now on, each reply of either server saying that the current user's session
// has ended (signed out on another computer, expired) calls whenEnded, which offers
// the sign-in screen and has the user signed out (signOutLocally). A reply about a
// token that is no longer the current user's (one signed out already, a sign-in
// since) is passed over. Following stops when context is destroyed.
void followEndedSessions(QObject *context, std::function<void()> whenEnded);

// The end of the session of token on the account/content server ("/index/OutLogin"),
// whatever the phone does meanwhile. The token is kept on this phone for nothing
// else (the preferences' "KXEndedSessions", at most kMaxEndedSessions, the oldest
// dropped first) until the server has answered about it: accepted, or refused
// (a session it had ended already). One that got no answer (no connection, a status
// outside 200-299, a reply without its envelope) is sent again when the server next
// answers (watchEndedSessions), also after a restart.
void endSessionOnServer(const QString &token);
inline constexpr int kMaxEndedSessions = 20;
// The tokens still to be sent, oldest first.
QStringList endedSessionsToSend();
// Sends the kept sign-outs now (none twice at a time) and, from the first call on,
// after each answer of the account/content server other than to a sign-out and after
// each request to the detection server that succeeds. Called at each launch.
void watchEndedSessions();

} // namespace SignOut
