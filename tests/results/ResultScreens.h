#pragma once

// Showing result screens the way the application does, for the tests of the result
// screens: a phone-sized window whose root is a navigation stack, with the screen
// under test pushed on it. Header only.

#include "app/AppScenes.h"
#include "model/UserInfoModel.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestHome.h"

#include <QCoreApplication>
#include <QTest>

namespace ResultScreens {

// Once per test case: scenes registered, animations off.
inline void setUp()
{
    if (!StoryboardRegistry::contains(QStringLiteral("Others"), QStringLiteral("ResultDetailsViewController")))
        AppScenes::registerAll();
    UIAnimations::setEnabled(false);
}

// A home of its own with the seed database, and a current user with that id (not
// signed in), for one test function.
class LocalUser
{
public:
    explicit LocalUser(qint64 userID)
    {
        m_home.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        UserInfoModel::sharedInstance()->ID = userID;
    }
    ~LocalUser() { UserInfoModel::resetSharedInstanceForTesting(); }

private:
    TestHome m_home;
};

// A window of 375 x 667 points showing a navigation stack with an empty root screen.
class Phone
{
public:
    Phone()
    {
        m_nav = new NavigationController(new ViewController);
        m_window.resize(375, 667);
        m_window.setRootViewController(m_nav);
        m_window.show();
        QCoreApplication::processEvents();
    }
    ~Phone() { flush(); }

    NavigationController *nav() const { return m_nav; }
    Window &window() { return m_window; }
    ViewController *top() const { return m_nav->topViewController(); }

    template<typename Screen>
    Screen *push(Screen *screen)
    {
        m_nav->pushViewController(screen, false);
        QCoreApplication::processEvents();
        return screen;
    }
    void pop()
    {
        m_nav->popViewController(false);
        flush();
    }
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    Window m_window;
    NavigationController *m_nav = nullptr;
};

// Taps a row as a user does (press and release in its middle).
inline bool tapRow(TableView *table, int row, int section = 0)
{
    table->scrollToRowAtIndexPath(IndexPath(section, row));
    QCoreApplication::processEvents();
    TableViewCell *cell = table->cellForRowAtIndexPath(IndexPath(section, row));
    if (!cell)
        return false;
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
    QCoreApplication::processEvents();
    return true;
}

} // namespace ResultScreens
