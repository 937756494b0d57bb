#pragma once

#include <QObject>
#include <QString>

// Announces each reply of either server saying that the sign-in token a request
// carried is no longer a session (signed out elsewhere, expired, unknown): the
// text endedText() as the refusal's message. It is announced before the request's
// own failure callback runs, with the token the request carried, so that whoever
// follows the session (the current user's sign-out) does so wherever the request
// came from. Lives on the main thread; a reply read on a worker thread is announced
// through the event loop.
class SessionEvents : public QObject
{
    Q_OBJECT
public:
    explicit SessionEvents(QObject *parent = nullptr);

    // The refusal's message for a token that is no longer a session.
    static QString endedText() { return QStringLiteral("登录已失效，请重新登录"); }

    // Announces the end of the session of token (nothing for an empty token).
    static void announceEnded(const QString &token);

signals:
    void sessionEnded(const QString &token);
    // The account/content server answered a request to path with its envelope (a
    // success or a refusal): it can be reached again. On the main thread.
    void accountServerAnswered(const QString &path);
};

// The process-wide notifier, created on first use.
SessionEvents *sessionEvents();
