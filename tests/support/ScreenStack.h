#pragma once

#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <QList>

// A phone-sized key window showing a navigation stack of the given screens (the first
// is the root; a plain screen when none is given), as a tab shows its stack. Screens
// pushed onto it later are the ones under test.
struct ScreenStack
{
    Window window;
    NavigationController *nav = nullptr;

    explicit ScreenStack(const QList<ViewController *> &screens = {})
    {
        nav = new NavigationController(screens.isEmpty() ? new ViewController : screens.first());
        for (int i = 1; i < screens.size(); ++i)
            nav->pushViewController(screens.at(i), false);
        window.resize(375, 667);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
    }
    ViewController *at(int index) const { return nav->viewControllers().value(index); }
};
