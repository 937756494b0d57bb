#include "app/MainTabbarController.h"

#include "app/PlaceholderViewController.h"
#include "model/StoreEvents.h"
#include "platform/BundleImage.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StoryboardRegistry.h"
#include "platform/ui/TabBarItem.h"

namespace {
struct TabSpec
{
    const char *storyboard;
    const char *identifier;
    const char *title;
    const char *icon;
};

// The scene of each tab's root screen and the tab's look.
constexpr TabSpec kTabs[] = {
    {"Main", "MainPageTableViewController", "首页", "tab_home"},
    {"Main", "InformationViewController", "资讯", "tab_info"},
    {"Main", "ScanViewController", "扫描", "tab_scan"},
    {"Main", "PersonalCentreViewController", "我的", "tab_me"},
};
} // namespace

MainTabbarController::MainTabbarController(QWidget *parent)
    : TabBarController(parent)
{
    QList<ViewController *> tabs;
    for (const TabSpec &tab : kTabs) {
        const QString storyboard = QString::fromUtf8(tab.storyboard);
        const QString identifier = QString::fromUtf8(tab.identifier);
        const QString title = QString::fromUtf8(tab.title);
        ViewController *root = nullptr;
        if (StoryboardRegistry::contains(storyboard, identifier))
            root = StoryboardRegistry::instantiate(storyboard, identifier);
        if (!root)
            root = new PlaceholderViewController(title);
        auto *nav = new NavigationController(root);
        TabBarItem *item = nav->tabBarItem();
        item->setTitle(title);
        const QString icon = QString::fromUtf8(tab.icon);
        item->setImage(BundleImage::icon(icon));
        item->setSelectedImage(BundleImage::icon(icon + QStringLiteral("_selected")));
        tabs.append(nav);
    }
    setViewControllers(tabs);
    connect(storeEvents(), &StoreEvents::accountChanged, this, &MainTabbarController::showEveryRoot);
}

void MainTabbarController::showEveryRoot()
{
    // Without a slide: the change comes while the sign-in screen covers the tabs.
    for (ViewController *tab : viewControllers())
        if (auto *nav = qobject_cast<NavigationController *>(tab))
            nav->popToRootViewController(false);
}
