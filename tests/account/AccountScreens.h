#pragma once

// What the tests of the sign-in, registration and reset screens share: the sign-in
// stack presented over a phone-sized window, the alerts a user reads and presses,
// the notifications posted, and a record of every log line (to show that no secret
// reaches the log).

#include "account/LoginViewController.h"
#include "model/AppKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestWaits.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMutex>
#include <QStringList>
#include <QTest>
#include <memory>

namespace AccountScreens {

// The sign-in screen presented as the root of a new navigation controller over a
// root screen, as every caller does.
struct SignInStack
{
    std::unique_ptr<Window> window;
    QPointer<ViewController> root;
    QPointer<NavigationController> nav;
    QPointer<LoginViewController> login;

    SignInStack()
        : window(std::make_unique<Window>())
    {
        window->resize(375, 667);
        root = new ViewController;
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        login = qobject_cast<LoginViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("LoginViewController")));
        nav = new NavigationController(login);
        root->presentViewController(nav, true);
    }

    ~SignInStack()
    {
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool isOpen() const { return root && root->presentedViewController(); }
    ViewController *top() const { return nav ? nav->topViewController() : nullptr; }

    template<class T>
    T *pushed() const
    {
        return qobject_cast<T *>(top());
    }
};

template<class T>
T *child(QWidget *screen, const QString &name)
{
    return screen ? screen->findChild<T *>(name) : nullptr;
}

inline void type(QWidget *screen, const QString &field, const QString &text)
{
    auto *edit = child<QLineEdit>(screen, field);
    QVERIFY2(edit, qPrintable(field));
    edit->clear();
    QTest::keyClicks(edit, text);
}

inline void click(QWidget *screen, const QString &button)
{
    auto *b = child<QAbstractButton>(screen, button);
    QVERIFY2(b, qPrintable(button));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The message of the alert on top, or a null text when none is shown.
inline QString alertMessage()
{
    AlertView *alert = AlertView::topAlert();
    return alert ? alert->message() : QString();
}
inline QString alertTitle()
{
    AlertView *alert = AlertView::topAlert();
    return alert ? alert->title() : QString();
}
inline bool waitForAlert(int ms = 15000)
{
    return TestWaits::waitFor([] { return AlertView::topAlert() != nullptr; }, ms);
}
inline void pressAlert(int index = 0)
{
    if (AlertView *alert = AlertView::topAlert())
        QTest::mouseClick(alert->buttonAtIndex(index), Qt::LeftButton);
}
inline bool hasOverlay(QWidget *screen)
{
    return ProgressHUD::HUDForView(screen) != nullptr;
}

// The names of the notifications posted while it lives, in order.
class PostedNotifications : public QObject
{
public:
    QStringList names;
    PostedNotifications()
    {
        for (const QString &n : signInOrder()) {
            NotificationCenter::defaultCenter()->addObserver(this, n, [this, n](const Notification &) { names << n; });
        }
    }
    static QStringList signInOrder() { return {AppKeys::kUserLoginNotification, AppKeys::kUserInfoUpdateNotification}; }
};

// Every log line of the process while the tests run, with every category on.
class LogRecord
{
public:
    static void start()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true\nqt.*.debug=false"));
        previous() = qInstallMessageHandler(&LogRecord::record);
    }
    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }
    // The secrets found in the log (empty when none is there).
    static QStringList leaked(const QStringList &secrets)
    {
        QStringList found;
        const QString all = lines().join(QLatin1Char('\n'));
        for (const QString &s : secrets)
            if (!s.isEmpty() && all.contains(s))
                found << s;
        return found;
    }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        {
            QMutexLocker lock(&mutex());
            store() << message;
        }
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler &previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QStringList &store()
    {
        static QStringList lines;
        return lines;
    }
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
};

} // namespace AccountScreens
