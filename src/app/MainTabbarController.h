#pragma once

#include "platform/ui/TabBarController.h"

// The application's tab bar controller: home (tab 0), information (1), scan (2)
// and personal centre (3), each in a navigation stack of its own. A tab whose
// screen is not registered yet shows an empty screen with the tab's title.
//
// When the signed-in account changes (a sign-out, another sign-in), every stack goes
// back to its root: the screens above the roots (a result's detail, its trend, the
// history) show the account they were opened for, and each tab's root follows the
// current user (the scan tab asks again for a sign-in and a complete profile).
class MainTabbarController : public TabBarController
{
    Q_OBJECT
public:
    enum Tab { HomeTab = 0, InformationTab = 1, ScanTab = 2, PersonalCentreTab = 3 };

    explicit MainTabbarController(QWidget *parent = nullptr);

private:
    void showEveryRoot();
};
