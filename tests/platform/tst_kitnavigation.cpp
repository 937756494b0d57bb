// Screen kit: appearance order of screens in navigation stacks, tab bars, windows
// and modal presentation; the keys that go back.
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/DesktopKeys.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Guards.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Every Screen appends its lifecycle events here in order; init() clears the log before each test,
// and tests clear it again right before the step they check.
QStringList g_log;

// Logs viewDidLoad and the four appearance calls as "name:event"; loads lets tests check that a
// view is loaded only once.
class Screen : public ViewController
{
public:
    explicit Screen(const QString &name)
        : m_name(name)
    {
        setTitle(name);
    }
    int loads = 0;

protected:
    void viewDidLoad() override
    {
        ++loads;
        g_log << m_name + QStringLiteral(":load");
    }
    void viewWillAppear(bool) override { g_log << m_name + QStringLiteral(":willAppear"); }
    void viewDidAppear(bool) override { g_log << m_name + QStringLiteral(":didAppear"); }
    void viewWillDisappear(bool) override { g_log << m_name + QStringLiteral(":willDisappear"); }
    void viewDidDisappear(bool) override { g_log << m_name + QStringLiteral(":didDisappear"); }

private:
    QString m_name;
};

// Shows root as the first screen of a phone-sized window.
void showAsRoot(Window &window, ViewController *root)
{
    window.resize(375, 667);
    window.setRootViewController(root);
    window.show();
}

// Runs pending deleteLater deletions now, so a QPointer to a popped or dismissed controller can be
// checked for null right away.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What holds the focus on a pushed screen when a key comes.
enum class Focus { Nothing, TextField, Page, WideList, EscapeTaker, CompletionList };

// A widget that has a use for Escape of its own.
class EscapeTaker : public QWidget
{
public:
    // Strong focus lets setFocus, and a click, give this widget the focus.
    EscapeTaker() { setFocusPolicy(Qt::StrongFocus); }
    int escapes = 0;

protected:
    // Escape is counted and consumed; other keys go to QWidget's default handling, which ignores
    // them so they travel on to the parent.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            ++escapes;
        else
            QWidget::keyPressEvent(event);
    }
};

// A pushed screen holding the kind of widget that has the focus, and focused.
Screen *screenFocusing(Focus focus)
{
    // The single focus widget is marked with the object name "focused", which focusOn looks up;
    // with Focus::Nothing the screen stays empty.
    auto *screen = new Screen("detail");
    auto *layout = new QVBoxLayout(screen);
    QWidget *focused = nullptr;
    switch (focus) {
    case Focus::Nothing:
        break;
    case Focus::TextField:
        focused = new QLineEdit(QStringLiteral("张三"));
        break;
    case Focus::Page: {
        auto *page = new QTextBrowser;
        // Two hundred paragraphs make the page taller than the screen, so it really scrolls.
        page->setHtml(QStringLiteral("<p>正文</p>").repeated(200));
        focused = page;
        break;
    }
    case Focus::WideList: {
        auto *area = new QScrollArea;
        // Forty repeats make the label wider than the 375 px screen, so the area scrolls sideways
        // and has a use for Left.
        auto *content = new QLabel(QStringLiteral("很宽的一行").repeated(40));
        area->setWidget(content);
        focused = area;
        break;
    }
    case Focus::EscapeTaker:
        focused = new EscapeTaker;
        break;
    case Focus::CompletionList: {
        auto *field = new QLineEdit;
        // All three entries start with "bei", so typing "bei" in focusOn leaves matches and opens
        // the popup.
        field->setCompleter(new QCompleter(QStringList({"beijing", "beihai", "bei'an"}), field));
        focused = field;
        break;
    }
    }
    if (focused) {
        focused->setObjectName(QStringLiteral("focused"));
        layout->addWidget(focused);
    }
    return screen;
}

// The window made active, the screen's widget given the focus (a completion list
// opened), as a user's click and typing would leave them.
bool focusOn(Window &window, Screen *screen, Focus focus)
{
    // Each step returns false on failure, so the caller's QVERIFY fails at the step that went
    // wrong.
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window, TestWaits::kMinimumTryMs))
        return false;
    auto *focused = screen->findChild<QWidget *>(QStringLiteral("focused"));
    if (!focused)
        return true;
    focused->setFocus(Qt::MouseFocusReason);
    // QTRY macros return void on failure, so this bool helper polls with TestWaits::waitFor
    // instead.
    if (!TestWaits::waitFor([&] { return focused->hasFocus(); }))
        return false;
    if (focus == Focus::CompletionList) {
        QTest::keyClicks(focused, QStringLiteral("bei"));
        // Only Focus::CompletionList puts a QLineEdit here, so the cast matches the widget made by
        // screenFocusing.
        auto *field = static_cast<QLineEdit *>(focused);
        return TestWaits::waitFor([&] { return field->completer()->popup()->isVisible(); });
    }
    return true;
}

// A key as the window system delivers it: to whatever has the focus.
void press(Window &window, int key, int modifiers)
{
    QTest::keyClick(window.windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
}
} // namespace

class TestKitNavigation : public QObject
{
    Q_OBJECT
private slots:
    // With animations off, pushes and presentations finish inside the call, so the log is complete
    // right after it; tests of the animated path create an AnimationsGuard(true).
    void initTestCase() { UIAnimations::setEnabled(false); }
    void init() { g_log.clear(); }

    void pushAndPopFollowTheAppearanceOrder()
    {
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        QCOMPARE(g_log, QStringList({"A:load", "A:willAppear", "A:didAppear"}));

        g_log.clear();
        auto *b = new Screen("B");
        nav->pushViewController(b, true);
        // B loads first; then A's willDisappear comes before B's willAppear, and A's didDisappear
        // before B's didAppear.
        QCOMPARE(g_log, QStringList({"B:load", "A:willDisappear", "B:willAppear", "A:didDisappear", "B:didAppear"}));
        QVERIFY(b->isVisible());
        QVERIFY(!a->isVisible());
        QCOMPARE(nav->topViewController(), b);

        g_log.clear();
        QPointer<ViewController> popped = nav->popViewController(true);
        QCOMPARE(popped.data(), b);
        QCOMPARE(g_log, QStringList({"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
        flushDeletes();
        QVERIFY(popped.isNull());
        // A loaded once even though it appeared twice, so its view is kept while B covers it.
        QCOMPARE(a->loads, 1);
    }

    void popsThatCannotHappenChangeNothing()
    {
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        auto *b = new Screen("B");
        nav->pushViewController(b, false);
        g_log.clear();

        // A screen that is not in the stack: popToViewController returns an empty list and logs
        // nothing.
        Screen stranger("X");
        QVERIFY(nav->popToViewController(&stranger, true).isEmpty());
        // Index 5 lies beyond the two screens in the stack, so nothing is popped.
        QVERIFY(nav->popToIndex(5, true).isEmpty());
        nav->popViewController(false);
        QVERIFY(nav->popViewController(false) == nullptr); // only the root is left
        QCOMPARE(nav->viewControllers(), QList<ViewController *>({a}));
        QCOMPARE(g_log, QStringList({"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    }

    void popToAScreenSkipsTheHiddenOnes()
    {
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        auto *b = new Screen("B");
        auto *c = new Screen("C");
        auto *d = new Screen("D");
        nav->pushViewController(b, false);
        nav->pushViewController(c, false);
        nav->pushViewController(d, false);
        g_log.clear();

        // The removed screens come back in stack order; C was already covered by D, so only D
        // disappears and only B appears in the log.
        const QList<ViewController *> removed = nav->popToViewController(b, true);
        QCOMPARE(removed, QList<ViewController *>({c, d}));
        QCOMPARE(g_log, QStringList({"D:willDisappear", "B:willAppear", "D:didDisappear", "B:didAppear"}));
        QCOMPARE(nav->viewControllers(), QList<ViewController *>({a, b}));

        g_log.clear();
        // A pop to the root without animation gives the same four-step order as a single pop.
        nav->popToRootViewController(false);
        QCOMPARE(g_log, QStringList({"B:willDisappear", "A:willAppear", "B:didDisappear", "A:didAppear"}));
    }

    void animatedPushEndsLater()
    {
        const AnimationsGuard animations(true);
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        g_log.clear();
        auto *b = new Screen("B");
        nav->pushViewController(b, true);
        // While the animated push runs, only the three "will" steps and B's load have been logged;
        // the two "did" steps come when the transition ends.
        QVERIFY(nav->isTransitioning());
        QCOMPARE(g_log, QStringList({"B:load", "A:willDisappear", "B:willAppear"}));
        // Waits for the two remaining entries, which makes five in all.
        QTRY_COMPARE(g_log.size(), 5);
        QCOMPARE(g_log.mid(3), QStringList({"A:didDisappear", "B:didAppear"}));
        // Once the push has finished, B has slid fully into place at x = 0.
        QCOMPARE(b->geometry().x(), 0);
    }

    void barShowsTitleAndBackArrowThatPops()
    {
        Window window;
        auto *a = new Screen("首页");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        NavigationBar *bar = nav->navigationBar();
        QCOMPARE(bar->titleText(), QStringLiteral("首页"));
        // At the root there is nothing to go back to, so the back arrow is hidden.
        QVERIFY(!bar->backButton()->isVisible());

        auto *b = new Screen("详情");
        nav->pushViewController(b, true);
        QCOMPARE(bar->titleText(), QStringLiteral("详情"));
        QVERIFY(bar->backButton()->isVisible());
        // The title is set with markup; the title label uses plain text, so the markup is shown as
        // typed and not rendered.
        b->setTitle(QStringLiteral("<b>新标题</b>"));
        QCOMPARE(bar->titleText(), QStringLiteral("<b>新标题</b>"));
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("navigationTitle"))->textFormat(), Qt::PlainText);

        // A click on the back arrow pops the stack just as popViewController does.
        QTest::mouseClick(bar->backButton(), Qt::LeftButton);
        QCOMPARE(nav->topViewController(), a);
        QVERIFY(!bar->backButton()->isVisible());

        // A left button takes the place of the back arrow.
        auto *c = new Screen("C");
        bool tapped = false;
        // With a left item set, the back arrow stays hidden even though the stack then holds two
        // screens.
        c->navigationItem()->setLeftBarButtonItem(NavigationItem::textButton("取消", [&] { tapped = true; }));
        nav->pushViewController(c, false);
        QVERIFY(!bar->backButton()->isVisible());
        // qobject_cast gives null if the item is not a button, so the QVERIFY fails instead of the
        // test crashing on the click.
        auto *left = qobject_cast<QAbstractButton *>(c->navigationItem()->leftBarButtonItem());
        QVERIFY(left && left->isVisible());
        QTest::mouseClick(left, Qt::LeftButton);
        QVERIFY(tapped);
    }

    void transparentBarLetsTheScreenReachUnderIt()
    {
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        // With the opaque bar, the screen starts right below it.
        const int barHeight = nav->navigationBar()->height();
        QCOMPARE(a->geometry().top(), barHeight);

        // Empty background and shadow images together with translucency make the bar transparent,
        // and the screen then reaches up to y = 0.
        nav->navigationBar()->setBackgroundImage(QImage());
        nav->navigationBar()->setShadowImage(QImage());
        nav->navigationBar()->setTranslucent(true);
        QVERIFY(nav->navigationBar()->isTransparent());
        QCOMPARE(a->geometry().top(), 0);

        // Turning translucency off puts the screen back below the bar.
        nav->navigationBar()->setTranslucent(false);
        QVERIFY(!nav->navigationBar()->isTransparent());
        QCOMPARE(a->geometry().top(), barHeight);

        // A transparent bar over the picture shows what is under it.
        nav->navigationBar()->setTranslucent(true);
        QPalette pal = a->palette();
        // The screen is painted red, so the grabbed pixel at (5, 30) must come from the screen and
        // not from a bar background.
        pal.setColor(QPalette::Window, QColor(255, 0, 0));
        a->setPalette(pal);
        const QImage shot = window.grab().toImage();
        QCOMPARE(shot.pixelColor(5, 30).rgb(), QColor(255, 0, 0).rgb());
    }

    void modalPresentationCoversTheWindowAndRunsCompletions()
    {
        Window window;
        auto *a = new Screen("A");
        auto *nav = new NavigationController(a);
        showAsRoot(window, nav);
        g_log.clear();

        auto *c = new Screen("C");
        auto *modalNav = new NavigationController(c);
        bool presented = false;
        // With animations off, the completion has run by the time the call returns, after C's
        // didAppear, which makes "presented" the last log entry.
        a->presentViewController(modalNav, true, [&] {
            g_log << "presented";
            presented = true;
        });
        QVERIFY(presented);
        QCOMPARE(g_log, QStringList({"A:willDisappear", "C:load", "C:willAppear", "A:didDisappear", "C:didAppear",
                                     "presented"}));
        QCOMPARE(modalNav->geometry(), window.rect());
        // The presenter recorded for c is nav, the stack that holds a, while a itself reports
        // modalNav as the controller it presents.
        QCOMPARE(c->presentingViewController(), nav);
        QCOMPARE(a->presentedViewController(), modalNav);

        window.resize(400, 700);
        QCOMPARE(modalNav->geometry(), window.rect());

        // A second presentation while one is shown is refused.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already presenting"));
        auto *other = new Screen("other");
        a->presentViewController(other, false);
        QCOMPARE(a->presentedViewController(), modalNav);
        // The refused screen is deleted by the test itself.
        delete other;

        g_log.clear();
        QPointer<ViewController> guard(modalNav);
        // Dismissing from c, the root of the presented stack, removes the whole modalNav and
        // deletes it once the posted deletions run.
        c->dismissViewController(true, [&] { g_log << "dismissed"; });
        QCOMPARE(g_log, QStringList({"C:willDisappear", "A:willAppear", "C:didDisappear", "A:didAppear", "dismissed"}));
        QVERIFY(a->presentedViewController() == nullptr);
        flushDeletes();
        QVERIFY(guard.isNull());
    }

    void animatedPresentationCompletesAfterTheTransition()
    {
        const AnimationsGuard animations(true);
        Window window;
        auto *a = new Screen("A");
        showAsRoot(window, a);
        g_log.clear();
        bool done = false;
        a->presentViewController(new Screen("M"), true, [&] { done = true; });
        // An animated presentation does not run its completion inside the call; QTRY_VERIFY waits
        // for the transition to end.
        QVERIFY(!done);
        QTRY_VERIFY(done);
        QCOMPARE(g_log.last(), QStringLiteral("M:didAppear"));
    }

    // A screen pushed on a stack while the stack's own presentation still runs (a tap
    // on the sign-in screen as it slides in) loads and appears like any other.
    void pushDuringThePresentationOfTheStackLoadsTheScreen()
    {
        const AnimationsGuard animations(true);
        Window window;
        auto *a = new Screen("A");
        showAsRoot(window, a);
        auto *stack = new NavigationController(new Screen("L"));
        bool presented = false;
        a->presentViewController(stack, true, [&] { presented = true; });
        QVERIFY(!presented);
        g_log.clear();
        auto *r = new Screen("R");
        // R is pushed while the stack itself is still sliding in; it must load once and appear
        // once, and L must disappear once.
        stack->pushViewController(r, true);
        QTRY_VERIFY(presented);
        QTRY_VERIFY(!stack->isTransitioning());
        QCOMPARE(r->loads, 1);
        QVERIFY(r->isOnScreen());
        QCOMPARE(g_log.count(QStringLiteral("R:didAppear")), 1);
        QCOMPARE(g_log.count(QStringLiteral("L:didDisappear")), 1);
    }

    // A screen dismissed while its presentation still slides in (a quick tap on
    // "取消") first lands: the presentation's completion runs, then the dismissal's.
    void dismissDuringThePresentationRunsItsCompletion()
    {
        const AnimationsGuard animations(true);
        Window window;
        auto *a = new Screen("A");
        showAsRoot(window, a);
        QStringList done;
        auto *m = new Screen("M");
        a->presentViewController(m, true, [&] { done << QStringLiteral("presented"); });
        QVERIFY(done.isEmpty());
        g_log.clear();
        m->dismissViewController(true, [&] { done << QStringLiteral("dismissed"); });
        // The dismissal first finishes the running presentation, so "presented" is recorded inside
        // this call, and "dismissed" only after the dismissal's own transition.
        QCOMPARE(done, QStringList {QStringLiteral("presented")});
        QTRY_COMPARE(done, QStringList({QStringLiteral("presented"), QStringLiteral("dismissed")}));
        QVERIFY(!a->presentedViewController());
        QVERIFY(a->isOnScreen());
        // The log begins with A's didDisappear, left over from the presentation that the dismissal
        // finished first.
        QCOMPARE(g_log.first(), QStringLiteral("A:didDisappear"));
        QCOMPARE(g_log.last(), QStringLiteral("A:didAppear"));
    }

    void tabBarSwitchesScreensAndHidesForPushedScreens()
    {
        Window window;
        auto *tabs = new TabBarController;
        auto *home = new Screen("home");
        auto *homeNav = new NavigationController(home);
        auto *info = new Screen("info");
        auto *infoNav = new NavigationController(info);
        tabs->setViewControllers({homeNav, infoNav});
        showAsRoot(window, tabs);
        // Only the selected tab's root is loaded at start; info stays unloaded until its tab is
        // chosen.
        QCOMPARE(g_log, QStringList({"home:load", "home:willAppear", "home:didAppear"}));
        QVERIFY(!info->isViewLoaded());

        g_log.clear();
        QTest::mouseClick(tabs->tabBar()->buttonAt(1), Qt::LeftButton);
        QCOMPARE(tabs->selectedIndex(), 1);
        // Switching tabs logs the same order as a push: the new screen loads, then will, then did
        // steps interleaved.
        QCOMPARE(g_log, QStringList({"home:willDisappear", "info:load", "info:willAppear", "home:didDisappear",
                                     "info:didAppear"}));
        // An index past the last tab is ignored and the selection stays at 1.
        tabs->setSelectedIndex(7);
        QCOMPARE(tabs->selectedIndex(), 1);

        // A screen pushed on a tab that is not shown does not appear.
        g_log.clear();
        auto *hidden = new Screen("hidden");
        // The home tab is not shown, so the pushed screen neither loads nor logs anything.
        homeNav->pushViewController(hidden, false);
        QVERIFY(g_log.isEmpty());
        QVERIFY(!hidden->isViewLoaded());

        auto *detail = new Screen("detail");
        detail->setHidesBottomBarWhenPushed(true);
        infoNav->pushViewController(detail, false);
        QVERIFY(tabs->isTabBarHidden());
        QVERIFY(!tabs->tabBar()->isVisible());
        // While the bar is hidden, the stack takes the whole window height; after the pop it gives
        // back TabBar::kHeight.
        QCOMPARE(infoNav->height(), window.height());
        infoNav->popViewController(false);
        QVERIFY(!tabs->isTabBarHidden());
        QVERIFY(tabs->tabBar()->isVisible());
        QCOMPARE(infoNav->height(), window.height() - TabBar::kHeight);
    }

    // The gate presents a sign-in screen from viewWillAppear, and the test checks that the gate
    // appears properly once that sign-in is dismissed.
    void aTabThatPresentsWhileAppearingAppearsAgainAfterTheDismissal()
    {
        // Like a scan tab that asks for a sign-in each time it comes on screen.
        class Gate : public Screen
        {
        public:
            Gate()
                : Screen("gate")
            { }
            bool ask = true;

        protected:
            void viewWillAppear(bool animated) override
            {
                Screen::viewWillAppear(animated);
                if (ask) {
                    // ask is cleared before presenting, so when the gate's viewWillAppear runs
                    // again after the dismissal it does not present a second time.
                    ask = false;
                    tabBarController()->presentViewController(new NavigationController(new Screen("login")), true);
                }
            }
        };
        Window window;
        auto *tabs = new TabBarController;
        auto *gate = new Gate;
        tabs->setViewControllers({new NavigationController(new Screen("home")), new NavigationController(gate)});
        showAsRoot(window, tabs);
        g_log.clear();

        tabs->setSelectedIndex(1);
        QVERIFY(tabs->presentedViewController());
        // While the sign-in covers it, the gate is not on screen even though its tab is selected.
        QVERIFY(!gate->isOnScreen());
        QVERIFY(g_log.contains("login:didAppear"));
        g_log.clear();
        tabs->presentedViewController()->dismissViewController(true);
        // After the dismissal the gate gets willAppear and didAppear, interleaved with the sign-in
        // screen's disappearance.
        QCOMPARE(g_log,
                 QStringList({"login:willDisappear", "gate:willAppear", "login:didDisappear", "gate:didAppear"}));
        QVERIFY(gate->isOnScreen());
    }

    void replacingTheRootLetsTheOldOneDisappear()
    {
        Window window;
        auto *a = new Screen("A");
        showAsRoot(window, a);
        g_log.clear();
        QPointer<Screen> old(a);
        QSignalSpy spy(&window, &Window::rootViewControllerChanged);
        window.setRootViewController(new Screen("B"));
        QCOMPARE(spy.count(), 1);
        // Replacing the root logs the same order as a push, and the old root is deleted once the
        // posted deletions run.
        QCOMPARE(g_log, QStringList({"A:willDisappear", "B:load", "B:willAppear", "A:didDisappear", "B:didAppear"}));
        flushDeletes();
        QVERIFY(old.isNull());
    }

    // Two keys times four focus places gives eight rows; focus is stored as an int column and
    // turned back with Focus(focus).
    void backKeysGoBackAsTheArrowDoes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("focus");
        const struct
        {
            const char *name;
            int key;
            int modifiers;
        } keys[] = {{"Escape", Qt::Key_Escape, Qt::NoModifier}, {"Alt+Left", Qt::Key_Left, Qt::AltModifier}};
        const struct
        {
            const char *name;
            Focus focus;
        } places[] = {{"no focus", Focus::Nothing},
                      {"text field", Focus::TextField},
                      {"page that has a history of its own", Focus::Page},
                      {"list that scrolls sideways", Focus::WideList}};
        for (const auto &k : keys)
            for (const auto &p : places)
                QTest::addRow("%s, %s", k.name, p.name) << k.key << k.modifiers << int(p.focus);
    }
    // The pushed screen of the tab in front goes, as with its back arrow; the stack
    // of the other tab keeps its pushed screen.
    void backKeysGoBackAsTheArrowDoes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, focus);
        Window window;
        auto *tabs = new TabBarController;
        auto *home = new Screen("home");
        auto *homeNav = new NavigationController(home);
        auto *info = new Screen("info");
        auto *infoNav = new NavigationController(info);
        tabs->setViewControllers({homeNav, infoNav});
        // The info tab gets a pushed screen of its own, to show that the keys touch only the stack
        // of the tab in front.
        infoNav->pushViewController(new Screen("other"), false);
        showAsRoot(window, tabs);
        Screen *detail = screenFocusing(Focus(focus));
        homeNav->pushViewController(detail, false);
        QVERIFY(focusOn(window, detail, Focus(focus)));

        // The home stack's bar emits backRequested once for each key that goes back, just as a tap
        // on the arrow does.
        QSignalSpy arrow(homeNav->navigationBar(), &NavigationBar::backRequested);
        press(window, key, modifiers);
        QCOMPARE(arrow.count(), 1);
        QCOMPARE(homeNav->viewControllers(), QList<ViewController *>({home}));
        QVERIFY(!homeNav->navigationBar()->backButton()->isVisible());
        QCOMPARE(infoNav->viewControllers().size(), 2);
        // Once at the root, the keys do nothing more.
        press(window, key, modifiers);
        QCOMPARE(arrow.count(), 1);
        QCOMPARE(homeNav->viewControllers(), QList<ViewController *>({home}));
    }

    // With three tabs starting from tab 0, forward keys select 1 and backward keys wrap round to
    // 2.
    void tabKeysChangeTheTab_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("tab");
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+Shift+Tab, round the start") << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                                         << 2;
        // Ctrl+Shift+Tab can arrive as Key_Backtab, so that form of the key is tested as well.
        QTest::newRow("Ctrl+Shift+Tab as Backtab") << int(Qt::Key_Backtab)
                                                   << int(Qt::ControlModifier | Qt::ShiftModifier) << 2;
        QTest::newRow("Ctrl+PgUp, round the start") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << 2;
    }
    // The tab keys select the next tab or the one before, round the ends, as a click
    // on its button does; the focus goes with the tab and comes back where it was.
    // Under a pushed screen that hides the bar, and while a popup is up, they do nothing.
    void tabKeysChangeTheTab()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, tab);
        Window window;
        auto *tabs = new TabBarController;
        QList<NavigationController *> stacks;
        QList<QPushButton *> buttons;
        // Each tab's root screen gets a button at a fixed place, so the test can follow where the
        // focus goes.
        for (const char *name : {"home", "info", "me"}) {
            auto *screen = new Screen(QString::fromLatin1(name));
            auto *button = new QPushButton(QString::fromLatin1(name), screen);
            button->setGeometry(20, 20, 100, 40);
            buttons << button;
            stacks << new NavigationController(screen);
        }
        tabs->setViewControllers({stacks.at(0), stacks.at(1), stacks.at(2)});
        showAsRoot(window, tabs);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWaits::kMinimumTryMs));
        buttons.at(0)->setFocus(Qt::TabFocusReason);
        QSignalSpy changed(tabs, &TabBarController::selectedIndexChanged);

        press(window, key, modifiers);
        QCOMPARE(tabs->selectedIndex(), tab);
        QCOMPARE(changed.count(), 1);
        QVERIFY(stacks.at(tab)->isVisible() && !stacks.at(0)->isVisible());
        QWidget *focus = QApplication::focusWidget();
        // The focus moves into the newly selected stack.
        QVERIFY(focus && (focus == stacks.at(tab) || stacks.at(tab)->isAncestorOf(focus)));
        QVERIFY(!FocusRing::isShownOn(buttons.at(tab))); // nothing chosen for the user
        // Back: the button that had the focus has it again.
        tabs->tabBar()->buttonAt(0)->click();
        QCOMPARE(QApplication::focusWidget(), buttons.at(0));

        // A pushed screen that hides the bar keeps the keys from the tabs.
        auto *detail = new Screen("detail");
        detail->setHidesBottomBarWhenPushed(true);
        stacks.at(0)->pushViewController(detail, false);
        QVERIFY(tabs->isTabBarHidden());
        // With the bar hidden by the pushed screen, the key leaves the selection at 0 and emits no
        // change.
        press(window, key, modifiers);
        QCOMPARE(tabs->selectedIndex(), 0);
        // Back from it, the button has the focus again.
        stacks.at(0)->popViewController(false);
        QCOMPARE(QApplication::focusWidget(), buttons.at(0));
        // A popup up: nothing either.
        auto *sheet = new ActionSheet(QString(), nullptr, QStringLiteral("取消"), QString(), {QStringLiteral("拍照")});
        // While the action sheet is up, the key again changes nothing; cancelling the sheet
        // afterwards adds no change either.
        sheet->showInView(tabs);
        press(window, key, modifiers);
        QCOMPARE(tabs->selectedIndex(), 0);
        sheet->cancel();
        QCOMPARE(changed.count(), 2);
    }

    // Seven rows: alert and left button with each key, the Escape taker with Escape only, and the
    // completion list with both keys.
    void backKeysLeaveTheScreenWhereSomethingElseHasThem_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *situation : {"alert", "left button"}) {
            QTest::addRow("%s, Escape", situation) << situation << int(Qt::Key_Escape) << int(Qt::NoModifier);
            QTest::addRow("%s, Alt+Left", situation) << situation << int(Qt::Key_Left) << int(Qt::AltModifier);
        }
        QTest::newRow("widget that takes Escape") << "escape taker" << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("completion list, Escape") << "completions" << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("completion list, Alt+Left") << "completions" << int(Qt::Key_Left) << int(Qt::AltModifier);
    }
    // The pushed screen stays while a popup or a pop-up list has the keys, where the
    // bar shows no back arrow, and where a widget uses Escape.
    void backKeysLeaveTheScreenWhereSomethingElseHasThem()
    {
        QFETCH(QString, situation);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        Window window;
        auto *home = new Screen("home");
        auto *nav = new NavigationController(home);
        showAsRoot(window, nav);
        // Alert and left-button rows use an empty screen; the other two put their focus widget on
        // it.
        const Focus focus = situation == "escape taker"  ? Focus::EscapeTaker
                            : situation == "completions" ? Focus::CompletionList
                                                         : Focus::Nothing;
        Screen *detail = screenFocusing(focus);
        bool cancelled = false;
        // The left button hides the back arrow, so the keys must not fall back to calling the
        // button's action; cancelled must stay false.
        if (situation == "left button")
            detail->navigationItem()->setLeftBarButtonItem(
                NavigationItem::textButton(QStringLiteral("取消"), [&] { cancelled = true; }));
        nav->pushViewController(detail, false);
        QVERIFY(focusOn(window, detail, focus));
        QPointer<AlertView> alert;
        if (situation == "alert") {
            alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定删除吗？"), nullptr, QStringLiteral("取消"),
                                  {QStringLiteral("删除")});
            alert->show(&window);
        }

        QSignalSpy arrow(nav->navigationBar(), &NavigationBar::backRequested);
        press(window, key, modifiers);
        // No back request at all, and the pushed screen is still on top.
        QCOMPARE(arrow.count(), 0);
        QCOMPARE(nav->topViewController(), detail);
        QVERIFY(!cancelled);
        if (situation == "escape taker")
            QCOMPARE(detail->findChild<EscapeTaker *>()->escapes, 1);
        // Only Escape is expected to close the alert; Alt+Left leaves it up.
        if (alert && key == Qt::Key_Escape) // Escape was the alert's cancel button
            QTRY_VERIFY(!alert || !alert->isShown());
        // Escape closes the completion popup; the test waits until it is gone.
        if (situation == "completions" && key == Qt::Key_Escape)
            QTRY_VERIFY(!detail->findChild<QLineEdit *>()->completer()->popup()->isVisible());
    }

    // Over the tab bar a presented stack is in front: its pushed screen goes back,
    // and at its root the keys leave both stacks alone.
    void backKeysGoBackInThePresentedStack()
    {
        Window window;
        auto *tabs = new TabBarController;
        auto *home = new Screen("home");
        auto *homeNav = new NavigationController(home);
        tabs->setViewControllers({homeNav, new NavigationController(new Screen("info"))});
        homeNav->pushViewController(new Screen("detail"), false);
        showAsRoot(window, tabs);
        auto *login = new Screen("login");
        auto *modal = new NavigationController(login);
        home->presentViewController(modal, false);
        modal->pushViewController(new Screen("register"), false);
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window, TestWaits::kMinimumTryMs));
        // frontStack finds the presented stack, not the tab's stack, as the one the keys act on.
        QCOMPARE(DesktopKeys::frontStack(&window), modal);

        // The first Escape pops the pushed screen of the presented stack and leaves the home
        // stack's two screens alone.
        press(window, Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(modal->viewControllers(), QList<ViewController *>({login}));
        QCOMPARE(homeNav->viewControllers().size(), 2);
        // At the presented stack's root both keys do nothing: no pop, and no dismissal of the
        // presentation.
        press(window, Qt::Key_Escape, Qt::NoModifier);
        press(window, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(modal->viewControllers(), QList<ViewController *>({login}));
        QCOMPARE(homeNav->viewControllers().size(), 2);
        QCOMPARE(tabs->presentedViewController(), modal);
    }

    void windowReportsReturnsButNotTheFirstActivation()
    {
        Window window;
        QSignalSpy active(&window, &Window::didBecomeActive);
        QSignalSpy resign(&window, &Window::didResignActive);
        QEvent activate(QEvent::WindowActivate);
        QEvent deactivate(QEvent::WindowDeactivate);
        // The events are sent directly, without showing the window: two activations with one
        // deactivation between them.
        QApplication::sendEvent(&window, &activate);
        QApplication::sendEvent(&window, &deactivate);
        QApplication::sendEvent(&window, &activate);
        QCOMPARE(resign.count(), 1);
        QCOMPARE(active.count(), 2);
        // didBecomeActive carries a bool, false for the first activation and true for the one that
        // follows a deactivation.
        QCOMPARE(active.at(0).at(0).toBool(), false);
        QCOMPARE(active.at(1).at(0).toBool(), true);
    }
};

QTEST_MAIN(TestKitNavigation)
#include "tst_kitnavigation.moc"
