#pragma once

#include <QObject>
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

} // namespace SignOut
