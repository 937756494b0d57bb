#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "platform/ui/Window.h"

// The application delegate: runs the launch sequence once, then announces every
// return of the application to the foreground with AppKeys::kEnterForegroundNotification.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; the options are not read. Returns true.
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions = {});

    // Copies the seed database into Documents when no copy exists there yet.
    void checkAndCreateDatabase();
    void setupKeyboard();
    void setupSharingService();
    void setupAppearances();

    void applicationWillResignActive();
    void applicationDidEnterBackground();
    // Posts AppKeys::kEnterForegroundNotification with this delegate as object.
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    Window *window() const { return m_window; }

    // A server said that the current user's session has ended: the sign-in screen is
    // presented over whatever is in front, and the user signed out once it shows.
    void offerSignInAfterEndedSession();
    void setWindow(Window *window);

private:
    QPointer<Window> m_window;
};
