// The single-choice popup, shown over a window and tapped as a user would, and the
// user-info cell with its two states.
#include "account/SingleSelectionPopupView.h"
#include "account/UserInfoTableViewCell.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {
class Chooser : public QObject, public SingleSelectionDelegate
{
public:
    QList<qint64> chosen;
    void selectedItemAtIndex(qint64 index) override { chosen << index; }
};

struct Screen
{
    Window window;
    Screen()
    {
        window.resize(375, 667);
        window.setRootViewController(new ViewController);
        window.makeKeyAndVisible();
    }
};
} // namespace

class TestSingleSelection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { UIAnimations::setEnabled(false); }
    void cleanup()
    {
        for (SingleSelectionPopupView *p : SingleSelectionPopupView::visiblePopups())
            p->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void listFitsItsItems_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("height");
        QTest::newRow("no items: the header only") << QStringList() << 32;
        QTest::newRow("three items") << QStringList({"男", "女", "保密"}) << 164;
        QTest::newRow("twenty items, no upper bound") << QStringList(20, "项") << 912;
    }

    void listFitsItsItems()
    {
        QFETCH(QStringList, items);
        QFETCH(int, height);
        Screen screen;
        auto *popup = new SingleSelectionPopupView(screen.window.rect());
        QCOMPARE(popup->title(), QStringLiteral("请选择"));
        popup->setItemNames(items);
        popup->show();
        TableView *table = popup->tableView();
        QCOMPARE(table->height(), height);
        QCOMPARE(table->width(), 355);
        QCOMPARE(table->geometry().center(), popup->rect().center());
        QCOMPARE(table->numberOfRowsInSection(0), int(items.size()));
        auto *title = popup->findChild<QLabel *>(QStringLiteral("popupTitle"));
        QVERIFY(title && title->isVisible());
        QCOMPARE(title->text(), QStringLiteral("请选择"));
        QCOMPARE(title->mapTo(table, QPoint(0, 0)).x(), 15);
        if (!items.isEmpty())
            QCOMPARE(table->cellForRowAtIndexPath(IndexPath(0, 0))->textLabel()->text(), items.first());
    }

    void choosingClosesAndReports()
    {
        Screen screen;
        Chooser chooser;
        QPointer<SingleSelectionPopupView> popup = new SingleSelectionPopupView(screen.window.rect());
        popup->setTitle(QStringLiteral("选择性别"));
        popup->setItemNames({"男", "女", "保密"});
        popup->setSelectDelegate(&chooser);
        popup->show();
        QVERIFY(popup->isVisible());

        // A tap on the veil does nothing.
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(popup->isVisible());
        QVERIFY(chooser.chosen.isEmpty());

        TableViewCell *second = popup->tableView()->cellForRowAtIndexPath(IndexPath(0, 1));
        QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
        QCOMPARE(chooser.chosen, QList<qint64>({1}));
        QVERIFY(SingleSelectionPopupView::visiblePopups().isEmpty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!popup);
    }

    void withoutADelegateAChoiceOnlyCloses()
    {
        Screen screen;
        auto *popup = new SingleSelectionPopupView(screen.window.rect());
        popup->setItemNames({"A", "B"});
        popup->show();
        TableViewCell *first = popup->tableView()->cellForRowAtIndexPath(IndexPath(0, 0));
        QTest::mouseClick(first, Qt::LeftButton, {}, first->rect().center());
        QVERIFY(SingleSelectionPopupView::visiblePopups().isEmpty());
    }

    void userInfoCellShowsNameOrSignIn_data()
    {
        QTest::addColumn<bool>("setModel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("loginShown");
        QTest::newRow("as loaded") << false << QString() << true;
        QTest::newRow("no name") << true << QString() << true;
        QTest::newRow("empty name counts as a name") << true << QStringLiteral("") << false;
        QTest::newRow("name") << true << QStringLiteral("张三") << false;
    }

    void userInfoCellShowsNameOrSignIn()
    {
        QFETCH(bool, setModel);
        QFETCH(QString, name);
        QFETCH(bool, loginShown);
        TestHome home;
        UserInfoTableViewCell cell;
        cell.resize(375, 80);
        cell.show();
        if (setModel) {
            UserInfoCellModel model;
            model.name = name;
            model.gender = 1;
            model.score = 90;
            cell.setUserModel(model);
        }
        QCOMPARE(cell.loginButton()->isVisible(), loginShown);
        QCOMPARE(cell.nameLabel()->isVisible(), !loginShown);
        QCOMPARE(cell.nameLabel()->text(), name);
        QVERIFY(!cell.userIco()->image().isNull()); // the placeholder without an address
        QVERIFY(cell.userIco()->imageURL().isEmpty());
    }

    void userInfoCellLoadsTheAvatar()
    {
        TestHome home;
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, "image/png", TestPictures::png(Qt::green, {60, 60})));
        UserInfoTableViewCell cell;
        cell.resize(375, 80);
        cell.show();
        UserInfoCellModel model;
        model.name = QStringLiteral("李四");
        model.avatar_url = peer.url("/p/FacePic/a.png");
        cell.setUserModel(model);
        QCOMPARE(cell.userIco()->imageURL(), QUrl(model.avatar_url));
        QTRY_VERIFY(!cell.userIco()->isShowingPlaceholder());
        QCOMPARE(TestPictures::centre(cell.userIco()->image()), QColor(Qt::green));
        QSignalSpy tapped(&cell, &UserInfoTableViewCell::userIcoTapped);
        QTest::mouseClick(cell.userIco(), Qt::LeftButton);
        QCOMPARE(tapped.size(), 1);
    }
};

QTEST_MAIN(TestSingleSelection)
#include "tst_singleselection.moc"
