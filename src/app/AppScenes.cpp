#include "app/AppScenes.h"

#include "app/MainTabbarController.h"
#include "platform/ui/StoryboardRegistry.h"

void AppScenes::registerAll()
{
    const QString main = QStringLiteral("Main");

    // "Main": the tab bar controller. The tab roots ("MainPageTableViewController",
    // "InformationViewController", "ScanViewController", "PersonalCentreViewController")
    // join here as their screens arrive; MainTabbarController picks them up.
    StoryboardRegistry::registerScene(main, QStringLiteral("MainTabbarController"),
                                      [] { return new MainTabbarController; });

    // "Others": the screens pushed or presented from the tabs join here as they arrive.
}
