// The province and city lists: sections by pinyin letter with a section index,
// and the choice sent to the stand-in before it reaches the current user.
#include "account/CitySelectionTableViewController.h"
#include "account/ProvinceSelectionViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/SqliteDatabase.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "store/KXDBManager.h"
#include "support/ProfileFixture.h"
#include "support/ScreenStack.h"
#include "util/QWUtils.h"

#include <QLabel>
#include <QtTest>

namespace {
// The settings list's place: the second screen of the stack.
struct Stack : ScreenStack
{
    ViewController *settings = nullptr;
    Stack()
        : ScreenStack({new ViewController, new ViewController})
    {
        settings = at(1);
    }
};

void tapRow(TableView *table, const IndexPath &indexPath)
{
    table->scrollToRowAtIndexPath(indexPath);
    QCoreApplication::processEvents();
    TableViewCell *cell = table->cellForRowAtIndexPath(indexPath);
    QVERIFY2(cell, "the row has no cell");
    QTest::mouseClick(cell, Qt::LeftButton, {}, cell->rect().center());
}

// Where a name sits in a region list.
template<class Row, class NameOf>
IndexPath find(const QList<RegionGroup<Row>> &groups, const QString &name, NameOf nameOf)
{
    for (int s = 0; s < groups.size(); ++s)
        for (int r = 0; r < groups.at(s).rows.size(); ++r)
            if (nameOf(groups.at(s).rows.at(r)) == name)
                return IndexPath(s, r);
    return IndexPath();
}

IndexPath findProvince(ProvinceSelectionViewController *screen, const QString &name)
{
    return find(screen->regionArray(), name, [](const ProvinceDBModel &p) { return p.provinceName; });
}

struct Posts
{
    QObject observer;
    QList<quintptr> objects;
    Posts()
    {
        NotificationCenter::defaultCenter()->addObserver(
            &observer, "kUserInfoUpdateNotification",
            [this](const Notification &n) { objects << quintptr(n.object.data()); });
    }
};

ProvinceDBModel province(qint64 id, const QString &name)
{
    ProvinceDBModel p;
    p.provinceID = id;
    p.provinceName = name;
    return p;
}
} // namespace

class TestRegionSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { UIAnimations::setEnabled(false); }
    void cleanup()
    {
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void groupingKeepsDatabaseOrderInsideALetter()
    {
        const auto groups = ProvinceSelectionViewController::recreateProvinceArray(
            {province(1, "湖南省"), province(2, "北京市"), province(3, "海南省"), province(4, "Anhui"),
             province(5, "河北省"), province(6, ""), province(7, "，")});
        QStringList letters, names;
        for (const auto &g : groups) {
            letters << g.letter;
            QStringList row;
            for (const auto &p : g.rows)
                row << p.provinceName;
            names << row.join('/');
        }
        // Names without any spelling go to "#", ahead of the letters.
        QCOMPARE(letters, QStringList({"#", "A", "B", "H"}));
        QCOMPARE(names, QStringList({"/，", "Anhui", "北京市", "湖南省/海南省/河北省"}));
    }

    void provinceListShowsSectionsAndIndex()
    {
        ProfileFixture f;
        Stack stack;
        auto *screen = new ProvinceSelectionViewController;
        stack.nav->pushViewController(screen, true);
        TableView *table = screen->tableView();
        QVERIFY(table->isVisible());
        QVERIFY(!stack.nav->navigationBar()->isTranslucent());

        QStringList headers;
        int rows = 0;
        for (int s = 0; s < table->numberOfSections(); ++s) {
            headers << screen->titleForHeaderInSection(table, s);
            rows += table->numberOfRowsInSection(s);
        }
        QCOMPARE(rows, 34);
        QCOMPARE(table->sectionIndexTitles(), headers);
        QStringList sorted = headers;
        sorted.sort();
        QCOMPARE(headers, sorted);
        QCOMPARE(headers, QStringList({"A", "B", "F", "G", "H", "J", "L", "N", "Q", "S", "T", "X", "Y", "Z"}));
        // Database order inside a letter: 河北 (13) before 黑龙江 (23), 海南 (46) last.
        const IndexPath hebei = findProvince(screen, "河北省");
        const IndexPath heilongjiang = findProvince(screen, "黑龙江省");
        const IndexPath hainan = findProvince(screen, "海南省");
        QCOMPARE(hebei.section, heilongjiang.section);
        QVERIFY(hebei.row < heilongjiang.row && heilongjiang.row < hainan.row);

        // A letter of the index leads to its section.
        table->selectSectionIndex(int(headers.indexOf("X")));
        QCoreApplication::processEvents();
        const IndexPath tibet = findProvince(screen, "西藏自治区");
        TableViewCell *cell = table->cellForRowAtIndexPath(tibet);
        QVERIFY(cell && cell->isVisible());
        QCOMPARE(cell->textLabel()->text(), QStringLiteral("西藏自治区"));
    }

    void provinceThenCityReachTheServerAndTheStoredUser()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack stack;
        Posts posts;
        auto *screen = new ProvinceSelectionViewController;
        stack.nav->pushViewController(screen, true);
        tapRow(screen->tableView(), findProvince(screen, "广东省"));
        QCOMPARE(f.user()->province_id, 0); // not before the server has answered
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<CitySelectionTableViewController *>(stack.nav->topViewController()),
                                 15000);
        QCOMPARE(f.user()->province_id, 44);
        QCOMPARE(posts.objects, QList<quintptr>({0})); // posted without an object
        QCOMPARE(f.customerRecord()->province_id, 44);

        auto *cities = qobject_cast<CitySelectionTableViewController *>(stack.nav->topViewController());
        int count = 0;
        for (const auto &g : cities->cityArray())
            count += g.rows.size();
        QCOMPARE(count, 21);
        const IndexPath shenzhen = find(cities->cityArray(), "深圳市", [](const CityDBModel &c) { return c.cityName; });
        QVERIFY(shenzhen.isValid());
        QCOMPARE(cities->getCurrentModelWithIndexPath(shenzhen).cityID, 4403);
        tapRow(cities->tableView(), shenzhen);
        QTRY_COMPARE_WITH_TIMEOUT(stack.nav->topViewController(), stack.settings, 15000);
        QCOMPARE(stack.nav->viewControllers().size(), 2); // the province list went too
        QCOMPARE(posts.objects, QList<quintptr>({0, 0}));
        QCOMPARE(f.customerRecord()->city_id, 4403);
        ProfileFixture::restart();
        QCOMPARE(f.user()->province_id, 44);
        QCOMPARE(f.user()->city_id, 4403);
    }

    void provinceWithoutCitiesReturnsToTheSettings()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        {
            SqliteDatabase db(QWUtils::KXWritableDatabasePath(), SqliteDatabase::ReadWrite);
            QVERIFY(db.exec("DELETE FROM SysCity WHERE province_id = 71"));
        }
        Stack stack;
        auto *screen = new ProvinceSelectionViewController;
        stack.nav->pushViewController(screen, true);
        tapRow(screen->tableView(), findProvince(screen, "台湾省"));
        QTRY_COMPARE_WITH_TIMEOUT(stack.nav->topViewController(), stack.settings, 15000);
        QCOMPARE(f.customerRecord()->province_id, 71);
        // Accepted by the server, so kept on the phone too, also without a city.
        ProfileFixture::restart();
        QCOMPARE(f.user()->province_id, 71);
    }

    void failedChoicesChangeNothing()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Stack stack;
        Posts posts;
        auto *screen = new ProvinceSelectionViewController;
        stack.nav->pushViewController(screen, true);
        ProfileFixture::pointAtDeadServers();
        tapRow(screen->tableView(), findProvince(screen, "四川省"));
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 15000);
        QCOMPARE(stack.nav->topViewController(), screen);
        QCOMPARE(f.user()->province_id, 0);
        QVERIFY(posts.objects.isEmpty());

        auto *cities = new CitySelectionTableViewController;
        cities->setCityArray(KXDBManager::getCityArrayWithProvinceID(51));
        stack.nav->pushViewController(cities, false);
        tapRow(cities->tableView(), IndexPath(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(AlertView::visibleAlerts().size(), 2, 15000);
        QCOMPARE(stack.nav->topViewController(), cities);
        QCOMPARE(f.user()->city_id, 0);
        ProfileFixture::restart();
        QCOMPARE(f.user()->province_id, 0);
        QCOMPARE(f.user()->city_id, 0);
    }

    void refusedCityShowsTheServersText()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        f.user()->token = QStringLiteral("0123456789abcdef0123456789abcdef"); // no longer valid
        Stack stack;
        auto *cities = new CitySelectionTableViewController;
        cities->setCityArray(KXDBManager::getCityArrayWithProvinceID(11));
        stack.nav->pushViewController(cities, true);
        tapRow(cities->tableView(), IndexPath(0, 0));
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 15000);
        QVERIFY(!AlertView::topAlert()->message().isEmpty());
        QCOMPARE(f.user()->city_id, 0);
    }
};

QTEST_MAIN(TestRegionSelection)
#include "tst_regionselection.moc"
