#include "app/AppScenes.h"

#include "account/DiseaseRecordsTableViewController.h"
#include "account/GenderSelectViewController.h"
#include "account/LoginViewController.h"
#include "account/MedicalRecordTableViewController.h"
#include "account/PersonalSettingTableViewController.h"
#include "account/RegisterViewController.h"
#include "account/ResetPasswordViewController.h"
#include "account/StatementViewController.h"
#include "app/MainTabbarController.h"
#include "detect/ui/ScanViewController.h"
#include "home/AboutViewController.h"
#include "home/FeedbackViewController.h"
#include "home/HelpTableViewController.h"
#include "home/HomepageTableViewController.h"
#include "home/InformationDetailViewController.h"
#include "home/InformationViewController.h"
#include "home/MainPageTableViewController.h"
#include "home/MedicalKnowledgeTableViewController.h"
#include "home/PersonalCentreViewController.h"
#include "home/UserQRViewController.h"
#include "platform/ui/StoryboardRegistry.h"
#include "results/DetectResultViewController.h"
#include "results/HistoryTableViewController.h"
#include "results/ResultDetailsViewController.h"
#include "results/SingleIndexViewController.h"

void AppScenes::registerAll()
{
    const QString main = QStringLiteral("Main");

    // "Main": the tab bar controller. The tab roots ("MainPageTableViewController",
    // "InformationViewController", "ScanViewController", "PersonalCentreViewController")
    // join here as their screens arrive; MainTabbarController picks them up.
    StoryboardRegistry::registerScene(main, QStringLiteral("MainTabbarController"),
                                      [] { return new MainTabbarController; });
    StoryboardRegistry::registerScene(main, QStringLiteral("ScanViewController"),
                                      [] { return new ScanViewController; });
    StoryboardRegistry::registerScene(main, QStringLiteral("MainPageTableViewController"),
                                      [] { return new MainPageTableViewController; });
    StoryboardRegistry::registerScene(main, QStringLiteral("InformationViewController"),
                                      [] { return new InformationViewController; });
    StoryboardRegistry::registerScene(main, QStringLiteral("MedicalKnowledgeTableViewController"),
                                      [] { return new MedicalKnowledgeTableViewController; });
    StoryboardRegistry::registerScene(main, QStringLiteral("InformationDetailViewController"),
                                      [] { return new InformationDetailViewController; });
    StoryboardRegistry::registerScene(main, QStringLiteral("PersonalCentreViewController"),
                                      [] { return new PersonalCentreViewController; });
    // The second home page layout: a scene that no screen opens.
    StoryboardRegistry::registerScene(main, QStringLiteral("HomepageTableViewController"),
                                      [] { return new HomepageTableViewController; });
    // The result summary, pushed by the second home page layout.
    StoryboardRegistry::registerScene(main, DetectResultViewController::storyboardID(),
                                      [] { return new DetectResultViewController; });

    // "Others": the screens pushed or presented from the tabs join here as they arrive.
    const QString others = QStringLiteral("Others");
    StoryboardRegistry::registerScene(others, QStringLiteral("LoginViewController"),
                                      [] { return new LoginViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("RegisterViewController"),
                                      [] { return new RegisterViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("ResetPasswordViewController"),
                                      [] { return new ResetPasswordViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("StatementViewController"),
                                      [] { return new StatementViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("UserQRViewController"),
                                      [] { return new UserQRViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("AboutViewController"),
                                      [] { return new AboutViewController; });
    // Help and feedback: scenes that no screen opens.
    StoryboardRegistry::registerScene(others, QStringLiteral("HelpTableViewController"),
                                      [] { return new HelpTableViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("FeedbackViewController"),
                                      [] { return new FeedbackViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("PersonalSettingTableViewController"),
                                      [] { return new PersonalSettingTableViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("GenderSelectViewController"),
                                      [] { return new GenderSelectViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("MedicalRecordTableViewController"),
                                      [] { return new MedicalRecordTableViewController; });
    StoryboardRegistry::registerScene(others, QStringLiteral("DiseaseRecordsTableViewController"),
                                      [] { return new DiseaseRecordsTableViewController; });
    // The result screens: detail, item trend and history.
    StoryboardRegistry::registerScene(others, ResultDetailsViewController::storyboardID(),
                                      [] { return new ResultDetailsViewController; });
    StoryboardRegistry::registerScene(others, SingleIndexViewController::storyboardID(),
                                      [] { return new SingleIndexViewController; });
    StoryboardRegistry::registerScene(others, HistoryTableViewController::storyboardID(),
                                      [] { return new HistoryTableViewController; });
}
