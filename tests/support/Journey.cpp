#include "support/Journey.h"

#include "app/ABCIntroView.h"
#include "app/AppDelegate.h"
#include "app/AppLaunch.h"
#include "app/CommandLine.h"
#include "app/IntroViewController.h"
#include "home/InformationDetailViewController.h"
#include "home/SummaryTableViewCell.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <algorithm>

// Leaves the step with the reason when the condition does not hold.
#define EXPECT(condition, what)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            return fail(what);                                                                                         \
    } while (false)
// Runs a part of the step that reports its own failure, and leaves the step when it failed.
#define DO(call)                                                                                                       \
    do {                                                                                                               \
        if (!(call))                                                                                                   \
            return false;                                                                                              \
    } while (false)

Journey::Journey() = default;

Journey::~Journey()
{
    quit();
    AppEnvironment::setHomePath(QString());
}

bool Journey::prepare()
{
    beginStep(QStringLiteral("0. preparing the journey"));
    EXPECT(m_firstHome.isValid() && m_secondHome.isValid(), QStringLiteral("no temporary application homes"));
    m_server = std::make_unique<StandinServer>();
    EXPECT(m_server->isRunning(), m_server->errorString());
    // The addresses the application reads, handed over as tools/run hands them.
    qputenv("KELVURA_ACCOUNT_SERVER", m_server->accountBase().toUtf8());
    qputenv("KELVURA_DETECT_SERVER", m_server->detectBase().toUtf8());
    qputenv("KELVURA_SMS_SERVICE", m_server->smsBase().toUtf8());
    m_seedDigest = TestHome::fileDigest(QWUtils::KXSeedDatabasePath());
    EXPECT(!m_seedDigest.isEmpty(), QStringLiteral("the package holds no seed database"));
    return true;
}

// --- bookkeeping ------------------------------------------------------------------------

void Journey::beginStep(const QString &name)
{
    m_step = name;
    m_error.clear();
}

bool Journey::fail(const QString &what)
{
    m_error = m_step + QStringLiteral(": ") + what;
    return false;
}

bool Journey::waitFor(const std::function<bool()> &condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

// --- the application --------------------------------------------------------------------

bool Journey::launch(const QString &home)
{
    AppEnvironment::setHomePath(home);
    const CommandLine::Result command = CommandLine::parse({QStringLiteral("kelvura")});
    EXPECT(command.exitCode == -1, QStringLiteral("the command line was refused: ") + command.err);
    AppLaunch::prepare(command.options);
    m_app = std::make_unique<AppDelegate>();
    EXPECT(m_app->didFinishLaunchingWithOptions(), QStringLiteral("the launch reported a failure"));
    EXPECT(window() && window()->isVisible(), QStringLiteral("no window shows"));
    return true;
}

void Journey::quit()
{
    if (!m_app)
        return;
    m_app.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // What lives for the whole process goes with it.
    UserInfoModel::resetSharedInstanceForTesting();
}

Window *Journey::window() const
{
    return m_app ? m_app->window() : nullptr;
}

TabBarController *Journey::tabs() const
{
    return window() ? qobject_cast<TabBarController *>(window()->rootViewController()) : nullptr;
}

ViewController *Journey::visibleScreen() const
{
    ViewController *screen = window() ? window()->rootViewController() : nullptr;
    while (screen && screen->presentedViewController())
        screen = screen->presentedViewController();
    if (auto *tabBar = qobject_cast<TabBarController *>(screen))
        screen = tabBar->selectedViewController();
    if (auto *nav = qobject_cast<NavigationController *>(screen))
        screen = nav->topViewController();
    return screen;
}

qint64 Journey::residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// --- what a user does -------------------------------------------------------------------

bool Journey::reachable(QWidget *w)
{
    if (!w || !w->isVisible() || w->visibleRegion().isEmpty())
        return false;
    QWidget *top = w->window();
    QWidget *hit = top->childAt(w->mapTo(top, w->rect().center()));
    return hit && (hit == w || w->isAncestorOf(hit));
}

bool Journey::tap(QWidget *w, const QString &what)
{
    EXPECT(reachable(w), QStringLiteral("%1 is not on screen to tap").arg(what));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    return true;
}

bool Journey::swipe(QPoint from, QPoint to)
{
    QWidget *target = window() ? window()->childAt(from) : nullptr;
    EXPECT(target, QStringLiteral("nothing under the finger to swipe"));
    const QPoint origin = target->mapFrom(window(), QPoint(0, 0));
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from + origin);
    constexpr int kMoves = 5;
    for (int i = 1; i <= kMoves; ++i)
        QTest::mouseMove(target, from + (to - from) * i / kMoves + origin, 10);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to + origin);
    return true;
}

bool Journey::tapTab(int index)
{
    EXPECT(tabs(), QStringLiteral("the tab bar is not there"));
    QAbstractButton *button = tabs()->tabBar()->buttonAt(index);
    DO(tap(button, QStringLiteral("the tab \"%1\"").arg(button ? button->text() : QString::number(index))));
    EXPECT(waitFor([&] { return tabs() && tabs()->selectedIndex() == index; }),
           QStringLiteral("the tab %1 did not open").arg(index));
    return true;
}

bool Journey::tapBack()
{
    auto *nav = visibleScreen() ? visibleScreen()->navigationController() : nullptr;
    EXPECT(nav, QStringLiteral("the screen has no navigation bar to go back with"));
    const int depth = int(nav->viewControllers().size());
    DO(tap(nav->navigationBar()->backButton(), QStringLiteral("the back arrow")));
    EXPECT(waitFor([&] { return nav->viewControllers().size() == depth - 1 && !nav->isTransitioning(); }),
           QStringLiteral("the back arrow did not go back"));
    return true;
}

bool Journey::tapPopupButton(const QString &title)
{
    PopupView *popup = AlertView::topAlert();
    if (!popup)
        popup = ActionSheet::topSheet();
    EXPECT(popup, QStringLiteral("no alert or sheet shows to tap \"%1\"").arg(title));
    for (int i = 0; i < popup->numberOfButtons(); ++i) {
        if (popup->buttonTitleAtIndex(i) == title)
            return tap(popup->buttonAtIndex(i), QStringLiteral("the button \"%1\"").arg(title));
    }
    return fail(QStringLiteral("the popup has no button \"%1\"").arg(title));
}

template<class T>
QList<T *> Journey::onScreen() const
{
    QList<T *> found;
    if (!window())
        return found;
    for (T *w : window()->findChildren<T *>()) {
        if (reachable(w))
            found.append(w);
    }
    std::sort(found.begin(), found.end(), [this](T *a, T *b) {
        return a->mapTo(window(), QPoint(0, 0)).y() < b->mapTo(window(), QPoint(0, 0)).y();
    });
    return found;
}

// --- the steps --------------------------------------------------------------------------

bool Journey::firstLaunch()
{
    beginStep(QStringLiteral("1. first launch"));
    DO(launch(m_firstHome.path()));
    auto *intro = qobject_cast<IntroViewController *>(window()->rootViewController());
    EXPECT(intro && intro->introView(), QStringLiteral("the intro does not show"));
    ABCIntroView *pages = intro->introView();
    QAbstractButton *done = pages->doneButton();
    EXPECT(!reachable(done), QStringLiteral("the Done button shows before the last page"));

    // Two swipes to the left bring the third page and its button.
    for (int page = 1; page <= 2; ++page) {
        DO(swipe(QPoint(300, 300), QPoint(60, 300)));
        EXPECT(waitFor([&] { return pages->pageControl()->currentPage() == page; }),
               QStringLiteral("a swipe did not turn to page %1").arg(page + 1));
    }
    EXPECT(waitFor([&] { return reachable(done); }), QStringLiteral("the Done button is not on the third page"));
    DO(tap(done, QStringLiteral("the Done button")));

    EXPECT(waitFor([&] { return tabs() && tabs()->isOnScreen(); }), QStringLiteral("the tab bar did not come"));
    EXPECT(tabs()->selectedIndex() == 0, QStringLiteral("the tab bar did not open on the home tab"));
    EXPECT(reachable(tabs()->tabBar()), QStringLiteral("the tab bar is covered"));
    const QStringList titles = {QStringLiteral("首页"), QStringLiteral("资讯"), QStringLiteral("扫描"),
                                QStringLiteral("我的")};
    for (int i = 0; i < titles.size(); ++i) {
        EXPECT(tabs()->tabBar()->buttonAt(i) && tabs()->tabBar()->buttonAt(i)->text() == titles.at(i),
               QStringLiteral("tab %1 is not \"%2\"").arg(i).arg(titles.at(i)));
    }
    EXPECT(UserDefaults::contains(QStringLiteral("hideInforView")),
           QStringLiteral("the intro was not recorded as seen"));
    return true;
}

bool Journey::restart()
{
    beginStep(QStringLiteral("7. restart on the same home"));
    const QString copy = QWUtils::KXWritableDatabasePath();
    const QByteArray before = TestHome::fileDigest(copy);
    EXPECT(!before.isEmpty(), QStringLiteral("there is no database copy before the restart"));
    quit();

    DO(launch(m_firstHome.path()));
    EXPECT(tabs(), QStringLiteral("the intro showed again"));
    EXPECT(waitFor([&] { return tabs()->isOnScreen(); }), QStringLiteral("the tab bar did not come"));
    EXPECT(UserInfoModel::sharedInstance()->token.isNull(), QStringLiteral("a user is still signed in"));
    EXPECT(TestHome::fileDigest(copy) == before, QStringLiteral("the launch changed the database copy"));
    EXPECT(TestHome::fileDigest(QWUtils::KXSeedDatabasePath()) == m_seedDigest,
           QStringLiteral("the package's seed changed"));
    return true;
}

bool Journey::readAnArticle()
{
    beginStep(QStringLiteral("5. an article and its share sheet"));
    DO(tapTab(1));
    // The hot news arrive from the server.
    EXPECT(waitFor([&] {
               const auto rows = onScreen<SummaryTableViewCell>();
               return !rows.isEmpty() && !rows.first()->titleLabel()->text().isEmpty();
           }),
           QStringLiteral("no article shows on the information tab"));
    SummaryTableViewCell *row = onScreen<SummaryTableViewCell>().first();
    const QString title = row->titleLabel()->text();
    DO(tap(row, QStringLiteral("the article \"%1\"").arg(title)));

    EXPECT(waitFor([&] { return qobject_cast<InformationDetailViewController *>(visibleScreen()); }),
           QStringLiteral("the article page did not open"));
    auto *page = qobject_cast<InformationDetailViewController *>(visibleScreen());
    EXPECT(waitFor([&] { return page->webView()->plainText().contains(title); }),
           QStringLiteral("the article page does not show \"%1\"").arg(title));

    DO(tap(page->navigationItem()->rightBarButtonItem(), QStringLiteral("the share button")));
    EXPECT(waitFor([] { return ActionSheet::topSheet() != nullptr; }), QStringLiteral("the share sheet did not open"));
    ActionSheet *sheet = ActionSheet::topSheet();
    EXPECT(sheet->title() == QStringLiteral("分享到"),
           QStringLiteral("the share sheet is titled \"%1\"").arg(sheet->title()));
    EXPECT(sheet->numberOfButtons() > 1, QStringLiteral("the share sheet offers no destination"));
    DO(tapPopupButton(QStringLiteral("取消")));
    EXPECT(waitFor([] { return ActionSheet::topSheet() == nullptr; }), QStringLiteral("the share sheet stayed open"));
    EXPECT(AlertView::topAlert() == nullptr, QStringLiteral("cancelling the share sheet showed an alert"));

    DO(tapBack());
    EXPECT(visibleScreen() && visibleScreen()->metaObject()->className() == QByteArray("InformationViewController"),
           QStringLiteral("going back did not return to the information tab"));
    return true;
}
