#include "app/ScreenshotTour.h"

#include "account/LoginViewController.h"
#include "account/StatementViewController.h"
#include "app/ABCIntroView.h"
#include "app/AppDelegate.h"
#include "app/IntroViewController.h"
#include "platform/AppEnvironment.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

namespace {
void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (t.elapsed() < ms);
}

bool shoot(Window *window, const QString &directory, const QString &name)
{
    settle();
    const QString path = QDir(directory).filePath(name + QStringLiteral(".png"));
    const bool ok = window && window->grab().save(path);
    qInfo().noquote() << (ok ? "wrote" : "could not write") << path;
    return ok;
}
// Pushes a scene of "Others" on the navigation stack of a tab, shoots it and pops
// it again. Returns false when the scene or the picture could not be made.
bool shootPushed(Window *window, const QString &directory, TabBarController *tabs, int tab, const QString &scene,
                 const QString &name)
{
    tabs->setSelectedIndex(tab);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    ViewController *screen = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), scene);
    if (!nav || !screen) {
        qWarning().noquote() << "The tour cannot show" << scene;
        delete screen;
        return false;
    }
    nav->pushViewController(screen, false);
    const bool ok = shoot(window, directory, name);
    nav->popToRootViewController(false);
    return ok;
}
} // namespace

int ScreenshotTour::run(const QString &directory)
{
    if (!QDir().mkpath(directory)) {
        qWarning().noquote() << "Cannot create the folder" << directory;
        return 1;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        qWarning("Cannot create a temporary application home");
        return 1;
    }
    AppEnvironment::setHomePath(home.path());
    const bool animations = UIAnimations::enabled();
    UIAnimations::setEnabled(false);
    const int status = walk(directory);
    UIAnimations::setEnabled(animations);
    AppEnvironment::setHomePath(QString());
    return status;
}

int ScreenshotTour::walk(const QString &directory)
{
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    Window *window = delegate.window();
    bool ok = true;

    // First launch: the intro, page 1 and page 3.
    auto *intro = qobject_cast<IntroViewController *>(window->rootViewController());
    if (intro && intro->introView()) {
        ok &= shoot(window, directory, QStringLiteral("01-intro"));
        intro->introView()->scrollToPage(2, false);
        ok &= shoot(window, directory, QStringLiteral("02-intro-page3"));
        intro->introView()->doneButton()->click();
    }
    settle();

    // The tabs.
    auto *tabs = qobject_cast<TabBarController *>(window->rootViewController());
    if (!tabs) {
        qWarning("The tab bar controller did not appear");
        return 1;
    }
    const QStringList names = {QStringLiteral("03-tab-home"), QStringLiteral("04-tab-information"),
                               QStringLiteral("05-tab-scan"), QStringLiteral("06-tab-personal-centre")};
    for (int i = 0; i < names.size() && i < tabs->viewControllers().size(); ++i) {
        tabs->setSelectedIndex(i);
        ok &= shoot(window, directory, names.at(i));
    }

    // The personal centre's small screens, and the scenes that no screen opens.
    constexpr int kPersonalCentreTab = 3;
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("UserQRViewController"),
                      QStringLiteral("user-qr-code"));
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("AboutViewController"),
                      QStringLiteral("about"));
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("HelpTableViewController"),
                      QStringLiteral("help"));
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("FeedbackViewController"),
                      QStringLiteral("feedback"));

    // The account screens.
    tabs->setSelectedIndex(0);
    ok &= accountScreens(tabs, window, directory);
    return ok ? 0 : 1;
}

bool ScreenshotTour::accountScreens(TabBarController *tabs, Window *window, const QString &directory)
{
    // The sign-in stack as every caller presents it, with the screens pushed from it.
    auto *login = qobject_cast<LoginViewController *>(
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("LoginViewController")));
    if (!login) {
        qWarning("The sign-in screen is missing");
        return false;
    }
    auto *stack = new NavigationController(login);
    tabs->presentViewController(stack, false);
    bool ok = shoot(window, directory, QStringLiteral("sign-in"));
    const auto push = [stack](const QString &button) {
        if (auto *b = stack->topViewController()->findChild<QAbstractButton *>(button))
            b->click();
    };
    push(QStringLiteral("registerButton"));
    ok &= shoot(window, directory, QStringLiteral("registration"));
    push(QStringLiteral("userAgreementButton"));
    ok &= shoot(window, directory, QStringLiteral("user-agreement"));
    stack->popToRootViewController(false);
    push(QStringLiteral("resetButton"));
    ok &= shoot(window, directory, QStringLiteral("password-reset"));
    stack->dismissViewController(false);
    settle();

    // The disclaimer as the about screen pushes it, on a tab's ordinary bar.
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *disclaimer = qobject_cast<StatementViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), QStringLiteral("StatementViewController")));
    if (!nav || !disclaimer)
        return false;
    disclaimer->setType(1);
    nav->pushViewController(disclaimer, false);
    ok &= shoot(window, directory, QStringLiteral("disclaimer"));
    nav->popToRootViewController(false);
    return ok;
}
