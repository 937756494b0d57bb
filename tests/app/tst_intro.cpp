// The intro pages: paging, the page indicator and the Done button.
#include "app/ABCIntroView.h"
#include "app/AppDelegate.h"
#include "app/AppScenes.h"
#include "app/IntroViewController.h"
#include "app/MainTabbarController.h"
#include "platform/AppEnvironment.h"
#include "platform/UIAnimations.h"
#include "platform/UserDefaults.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/Window.h"
#include "support/Guards.h"
#include "support/TestHome.h"

#include <QAbstractButton>
#include <QSettings>
#include <QtTest>

namespace {
bool buttonShows(ABCIntroView *intro)
{
    QAbstractButton *b = intro->doneButton();
    const QRect onIntro(b->mapTo(intro, QPoint(0, 0)), b->size());
    return onIntro.intersects(intro->rect());
}
} // namespace

class TestIntro : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    void pageIndicatorFollowsTheScrollPosition_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("page");
        QTest::newRow("start") << 0 << 0;
        QTest::newRow("just below half") << 187 << 0;
        QTest::newRow("exactly half") << 188 << 1;
        QTest::newRow("page 2") << 376 << 1;
        QTest::newRow("half to page 3") << 564 << 2;
        QTest::newRow("page 3") << 752 << 2;
    }

    void pageIndicatorFollowsTheScrollPosition()
    {
        QFETCH(int, offset);
        QFETCH(int, page);
        ABCIntroView intro(QRect(0, 0, 376, 667));
        intro.show();
        QCOMPARE(intro.pageControl()->numberOfPages(), 3);
        intro.setContentOffsetX(offset);
        QCOMPARE(intro.contentOffsetX(), offset);
        QCOMPARE(intro.pageControl()->currentPage(), page);
    }

    void pagesLieSideBySideAndTheButtonComesWithPageThree()
    {
        ABCIntroView intro(QRect(0, 0, 375, 667));
        intro.show();
        QCOMPARE(intro.viewOne()->geometry(), QRect(0, 0, 375, 667));
        QCOMPARE(intro.viewTwo()->geometry(), QRect(375, 0, 375, 667));
        QCOMPARE(intro.viewThree()->geometry(), QRect(750, 0, 375, 667));
        QCOMPARE(intro.doneButton()->y(), 667 - 70);
        QCOMPARE(intro.doneButton()->geometry().center().x() / 10, intro.viewThree()->geometry().center().x() / 10);
        QVERIFY(!buttonShows(&intro));
        intro.scrollToPage(1, false);
        QVERIFY(!buttonShows(&intro));
        intro.scrollToPage(2, false);
        QVERIFY(buttonShows(&intro));
        // The indicator lies above the pages.
        QCOMPARE(intro.pageControl()->geometry(), QRect(0, 667 - 20, 375, 10));
    }

    void draggingTurnsThePage()
    {
        ABCIntroView intro(QRect(0, 0, 375, 667));
        intro.show();
        QWidget *content = intro.scrollView()->widget();
        QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QTest::mouseMove(content, QPoint(200, 300));
        QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));
        QCOMPARE(intro.pageControl()->currentPage(), 1);
        QCOMPARE(intro.contentOffsetX(), 375);
    }

    // Keys reach the pager through the intro's focus; each one lands on a whole page
    // with its dot lit, also while the pages glide.
    void keysShowAWholePageWithItsDot_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::newRow("at once") << false;
        QTest::newRow("gliding") << true;
    }

    void keysShowAWholePageWithItsDot()
    {
        QFETCH(bool, animated);
        TestHome home;
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        Window *window = delegate.window();
        auto *controller = qobject_cast<IntroViewController *>(window->rootViewController());
        QVERIFY(controller && controller->introView());
        ABCIntroView *intro = controller->introView();
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(QApplication::focusWidget());
        QVERIFY(intro->isAncestorOf(QApplication::focusWidget()));

        const AnimationsGuard animations(animated);
        const int width = intro->width();
        const QList<QPair<Qt::Key, int>> steps {{Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1},
                                                {Qt::Key_Home, 0},  {Qt::Key_End, 2},   {Qt::Key_Right, 2},
                                                {Qt::Key_Home, 0}};
        for (const auto &[key, page] : steps) {
            QTest::keyClick(QApplication::focusWidget(), key);
            QTRY_COMPARE(intro->contentOffsetX(), page * width);
            QCOMPARE(intro->pageControl()->currentPage(), page);
        }
    }

    void doneStoresThePreferenceBeforeTheTabBarComes()
    {
        TestHome home;
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        Window *window = delegate.window();
        auto *intro = qobject_cast<IntroViewController *>(window->rootViewController());
        QVERIFY(intro && intro->introView());
        intro->introView()->scrollToPage(2, false);

        QString storedWhenSwitched;
        connect(window, &Window::rootViewControllerChanged, this, [&] {
            // Read back from the file, as the next launch would.
            QSettings file(AppEnvironment::preferencesPath(), QSettings::IniFormat);
            storedWhenSwitched = file.value(QStringLiteral("hideInforView")).toString();
        });
        QTest::mouseClick(intro->introView()->doneButton(), Qt::LeftButton);
        QCOMPARE(storedWhenSwitched, QStringLiteral("YES"));
        QVERIFY(qobject_cast<MainTabbarController *>(window->rootViewController()));
        QCOMPARE(UserDefaults::value(QStringLiteral("hideInforView")).toString(), QStringLiteral("YES"));

        // The next launch skips the intro.
        AppDelegate next;
        next.didFinishLaunchingWithOptions();
        QVERIFY(qobject_cast<MainTabbarController *>(next.window()->rootViewController()));
    }

    // From the keyboard: on page 3 the Done button holds the focus and shows it, and
    // Return presses it.
    void returnPressesDoneOnPageThree()
    {
        TestHome home;
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        Window *window = delegate.window();
        auto *controller = qobject_cast<IntroViewController *>(window->rootViewController());
        QVERIFY(controller && controller->introView());
        ABCIntroView *intro = controller->introView();
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(intro->isAncestorOf(QApplication::focusWidget()));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // page 1: nothing to press
        QCOMPARE(window->rootViewController(), controller);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QTRY_COMPARE(QApplication::focusWidget(), intro->doneButton());
        QVERIFY(FocusRing::isShownOn(intro->doneButton()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(qobject_cast<MainTabbarController *>(window->rootViewController()));
        QCOMPARE(UserDefaults::value(QStringLiteral("hideInforView")).toString(), QStringLiteral("YES"));
    }

    void withAnimationsTheTabBarFadesInOverASecond()
    {
        TestHome home;
        const AnimationsGuard animations(true);
        AppDelegate delegate;
        delegate.didFinishLaunchingWithOptions();
        Window *window = delegate.window();
        auto *intro = qobject_cast<IntroViewController *>(window->rootViewController());
        intro->onDoneButtonPressed();
        ViewController *tabs = window->rootViewController();
        QVERIFY(qobject_cast<MainTabbarController *>(tabs));
        QVERIFY(tabs->graphicsEffect());
        QTRY_VERIFY_WITH_TIMEOUT(!tabs->graphicsEffect(), 3000);
    }
};

QTEST_MAIN(TestIntro)
#include "tst_intro.moc"
