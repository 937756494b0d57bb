#pragma once

#include "platform/ui/TabBarController.h"

// The application's tab bar controller: home (tab 0), information (1), scan (2)
// and personal centre (3), each in a navigation stack of its own. A tab whose
// screen is not registered yet shows an empty screen with the tab's title.
class MainTabbarController : public TabBarController
{
    Q_OBJECT
public:
    enum Tab { HomeTab = 0, InformationTab = 1, ScanTab = 2, PersonalCentreTab = 3 };

    explicit MainTabbarController(QWidget *parent = nullptr);
};
