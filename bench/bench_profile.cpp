// Timing of the province and city choice: the pinyin of every city of the seed
// database with its sections, and the province list shown with its rows and section
// index in a phone-sized window. Offscreen, in a temporary home with the seed database.
//
//   bench_profile [runs]      (default 50)

#include "BenchTiming.h"
#include "account/ChineseToPinyin.h"
#include "account/CitySelectionTableViewController.h"
#include "account/ProvinceSelectionViewController.h"
#include "platform/UIAnimations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    UIAnimations::setEnabled(false);
    TestHome home;
    home.installSeedDatabase();

    QList<CityDBModel> cities;
    for (const ProvinceDBModel &province : KXDBManager::getProvinceArray())
        cities += KXDBManager::getCityArrayWithProvinceID(province.provinceID);

    int letters = 0;
    const BenchTiming spell = BenchTiming::measure(runs, [&] {
        for (const CityDBModel &city : cities)
            letters += int(ChineseToPinyin::pinyinFromChiniseString(city.cityName).size());
    });
    int sections = 0;
    const BenchTiming grouped = BenchTiming::measure(
        runs, [&] { sections = int(CitySelectionTableViewController::recreateProvinceArray(cities).size()); });
    std::printf("pinyin of %d city names: median %.3f ms (min %.3f, max %.3f)\n", int(cities.size()), spell.median,
                spell.low, spell.high);
    std::printf("pinyin and sections of %d cities (%d sections): median %.3f ms over %d runs (min %.3f, max %.3f);"
                " target < 5 ms: %s\n",
                int(cities.size()), sections, grouped.median, runs, grouped.low, grouped.high,
                grouped.median < 5 ? "met" : "MISSED");

    // The province list as the settings list pushes it: read, grouped, laid out, painted.
    Window window;
    auto *nav = new NavigationController(new ViewController);
    window.resize(375, 667);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    QApplication::processEvents();
    int indexLetters = 0;
    const BenchTiming shown = BenchTiming::measure(runs, [&] {
        auto *screen = new ProvinceSelectionViewController;
        nav->pushViewController(screen, false);
        QApplication::processEvents();
        window.repaint();
        indexLetters = int(screen->tableView()->sectionIndexTitles().size());
        nav->popViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    std::printf("province list shown with its rows and %d index letters: median %.2f ms over %d runs (min %.2f, "
                "max %.2f); target < 30 ms: %s\n",
                indexLetters, shown.median, runs, shown.low, shown.high, shown.median < 30 ? "met" : "MISSED");
    return 0;
}
