#include "support/Journey.h"

#include "app/ABCIntroView.h"
#include "app/AppDelegate.h"
#include "app/AppLaunch.h"
#include "app/CommandLine.h"
#include "app/IntroViewController.h"
#include "home/InformationDetailViewController.h"
#include "home/PersonalCentreViewController.h"
#include "home/SummaryTableViewCell.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/QRDecoder.h"
#include "platform/SqliteDatabase.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "results/CircleButton.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/HistoryTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/QWLineChart.h"
#include "results/ResultDetailTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/SingleIndexViewController.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/StandinServer.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTableView>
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

// Tears the application down before the other members go, then clears the home path that launch
// set, so it does not outlive the journey.
Journey::~Journey()
{
    quit();
    AppEnvironment::setHomePath(QString());
}

bool Journey::prepare()
{
    beginStep(QStringLiteral("0. preparing the journey"));
    // The two application homes and the folder of camera frames must all exist before anything is
    // written to them.
    EXPECT(m_firstHome.isValid() && m_secondHome.isValid() && m_frames.isValid(),
           QStringLiteral("no temporary folders"));
    // The camera looks at an empty table top until the card is held before it.
    DO(holdCard(false));
    m_server = std::make_unique<StandinServer>();
    EXPECT(m_server->isRunning(), m_server->errorString());
    // The addresses the application reads, handed over as tools/run hands them.
    m_addresses.emplace_back("KELVURA_ACCOUNT_SERVER", m_server->accountBase().toUtf8());
    // The detection and SMS addresses follow the account address, each as UTF-8 bytes.
    m_addresses.emplace_back("KELVURA_DETECT_SERVER", m_server->detectBase().toUtf8());
    m_addresses.emplace_back("KELVURA_SMS_SERVICE", m_server->smsBase().toUtf8());
    // Taken before any launch, so restart can prove that the package's seed file was never
    // written.
    m_seedDigest = TestHome::fileDigest(QWUtils::KXSeedDatabasePath());
    // The card's patches: product "A", two items severe and one moderate, printed in the
    // seed's standard colours.
    m_cardStandards = DetectionFixtures::mixedStandards();
    {
        // The block limits the read-only seed connection and its statement to this loop.
        SqliteDatabase seed(QWUtils::KXSeedDatabasePath(), SqliteDatabase::ReadOnly);
        SqliteStatement colour = seed.prepare(
            QStringLiteral("SELECT standard_r, standard_g, standard_b FROM DetectItemStandard WHERE id = ?"));
        // Walks the standards in their fixture order, so m_cardColors stays parallel to
        // m_cardStandards: the n-th colour belongs to the n-th standard id.
        for (qint64 standard : std::as_const(m_cardStandards)) {
            // Resetting lets the one prepared statement be bound and stepped again for the next
            // id.
            colour.reset();
            colour.bind(1, standard);
            // A standard id with no row stops preparation, and the message names the id.
            EXPECT(colour.step() == SqliteStatement::Row, QStringLiteral("the seed has no standard %1").arg(standard));
            m_cardColors << QColor(int(colour.columnInt64(0)), int(colour.columnInt64(1)), int(colour.columnInt64(2)));
        }
    }

    // An empty digest means no seed file could be read, which the restart check could not compare
    // against.
    EXPECT(!m_seedDigest.isEmpty(), QStringLiteral("the package holds no seed database"));
    return true;
}

// --- bookkeeping ------------------------------------------------------------------------

void Journey::beginStep(const QString &name)
{
    // The name prefixes every failure of this step; clearing m_error keeps an earlier step's
    // message from standing for this one.
    m_step = name;
    m_error.clear();
}

bool Journey::fail(const QString &what)
{
    // The message reads like "3. scan a card: the card was not read: no detail screen …".
    m_error = m_step + QStringLiteral(": ") + what;
    // KELVURA_JOURNEY_SHOTS=DIR keeps a picture of the screen at the failure.
    const QString shots = qEnvironmentVariable("KELVURA_JOURNEY_SHOTS");
    // A picture is taken only when the variable names a folder and a window exists (no launch yet
    // means none).
    if (!shots.isEmpty() && window())
        window()->grab().save(QDir(shots).filePath(m_step.left(1) + QStringLiteral("-failure.png")));
    // Always false, so EXPECT can return it straight out of the calling step.
    return false;
}

bool Journey::waitFor(const std::function<bool()> &condition, int ms)
{
    // Polls the condition through the shared test waits, letting events run between checks, and
    // returns whether it held within ms.
    return TestWaits::waitFor(condition, ms);
}

// --- the application --------------------------------------------------------------------

bool Journey::launch(const QString &home)
{
    // The home is set before the command line is parsed and the delegate made, so the launch reads
    // and writes its files under that folder.
    AppEnvironment::setHomePath(home);
    const CommandLine::Result command =
        CommandLine::parse({QStringLiteral("kelvura"), QStringLiteral("--camera-frames"), m_frames.path()});
    // Only an exit code of -1 lets the launch go on; any other code counts as a refusal, reported
    // with the parser's error text.
    EXPECT(command.exitCode == -1, QStringLiteral("the command line was refused: ") + command.err);
    // The parsed options are applied before the delegate exists, the same order as a launch from
    // the command line.
    AppLaunch::prepare(command.options);
    m_app = std::make_unique<AppDelegate>();
    EXPECT(m_app->didFinishLaunchingWithOptions(), QStringLiteral("the launch reported a failure"));
    // The launch counts only if a window is made and actually shown.
    EXPECT(window() && window()->isVisible(), QStringLiteral("no window shows"));
    return true;
}

void Journey::quit()
{
    // Nothing was launched, or it was already quit: nothing to tear down.
    if (!m_app)
        return;
    // Destroying the delegate first lets its window and screens schedule their own deletion.
    m_app.reset();
    // Runs the deferred deletions now, so no widget of this launch is still around when the next
    // one starts or the shared user model is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // What lives for the whole process goes with it.
    UserInfoModel::resetSharedInstanceForTesting();
}

Window *Journey::window() const
{
    // Null when no application runs, which makes every helper below report "not there" instead of
    // dereferencing.
    return m_app ? m_app->window() : nullptr;
}

TabBarController *Journey::tabs() const
{
    // During the intro the root is the intro controller, so this stays null until the intro is
    // passed.
    return window() ? qobject_cast<TabBarController *>(window()->rootViewController()) : nullptr;
}

ViewController *Journey::visibleScreen() const
{
    // Follows the chain of presented controllers to the topmost modal screen, then into the
    // selected tab, then to the top of that tab's navigation stack. Only this one nesting order is
    // resolved: a tab bar inside a navigation stack would be returned as the stack's top.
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
    // Reads the Linux process status file; where it cannot be opened the result is 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // A line such as "VmRSS:   183204 kB" gives " 183204 kB" after the prefix, "183204 kB"
        // trimmed, and 183204 as the first field; 0 when no such line exists.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// --- what a user does -------------------------------------------------------------------

bool Journey::reachable(QWidget *w)
{
    // A widget counts as reachable only if it is shown, some of it is unclipped, and a hit test at
    // its centre lands on it or on one of its children. A widget covered at its centre by an alert
    // or an overlay is therefore not reachable, even if its edges still show.
    if (!w || !w->isVisible() || w->visibleRegion().isEmpty())
        return false;
    QWidget *top = w->window();
    // The centre is mapped into the top-level window's coordinates, because childAt works there.
    QWidget *hit = top->childAt(w->mapTo(top, w->rect().center()));
    return hit && (hit == w || w->isAncestorOf(hit));
}

bool Journey::still() const
{
    // Without a window nothing can move.
    if (!window())
        return true;
    ViewController *root = window()->rootViewController();
    // Any graphics effect on the root controller counts as motion.
    if (root && root->graphicsEffect())
        return false;
    // Each presented controller must sit at the origin and have no running animation among its
    // direct children; a controller still sliding in fails either test.
    for (ViewController *p = root ? root->presentedViewController() : nullptr; p; p = p->presentedViewController()) {
        const QList<QAbstractAnimation *> slides = p->findChildren<QAbstractAnimation *>(Qt::FindDirectChildrenOnly);
        if (p->pos() != QPoint(0, 0) || std::any_of(slides.begin(), slides.end(), [](QAbstractAnimation *a) {
                return a->state() == QAbstractAnimation::Running;
            }))
            return false;
    }
    // Finally no navigation stack that is shown may be mid-push or mid-pop; hidden stacks in other
    // tabs are ignored.
    const QList<NavigationController *> stacks = window()->findChildren<NavigationController *>();
    return std::none_of(stacks.begin(), stacks.end(),
                        [](NavigationController *nav) { return nav->isVisible() && nav->isTransitioning(); });
}

bool Journey::waitUntilStill()
{
    // Five seconds is the limit for any motion to settle.
    EXPECT(waitFor([this] { return still(); }, 5000), QStringLiteral("the screen does not stop moving"));
    return true;
}

bool Journey::tap(QWidget *w, const QString &what)
{
    // Waiting first keeps a tap from landing on a screen that is still sliding and would have
    // moved out from under the pointer.
    DO(waitUntilStill());
    EXPECT(reachable(w), QStringLiteral("%1 is not on screen to tap").arg(what));
    // The click goes to the centre, the same point reachable hit-tested.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    return true;
}

bool Journey::swipe(QPoint from, QPoint to)
{
    // childAt works in window coordinates and returns the deepest widget under the starting point;
    // the whole gesture is sent to that widget.
    QWidget *target = window() ? window()->childAt(from) : nullptr;
    EXPECT(target, QStringLiteral("nothing under the finger to swipe"));
    // origin is the window's corner in the target's coordinates, so adding it turns window points
    // into target points: a target at (0, 64) gives (0, -64), and (300, 300) becomes (300, 236).
    const QPoint origin = target->mapFrom(window(), QPoint(0, 0));
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from + origin);
    // Five moves, each after 10 ms, end exactly at the destination: from x 300 to 60 they pass
    // 252, 204, 156, 108 and 60.
    constexpr int kMoves = 5;
    for (int i = 1; i <= kMoves; ++i)
        QTest::mouseMove(target, from + (to - from) * i / kMoves + origin, 10);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to + origin);
    return true;
}

bool Journey::tapTab(int index)
{
    EXPECT(tabs(), QStringLiteral("the tab bar is not there"));
    // buttonAt may give null for an index out of range; tap then fails as "not on screen" with the
    // index as its label.
    QAbstractButton *button = tabs()->tabBar()->buttonAt(index);
    DO(tap(button, QStringLiteral("the tab \"%1\"").arg(button ? button->text() : QString::number(index))));
    // The tap counts only once the controller actually selects that tab.
    EXPECT(waitFor([&] { return tabs() && tabs()->selectedIndex() == index; }),
           QStringLiteral("the tab %1 did not open").arg(index));
    return true;
}

bool Journey::tapBack()
{
    // visibleScreen is the top of a navigation stack, so its navigation controller is the stack
    // the back arrow pops.
    auto *nav = visibleScreen() ? visibleScreen()->navigationController() : nullptr;
    EXPECT(nav, QStringLiteral("the screen has no navigation bar to go back with"));
    // The depth is recorded so the wait can demand exactly one screen popped, not merely some
    // change.
    const int depth = int(nav->viewControllers().size());
    DO(tap(nav->navigationBar()->backButton(), QStringLiteral("the back arrow")));
    EXPECT(waitFor([&] { return nav->viewControllers().size() == depth - 1 && !nav->isTransitioning(); }),
           QStringLiteral("the back arrow did not go back"));
    return true;
}

bool Journey::tapPopupButton(const QString &title)
{
    // An alert wins over a sheet, and a sheet over a dialog; only the first popup found is
    // searched for the title.
    PopupView *popup = AlertView::topAlert();
    if (!popup)
        popup = ActionSheet::topSheet();
    if (!popup)
        popup = ModalDialog::topDialog();
    EXPECT(popup, QStringLiteral("no alert, sheet or dialog shows to tap \"%1\"").arg(title));
    // The first button whose title matches exactly is tapped.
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

QAbstractButton *Journey::button(const QString &label) const
{
    // The topmost match wins; the accessible name is compared too, so a button without visible
    // text can be found by its name.
    for (QAbstractButton *b : onScreen<QAbstractButton>()) {
        if (b->text() == label || b->accessibleName() == label)
            return b;
    }
    return nullptr;
}

bool Journey::tapButton(const QString &label)
{
    // Waits for the button to appear, then looks it up again for the tap, since the wait keeps no
    // pointer.
    EXPECT(waitFor([&] { return button(label) != nullptr; }), QStringLiteral("no button \"%1\" on screen").arg(label));
    return tap(button(label), QStringLiteral("the button \"%1\"").arg(label));
}

void Journey::typeText(QWidget *w, const QString &text)
{
    // ASCII goes in as key clicks; any other character, such as those of the Chinese name, is
    // delivered as an input-method commit, the way an input method hands over composed text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QCoreApplication::sendEvent(w, &commit);
        }
    }
}

bool Journey::typeInto(const QString &placeholder, const QString &text)
{
    DO(waitUntilStill());
    QLineEdit *field = nullptr;
    // The loop does not stop at the first match, so among several fields with the placeholder the
    // lowest one on screen is used.
    const auto find = [&] {
        for (QLineEdit *edit : onScreen<QLineEdit>()) {
            if (edit->placeholderText() == placeholder)
                field = edit;
        }
        return field != nullptr;
    };
    EXPECT(waitFor(find), QStringLiteral("no field \"%1\" on screen").arg(placeholder));
    // The tap gives the field focus, so the keys that follow reach it.
    DO(tap(field, QStringLiteral("the field \"%1\"").arg(placeholder)));
    // Selecting all and deleting empties the field first, e.g. the sign-in screen that comes
    // prefilled with the departing number.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeText(field, text);
    // The field must end up holding exactly the text typed; input limits or filtering in the field
    // would show up here.
    EXPECT(field->text() == text,
           QStringLiteral("the field \"%1\" shows \"%2\" after typing \"%3\"").arg(placeholder, field->text(), text));
    return true;
}

TableViewCell *Journey::row(const QString &title) const
{
    // The topmost cell whose main label equals the title; cells without a main label are skipped.
    for (TableViewCell *cell : onScreen<TableViewCell>()) {
        if (cell->textLabel() && cell->textLabel()->text() == title)
            return cell;
    }
    return nullptr;
}

bool Journey::tapRow(const QString &title)
{
    EXPECT(waitFor([&] { return row(title) != nullptr; }), QStringLiteral("no row \"%1\" on screen").arg(title));
    return tap(row(title), QStringLiteral("the row \"%1\"").arg(title));
}

QString Journey::alertText()
{
    AlertView *alert = AlertView::topAlert();
    // "title: message" of the top alert, or empty with none; failure messages use it to say what
    // covered the screen.
    return alert ? alert->title() + QStringLiteral(": ") + alert->message() : QString();
}

bool Journey::waitForAlert(const QString &message)
{
    // Only the message is compared, not the title.
    EXPECT(waitFor([&] { return AlertView::topAlert() && AlertView::topAlert()->message() == message; }),
           QStringLiteral("the alert \"%1\" did not show (on top: \"%2\")").arg(message, alertText()));
    return true;
}

QStringList Journey::textsOnScreen() const
{
    // Labels first, then buttons, each group top to bottom; callers only join and search it.
    QStringList texts;
    for (QLabel *label : onScreen<QLabel>())
        texts << label->text();
    for (QAbstractButton *b : onScreen<QAbstractButton>())
        texts << b->text();
    return texts;
}

QString Journey::smsCodeFromLog(const QString &phone) const
{
    // The phone is escaped so characters such as '+' match literally; the code is the run of word
    // characters after the colon.
    const QRegularExpression line(QStringLiteral("sms code for %1: (\\w+)").arg(QRegularExpression::escape(phone)));
    QString code;
    const QString log = QString::fromUtf8(m_server->output());
    // Every match is read and the last one kept, so a code requested again replaces an earlier
    // one.
    for (auto it = line.globalMatch(log); it.hasNext();)
        code = it.next().captured(1);
    return code;
}

bool Journey::passIntro()
{
    // The intro must be the root controller on a first launch; the tab bar replaces it later.
    auto *intro = qobject_cast<IntroViewController *>(window()->rootViewController());
    EXPECT(intro && intro->introView(), QStringLiteral("the intro does not show"));
    ABCIntroView *pages = intro->introView();
    QAbstractButton *done = pages->doneButton();
    // On the first page the Done button must not be reachable yet.
    EXPECT(!reachable(done), QStringLiteral("the Done button shows before the last page"));

    // Two swipes to the left bring the third page and its button.
    for (int page = 1; page <= 2; ++page) {
        // A drag from x 300 to x 60 at height 300, right to left, turns one page forward.
        DO(swipe(QPoint(300, 300), QPoint(60, 300)));
        // Page numbers count from zero, so after the first swipe the control must be at page 1,
        // the second page.
        EXPECT(waitFor([&] { return pages->pageControl()->currentPage() == page; }),
               QStringLiteral("a swipe did not turn to page %1").arg(page + 1));
    }
    EXPECT(waitFor([&] { return reachable(done); }), QStringLiteral("the Done button is not on the third page"));
    DO(tap(done, QStringLiteral("the Done button")));

    // Done must replace the intro with the tab bar, on screen.
    EXPECT(waitFor([&] { return tabs() && tabs()->isOnScreen(); }), QStringLiteral("the tab bar did not come"));
    return true;
}

bool Journey::waitForScreen(const QString &title)
{
    // The title alone is not enough; the screen must also have stopped moving, so a later tap does
    // not hit a screen still sliding in.
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == title && still(); }),
           QStringLiteral("the screen \"%1\" did not open (on top: \"%2\", alert: \"%3\")")
               .arg(title, visibleScreen() ? visibleScreen()->title() : QString(), alertText()));
    return true;
}

bool Journey::newCard()
{
    // Each card has a code of its own; as large as a phone held over it shows it on a
    // 375-point screen.
    ++m_cards;
    m_cardText = QStringLiteral("A20261215%1").arg(m_cards, 8, 10, QLatin1Char('0'));
    TestCardOptions card;
    card.text = m_cardText;
    card.modulePixels = 11;
    // The colours from prepare, in the order of m_cardStandards, so the patches print that card's
    // standards.
    card.patchColors = m_cardColors;
    const TestCardRender rendered = TestCardRenderer::render(card);
    EXPECT(rendered.ok, rendered.error);
    // Kept until holdCard(true) writes it into the frames folder.
    m_cardFrame = rendered.frame;
    return true;
}

bool Journey::holdCard(bool card)
{
    // Every earlier frame is deleted, so the camera sees only the one picture written below.
    const QDir frames(m_frames.path());
    for (const QString &name : frames.entryList(QDir::Files))
        QFile::remove(frames.filePath(name));
    if (card) {
        EXPECT(m_cardFrame.save(frames.filePath(QStringLiteral("card.png"))),
               QStringLiteral("cannot write the card's picture"));
    } else {
        // A phone-sized frame of one dull colour, a table top with no card on it.
        QImage table(1080, 1920, QImage::Format_RGB32);
        table.fill(QColor(70, 62, 55));
        EXPECT(table.save(frames.filePath(QStringLiteral("table.png"))),
               QStringLiteral("cannot write the camera's picture"));
    }
    return true;
}

bool Journey::signInAgain()
{
    beginStep(QStringLiteral("sign-in on the scan tab"));
    // Still signed in: nothing to do. The step name is set anyway, so a failure from here on is
    // reported under it.
    if (!UserInfoModel::sharedInstance()->token.isNull())
        return true; // still signed in
    // The scan tab asks for a sign-in (or, the first time after a sign-in made there,
    // goes home first; a second tap asks).
    for (int attempt = 0; attempt < 2; ++attempt) {
        DO(tapTab(2));
        EXPECT(waitFor([&] {
                   // Either the sign-in screen shows and has settled, or the home tab is selected
                   // and still.
                   return (visibleScreen() && visibleScreen()->title() == QStringLiteral("登录") && still())
                          || (tabs()->selectedIndex() == 0 && still());
               }),
               QStringLiteral("the scan tab neither asked for a sign-in nor went home"));
        // Still on the scan tab means the sign-in screen came up; otherwise the loop taps the tab
        // again.
        if (tabs()->selectedIndex() == 2)
            break;
    }
    DO(signInOnScreen());
    DO(waitForScreen(QStringLiteral("扫描")));
    // A short pause lets an alert raised after the sign-in show before the check below.
    QTest::qWait(300);
    EXPECT(!AlertView::topAlert(), QStringLiteral("the scan tab complains after the sign-in: \"%1\"").arg(alertText()));
    return true;
}

bool Journey::signInOnScreen()
{
    DO(waitForScreen(QStringLiteral("登录")));
    // Remembered so the sign-in counts as closed only once another screen is on top.
    ViewController *signIn = visibleScreen();
    DO(typeInto(QStringLiteral("手机号/邮箱"), m_person.phone));
    DO(typeInto(QStringLiteral("密码"), m_person.password));
    DO(tapButton(QStringLiteral("登录")));
    EXPECT(waitFor([&] { return visibleScreen() != signIn && still(); }),
           QStringLiteral("the sign-in did not close (alert: \"%1\")").arg(alertText()));
    return true;
}

// --- the steps --------------------------------------------------------------------------

bool Journey::firstLaunch()
{
    beginStep(QStringLiteral("1. first launch"));
    DO(launch(m_firstHome.path()));
    DO(passIntro());
    // After the intro the home tab, index 0, must be selected.
    EXPECT(tabs()->selectedIndex() == 0, QStringLiteral("the tab bar did not open on the home tab"));
    EXPECT(reachable(tabs()->tabBar()), QStringLiteral("the tab bar is covered"));
    // The expected label of each tab, by index: home, information, scan and the personal centre.
    const QStringList titles = {QStringLiteral("首页"), QStringLiteral("资讯"), QStringLiteral("扫描"),
                                QStringLiteral("我的")};
    for (int i = 0; i < titles.size(); ++i) {
        EXPECT(tabs()->tabBar()->buttonAt(i) && tabs()->tabBar()->buttonAt(i)->text() == titles.at(i),
               QStringLiteral("tab %1 is not \"%2\"").arg(i).arg(titles.at(i)));
    }
    // Only the presence of the key is checked, not its value.
    EXPECT(UserDefaults::contains(QStringLiteral("hideInforView")),
           QStringLiteral("the intro was not recorded as seen"));
    return true;
}

bool Journey::personalCentreAndSignOut()
{
    beginStep(QStringLiteral("6. personal centre and sign-out"));
    DO(tapTab(3));
    ViewController *centre = visibleScreen();
    EXPECT(centre && centre->title() == QStringLiteral("我的"), QStringLiteral("the personal centre did not open"));
    // Found by object name; a null label makes reachable false and the wait fails with the name
    // message.
    auto *name = centre->findChild<QLabel *>(QStringLiteral("userNameLabel"));
    EXPECT(waitFor([&] { return reachable(name) && name->text() == m_person.name; }),
           QStringLiteral("the header does not show the name \"%1\"").arg(m_person.name));

    // The QR-code page: a code another phone can read, holding the person record's id as
    // this phone knows it (the save of a new record does not learn its id; the next
    // profile refresh does).
    DO(tapRow(QStringLiteral("我的二维码")));
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("我的二维码"); }),
           QStringLiteral("the QR-code page did not open"));
    DO(waitUntilStill());
    // The whole window is grabbed and decoded, as another phone's camera would see it.
    const QRDecodeResult code = QRDecoder::decode(window()->grab().toImage());
    bool digits = false;
    // Only that the code reads as an integer is checked; which id it holds is not compared.
    code.text.toLongLong(&digits);
    EXPECT(digits,
           QStringLiteral("the QR-code page shows no readable code of the person record (read \"%1\")").arg(code.text));
    DO(tapBack());

    DO(tapRow(QStringLiteral("关于")));
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("关于"); }),
           QStringLiteral("the about screen did not open"));
    DO(tapBack());

    // Sign-out: the sign-in screen comes with the departing number; the user closes it.
    DO(tapRow(QStringLiteral("退出登录")));
    // Sign-out must present the sign-in screen.
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("登录"); }),
           QStringLiteral("sign-out did not show the sign-in screen"));
    DO(waitUntilStill());
    // The sign-in screen's number field, found without waiting since the screen has settled.
    QLineEdit *number = nullptr;
    for (QLineEdit *edit : onScreen<QLineEdit>()) {
        if (edit->placeholderText() == QStringLiteral("手机号/邮箱"))
            number = edit;
    }
    // It must already hold the number of the user who just left.
    EXPECT(number && number->text() == m_person.phone,
           QStringLiteral("the sign-in screen does not offer the departing number %1").arg(m_person.phone));
    DO(tapButton(QStringLiteral("取消")));
    EXPECT(waitFor([&] { return visibleScreen() == centre && still(); }),
           QStringLiteral("closing the sign-in screen did not return to the personal centre"));
    // The sign-out must not have raised any alert.
    EXPECT(AlertView::topAlert() == nullptr, QStringLiteral("sign-out showed \"%1\"").arg(alertText()));
    // Signed out, the personal centre offers the sign-in button instead of the account rows.
    EXPECT(waitFor([&] { return button(QStringLiteral("登录 / 注册")) != nullptr; }),
           QStringLiteral("the personal centre does not offer the sign-in"));
    EXPECT(row(QStringLiteral("退出登录")) == nullptr, QStringLiteral("the personal centre still offers \"退出登录\""));
    // Passes when the name label is hidden, empty, or shows anything but the departed user's name.
    EXPECT(!reachable(name) || name->text().isEmpty() || name->text() != m_person.name,
           QStringLiteral("the personal centre still shows the name"));

    // Nothing of the detection on any tab.
    for (int tab = 0; tab < 4; ++tab) {
        DO(tapTab(tab));
        DO(waitUntilStill());
        QTest::qWait(200);
        const QStringList texts = textsOnScreen();
        // The traces are the date and the score sentence that scanACard saw; any of them still on
        // screen fails. With no scan run before, the list is empty and nothing is checked.
        for (const QString &trace : std::as_const(m_detectionTraces)) {
            EXPECT(!texts.join(QLatin1Char('\n')).contains(trace),
                   QStringLiteral("tab %1 still shows \"%2\" after the sign-out").arg(tab).arg(trace));
        }
        if (tab == 2) {
            // The scan tab asks for a sign-in again, or (the first time after a sign-in made
            // on it) goes back to the home tab; a user declines the sign-in.
            EXPECT(waitFor([&] {
                       return (visibleScreen() && visibleScreen()->title() == QStringLiteral("登录"))
                              || tabs()->selectedIndex() == 0;
                   }),
                   QStringLiteral("the scan tab neither asked for a sign-in nor went home after the sign-out"));
            // Selected index 2 means the sign-in screen came up; cancelling it must return to the
            // home tab.
            if (tabs()->selectedIndex() == 2) {
                DO(tapButton(QStringLiteral("取消")));
                EXPECT(waitFor([&] { return tabs()->selectedIndex() == 0 && still(); }),
                       QStringLiteral("declining the sign-in on the scan tab did not return to the home tab"));
            }
        }
    }
    // The history asks for a sign-in instead of showing anything.
    DO(tapTab(3));
    // Opening the history signed out must bring the sign-in screen, not the list.
    DO(tapRow(QStringLiteral("历史数据")));
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("登录"); }),
           QStringLiteral("the history opened without a sign-in"));
    DO(tapButton(QStringLiteral("取消")));
    EXPECT(waitFor([&] { return visibleScreen() == centre && still(); }),
           QStringLiteral("closing the sign-in screen did not return to the personal centre"));
    return true;
}

bool Journey::restart()
{
    beginStep(QStringLiteral("7. restart on the same home"));
    // The application's writable copy of the database.
    const QString copy = QWUtils::KXWritableDatabasePath();
    const QByteArray before = TestHome::fileDigest(copy);
    EXPECT(!before.isEmpty(), QStringLiteral("there is no database copy before the restart"));
    // Captured before quitting, so the relaunch can be compared against it.
    const bool wasSignedIn = !UserInfoModel::sharedInstance()->token.isNull();
    quit();

    DO(launch(m_firstHome.path()));
    // A tab bar right after the launch means the intro was skipped, because it was recorded as
    // seen.
    EXPECT(tabs(), QStringLiteral("the intro showed again"));
    EXPECT(waitFor([&] { return tabs()->isOnScreen(); }), QStringLiteral("the tab bar did not come"));
    // Whoever was signed in when the application ended still is, and nobody else.
    const bool signedIn = !UserInfoModel::sharedInstance()->token.isNull();
    EXPECT(signedIn == wasSignedIn, wasSignedIn ? QStringLiteral("the user is no longer signed in")
                                                : QStringLiteral("a user is signed in again"));
    // The launch must neither rewrite nor replace the existing copy.
    EXPECT(TestHome::fileDigest(copy) == before, QStringLiteral("the launch changed the database copy"));
    // And the seed read by prepare must still match the digest taken then.
    EXPECT(TestHome::fileDigest(QWUtils::KXSeedDatabasePath()) == m_seedDigest,
           QStringLiteral("the package's seed changed"));
    return true;
}

bool Journey::registerFromTheScanTab()
{
    beginStep(QStringLiteral("2. registration from the scan tab"));
    m_person.phone = m_server->freshPhone();
    m_person.password = QStringLiteral("journey2026");
    m_person.name = QStringLiteral("陈静");
    m_person.genderText = QStringLiteral("女");

    // Signed out, the scan tab asks for a sign-in.
    DO(tapTab(2));
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("登录"); }),
           QStringLiteral("the scan tab did not ask for a sign-in"));
    DO(tapButton(QStringLiteral("注册账号")));
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("注册"); }),
           QStringLiteral("the registration screen did not open"));
    DO(typeInto(QStringLiteral("手机号/邮箱"), m_person.phone));
    DO(tapButton(QStringLiteral("获取验证码")));
    QString code;
    // The assignment inside the wait keeps the code found, the latest one logged for this phone.
    EXPECT(waitFor([&] { return !(code = smsCodeFromLog(m_person.phone)).isEmpty(); }),
           QStringLiteral("the stand-in's log shows no SMS code for %1").arg(m_person.phone));
    DO(typeInto(QStringLiteral("验证码"), code));
    DO(typeInto(QStringLiteral("密码（6-20位字母或数字）"), m_person.password));
    // The agreement box, found by object name on the registration screen.
    QWidget *agree = visibleScreen()->findChild<QWidget *>(QStringLiteral("userProtocolCheckButton"));
    DO(tap(agree, QStringLiteral("the box \"我已阅读并同意\"")));
    DO(tapButton(QStringLiteral("注册")));
    // Success is read from the alert's title.
    EXPECT(
        waitFor([] { return AlertView::topAlert() && AlertView::topAlert()->title() == QStringLiteral("注册成功"); }),
        QStringLiteral("the registration did not succeed (on top: \"%1\")").arg(alertText()));
    DO(tapPopupButton(QStringLiteral("确定")));

    // Back on the scan tab: the profile is not complete yet.
    EXPECT(waitFor([&] {
               // The scan screen is recognised by its class name.
               return visibleScreen() && visibleScreen()->metaObject()->className() == QByteArray("ScanViewController");
           }),
           QStringLiteral("the sign-in screens did not close"));
    // Right after registration the scan tab must complain that the profile is incomplete.
    DO(waitForAlert(QStringLiteral("您当前的用户资料尚不完整，请补充后使用扫描功能")));
    DO(tapPopupButton(QStringLiteral("现在就去")));
    // The profile list counts as open once its name row shows.
    EXPECT(waitFor([&] { return row(QStringLiteral("我的姓名")) != nullptr; }),
           QStringLiteral("the profile list did not open"));
    EXPECT(AlertView::topAlert() == nullptr,
           QStringLiteral("another alert covers the profile list: \"%1\"").arg(alertText()));
    ViewController *profile = visibleScreen();

    // The name, through its form.
    DO(tapRow(QStringLiteral("我的姓名")));
    EXPECT(waitFor([&] { return visibleScreen() != profile; }), QStringLiteral("the name form did not open"));
    // The topmost field of the name form.
    QLineEdit *nameField = onScreen<QLineEdit>().value(0);
    EXPECT(nameField, QStringLiteral("the name form has no field"));
    DO(tap(nameField, QStringLiteral("the name field")));
    // Typed without clearing first; the name form's result is checked on the list's detail label
    // below.
    typeText(nameField, m_person.name);
    DO(tapButton(QStringLiteral("确定")));
    // Confirming must return to the list with the name as the row's detail text.
    EXPECT(waitFor([&] {
               return visibleScreen() == profile && row(QStringLiteral("我的姓名"))
                      && row(QStringLiteral("我的姓名"))->detailTextLabel()->text() == m_person.name;
           }),
           QStringLiteral("the profile list does not show the name (alert: \"%1\")").arg(alertText()));

    // The gender, on its own screen.
    DO(tapRow(QStringLiteral("我的性别")));
    EXPECT(waitFor([&] { return visibleScreen() != profile; }), QStringLiteral("the gender screen did not open"));
    // The gender screen offers one button per gender; its label is the text the list must show.
    DO(tapButton(m_person.genderText));
    DO(tapButton(QStringLiteral("确定")));
    EXPECT(waitFor([&] {
               return visibleScreen() == profile && row(QStringLiteral("我的性别"))
                      && row(QStringLiteral("我的性别"))->detailTextLabel()->text() == m_person.genderText;
           }),
           QStringLiteral("the profile list does not show the gender (alert: \"%1\")").arg(alertText()));

    // The birthday, a day picked in the dialog's calendar.
    DO(tapRow(QStringLiteral("出生日期")));
    EXPECT(waitFor([] { return ModalDialog::topDialog() != nullptr; }),
           QStringLiteral("the birthday dialog did not open"));
    // The dialog's calendar, and the table view inside it that draws the days.
    auto *calendar = ModalDialog::topDialog()->findChild<QCalendarWidget *>();
    EXPECT(calendar, QStringLiteral("the birthday dialog shows no calendar"));
    auto *days = calendar->findChild<QTableView *>();
    EXPECT(days, QStringLiteral("the calendar shows no days"));
    QModelIndex fifteenth;
    // Searches the grid for the cell showing "15". A grid of six weeks holds at most the 1st to
    // the 14th of the next month, so the only 15 it can show belongs to the month on display.
    for (int r = 0; r < days->model()->rowCount() && !fifteenth.isValid(); ++r) {
        for (int c = 0; c < days->model()->columnCount(); ++c) {
            const QModelIndex i = days->model()->index(r, c);
            if (i.data().toString() == QStringLiteral("15"))
                fifteenth = i;
        }
    }
    EXPECT(fifteenth.isValid(), QStringLiteral("the calendar shows no 15th"));
    // The click goes to the viewport, in viewport coordinates, as a tap on that day.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, Qt::NoModifier, days->visualRect(fifteenth).center());
    // The date is rebuilt from the month and year on display, since the click picked the 15th of
    // that month.
    const QDate picked(calendar->yearShown(), calendar->monthShown(), 15);
    // Stored as, e.g., "1990-03-15", the form the list's detail label must show.
    m_person.birthday = picked.toString(QStringLiteral("yyyy-MM-dd"));
    DO(tapPopupButton(QStringLiteral("确定")));
    EXPECT(waitFor([&] {
               return ModalDialog::topDialog() == nullptr && row(QStringLiteral("出生日期"))
                      && row(QStringLiteral("出生日期"))->detailTextLabel()->text() == m_person.birthday;
           }),
           QStringLiteral("the profile list does not show the birthday %1").arg(m_person.birthday));

    // Saved: the list closes and the scan tab asks for nothing more.
    DO(tap(profile->navigationItem()->rightBarButtonItem(), QStringLiteral("the save button")));
    EXPECT(waitFor([&] {
               return visibleScreen() && visibleScreen()->metaObject()->className() == QByteArray("ScanViewController");
           }),
           QStringLiteral("saving did not return to the scan tab (alert: \"%1\")").arg(alertText()));
    // A short pause lets any further complaint show before the check below.
    QTest::qWait(300);
    EXPECT(AlertView::topAlert() == nullptr, QStringLiteral("the scan tab still complains: \"%1\"").arg(alertText()));
    return true;
}

namespace {
// Formats ids as "3 7 12" for failure messages.
QString idList(const QList<qint64> &list)
{
    QStringList t;
    for (qint64 id : list)
        t << QString::number(id);
    return t.join(QLatin1Char(' '));
}

// Takes a copy, so comparisons ignore order without reordering the caller's list.
QList<qint64> sorted(QList<qint64> list)
{
    std::sort(list.begin(), list.end());
    return list;
}
} // namespace

bool Journey::scanACard()
{
    beginStep(QStringLiteral("3. scan a card"));
    // The signed-in user's id, and how many detections the phone holds for that user before this
    // scan.
    const qint64 user = UserInfoModel::sharedInstance()->ID;
    const qsizetype storedBefore = KXDBManager::getLatestDetectResults(1000, user).size();
    // A new card is held before the camera; the camera starts again when the scan tab
    // comes back on screen.
    DO(newCard());
    DO(holdCard(true));
    DO(tapTab(0));
    DO(tapTab(2));
    // Twenty seconds, because reading the card waits on camera frames and the upload.
    EXPECT(waitFor([&] { return visibleScreen() && visibleScreen()->title() == QStringLiteral("检测详情") && still(); },
                   20000),
           QStringLiteral("the card was not read: no detail screen (alert: \"%1\")").arg(alertText()));
    auto *detail = qobject_cast<ResultDetailsViewController *>(visibleScreen());
    EXPECT(detail && detail->resultInfo(), QStringLiteral("the detail screen shows no detection"));
    const DetectResultModelPtr shown = detail->resultInfo();
    EXPECT(shown->qrString == m_cardText,
           QStringLiteral("the detail screen shows the card \"%1\"").arg(shown->qrString));
    const int rows = detail->detailListTableView()->numberOfRowsInSection(0);
    // The detail screen must list exactly twelve items.
    EXPECT(rows == 12, QStringLiteral("the detail screen lists %1 items, not 12").arg(rows));
    m_detectionStandards.clear();
    // Kept in screen order, because the upload is compared in that order below.
    for (const ResultValue &item : shown->detailResults)
        m_detectionStandards << item.standard_id;
    EXPECT(sorted(m_detectionStandards) == sorted(m_cardStandards),
           QStringLiteral("the items read (%1) are not the card's (%2)")
               .arg(idList(sorted(m_detectionStandards)), idList(sorted(m_cardStandards))));
    const QString sentence = QStringLiteral("您的检测结果为%1分").arg(shown->score);
    EXPECT(detail->descriptionLabel()->text().contains(sentence),
           QStringLiteral("the detail screen says \"%1\"").arg(detail->descriptionLabel()->text()));
    m_detectionDate = shown->dateString;
    // The date and score sentence; personalCentreAndSignOut later requires that neither shows once
    // signed out.
    m_detectionTraces = {m_detectionDate, sentence};

    // Uploaded once, with the twelve values in the detail screen's order, its record inserted.
    DetectionFixtures::StandinReceived received;
    EXPECT(waitFor([&] {
               received = DetectionFixtures::standinReceived(*m_server, m_cardText);
               return received.uploads.size() == 1 && received.records == 1;
           }),
           QStringLiteral("the stand-in holds %1 uploads and %2 records of the card")
               .arg(received.uploads.size())
               .arg(received.records));
    // Compared in order, not sorted: the upload must list the values as the detail screen does.
    EXPECT(received.uploads.first() == m_detectionStandards,
           QStringLiteral("the upload's values (%1) are not the detection's (%2)")
               .arg(idList(received.uploads.first()), idList(m_detectionStandards)));

    // The card goes away and the user confirms: back on the scan tab, nothing read twice.
    DO(holdCard(false));
    // The card is already gone, so closing the detail cannot lead to the same card being read
    // again.
    DO(tap(detail->navigationItem()->rightBarButtonItem(), QStringLiteral("\"确定\"")));
    DO(waitForScreen(QStringLiteral("扫描")));
    // A second and a half with an empty table before the checks; a repeated read would show as
    // another detail screen or an alert.
    QTest::qWait(1500);
    EXPECT(visibleScreen()->title() == QStringLiteral("扫描") && !AlertView::topAlert(),
           QStringLiteral("the scan tab did not stay quiet after the card went (on top: \"%1\", alert: \"%2\")")
               .arg(visibleScreen()->title(), alertText()));
    // Exactly one more stored detection than before the scan.
    EXPECT(KXDBManager::getLatestDetectResults(1000, user).size() == storedBefore + 1,
           QStringLiteral("the phone stored the card more than once"));
    EXPECT(DetectionFixtures::standinReceived(*m_server, m_cardText).uploads.size() == 1,
           QStringLiteral("the card was uploaded more than once"));
    return true;
}

bool Journey::readTheResults()
{
    beginStep(QStringLiteral("4. the results on the home tab"));
    // The newest stored detection of the signed-in user; its first item is taken as the most
    // severe, which the item rows below must confirm.
    const DetectResultModelPtr newest = KXDBManager::getLatestDetectResultForUser(UserInfoModel::sharedInstance()->ID);
    EXPECT(newest && !newest->detailResults.isEmpty(), QStringLiteral("the phone holds no detection"));
    const ResultValue worst = newest->detailResults.first();

    DO(tapTab(0));
    EXPECT(waitFor([&] {
               return !onScreen<HealthStatusTableViewCell>().isEmpty()
                      && !onScreen<PredictionTableViewCell>().isEmpty();
           }),
           QStringLiteral("the home page shows no result rows"));
    HealthStatusTableViewCell *ring = onScreen<HealthStatusTableViewCell>().first();
    // The score row must read the fixed prefix, then the item's name and value.
    const QString previous = QStringLiteral("上次检查结果：") + worst.detectionItem + worst.detectionValue;
    EXPECT(
        ring->previousResultLabel()->text() == previous && ring->healthStatusLabel()->text() == worst.valueDegree,
        QStringLiteral("the score row shows \"%1\" / \"%2\", not \"%3\" / \"%4\"")
            .arg(ring->previousResultLabel()->text(), ring->healthStatusLabel()->text(), previous, worst.valueDegree));
    // The topmost advice row.
    PredictionTableViewCell *advice = onScreen<PredictionTableViewCell>().first();
    EXPECT(!advice->predictionTextLabel()->text().isEmpty(), QStringLiteral("the advice row is empty"));

    // The advice row opens the detail of the newest detection (no "确定" there).
    DO(tap(advice, QStringLiteral("the advice row")));
    DO(waitForScreen(QStringLiteral("检测详情")));
    auto *detail = qobject_cast<ResultDetailsViewController *>(visibleScreen());
    EXPECT(detail && detail->resultInfo() && detail->resultInfo()->qrString == m_cardText,
           QStringLiteral("the advice row opened another detection"));
    // Opened from the home page, the detail offers no confirm button.
    EXPECT(!detail->navigationItem()->rightBarButtonItem(),
           QStringLiteral("the detail opened from the home page offers \"确定\""));

    // The most severe item's trend: its name, and one point for the one detection.
    EXPECT(waitFor([&] { return !onScreen<ResultDetailTableViewCell>().isEmpty(); }),
           QStringLiteral("the detail screen shows no item rows"));
    ResultDetailTableViewCell *first = onScreen<ResultDetailTableViewCell>().first();
    // The first item row must be that same item.
    EXPECT(first->cellModel().detectionItem == worst.detectionItem,
           QStringLiteral("the first item row is \"%1\", not the most severe \"%2\"")
               .arg(first->cellModel().detectionItem, worst.detectionItem));
    DO(tap(first, QStringLiteral("the row of \"%1\"").arg(worst.detectionItem)));
    DO(waitForScreen(QStringLiteral("单项趋势")));
    auto *trend = qobject_cast<SingleIndexViewController *>(visibleScreen());
    EXPECT(trend && trend->titleLabel()->text().contains(worst.detectionItem),
           QStringLiteral("the trend screen is titled \"%1\"").arg(trend ? trend->titleLabel()->text() : QString()));
    const qsizetype stored = KXDBManager::getLatestDetectResults(1000, UserInfoModel::sharedInstance()->ID).size();
    // The chart shows one point per stored detection, up to eight: one stored gives one point, ten
    // give eight.
    EXPECT(trend->lineChart()->pointArray().size() == qMin<qsizetype>(stored, 8),
           QStringLiteral("the trend shows %1 points for %2 detections")
               .arg(trend->lineChart()->pointArray().size())
               .arg(stored));
    DO(tapBack());

    // Its explanation: the account server's page for the item and its degree.
    first = onScreen<ResultDetailTableViewCell>().value(0);
    EXPECT(first, QStringLiteral("the item rows are gone after the trend"));
    DO(tap(first->questionMarkButton(), QStringLiteral("the question mark of \"%1\"").arg(worst.detectionItem)));
    // The explanation screen is titled with the item and its degree in parentheses.
    DO(waitForScreen(QStringLiteral("%1(%2)").arg(worst.detectionItem, worst.valueDegree)));
    auto *web = visibleScreen()->findChild<WebView *>();
    // Any non-blank text in its web view counts as shown.
    EXPECT(web && waitFor([&] { return !web->plainText().trimmed().isEmpty(); }),
           QStringLiteral("the explanation page stays empty"));
    // Two steps back: from the explanation to the detail, then from the detail to the home page.
    DO(tapBack());
    DO(tapBack());

    // The history list of the personal centre: the newest detection first, and its detail.
    DO(tapTab(3));
    DO(tapRow(QStringLiteral("历史数据")));
    DO(waitForScreen(QStringLiteral("历史数据")));
    EXPECT(waitFor([&] {
               const auto rows = onScreen<HistoryTableViewCell>();
               // With one detection stored the list must hold exactly one row; with more, only the
               // newest must come first, with the scan's date.
               return !rows.isEmpty() && (stored > 1 || rows.size() == 1)
                      && rows.first()->dateLabel()->text() == m_detectionDate;
           }),
           QStringLiteral("the history does not list the detection of %1 first").arg(m_detectionDate));
    DO(tap(onScreen<HistoryTableViewCell>().first(), QStringLiteral("the history row")));
    DO(waitForScreen(QStringLiteral("检测详情")));
    detail = qobject_cast<ResultDetailsViewController *>(visibleScreen());
    EXPECT(detail && detail->resultInfo() && detail->resultInfo()->qrString == m_cardText,
           QStringLiteral("the history row opened another detection"));
    // Back from the detail, then from the history, to the personal centre.
    DO(tapBack());
    DO(tapBack());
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
    // The article counts as shown once the web view's text holds its title.
    EXPECT(waitFor([&] { return page->webView()->plainText().contains(title); }),
           QStringLiteral("the article page does not show \"%1\"").arg(title));

    DO(tap(page->navigationItem()->rightBarButtonItem(), QStringLiteral("the share button")));
    // Tapping the share button must bring up a sheet.
    EXPECT(waitFor([] { return ActionSheet::topSheet() != nullptr; }), QStringLiteral("the share sheet did not open"));
    ActionSheet *sheet = ActionSheet::topSheet();
    EXPECT(sheet->title() == QStringLiteral("分享到"),
           QStringLiteral("the share sheet is titled \"%1\"").arg(sheet->title()));
    // Besides cancel the sheet must offer at least one destination.
    EXPECT(sheet->numberOfButtons() > 1, QStringLiteral("the share sheet offers no destination"));
    DO(tapPopupButton(QStringLiteral("取消")));
    EXPECT(waitFor([] { return ActionSheet::topSheet() == nullptr; }), QStringLiteral("the share sheet stayed open"));
    EXPECT(AlertView::topAlert() == nullptr, QStringLiteral("cancelling the share sheet showed an alert"));

    DO(tapBack());
    // The information list is recognised by its class name.
    EXPECT(visibleScreen() && visibleScreen()->metaObject()->className() == QByteArray("InformationViewController"),
           QStringLiteral("going back did not return to the information tab"));
    return true;
}

bool Journey::secondPhone()
{
    beginStep(QStringLiteral("8. a second phone signs in"));
    // Quitting and launching on the second home is a fresh install: no database copy, and the
    // intro shows again.
    quit();
    DO(launch(m_secondHome.path()));
    DO(passIntro());
    EXPECT(waitFor([&] { return tabs() && tabs()->isOnScreen(); }), QStringLiteral("the tab bar did not come"));
    DO(tapTab(3));
    // The personal centre's sign-in button leads to the same sign-in screen.
    DO(tapButton(QStringLiteral("登录 / 注册")));
    DO(signInOnScreen());
    // The signed-in header's name label, on the personal centre.
    auto *name = visibleScreen()->findChild<QLabel *>(QStringLiteral("userNameLabel"));
    EXPECT(waitFor([&] { return reachable(name) && name->text() == m_person.name; }),
           QStringLiteral("the personal centre does not show \"%1\" after the sign-in").arg(m_person.name));

    // The history: the detection of the first phone, once.
    DO(tapRow(QStringLiteral("历史数据")));
    DO(waitForScreen(QStringLiteral("历史数据")));
    // Exactly one history row, with the first phone's detection date.
    EXPECT(waitFor([&] {
               const auto rows = onScreen<HistoryTableViewCell>();
               return rows.size() == 1 && rows.first()->dateLabel()->text() == m_detectionDate;
           }),
           QStringLiteral("the history does not list the detection of %1 once (%2 rows)")
               .arg(m_detectionDate)
               .arg(onScreen<HistoryTableViewCell>().size()));
    QTest::qWait(500); // both synchronisations (home page and history) have answered
    const QList<DetectResultModelPtr> stored =
        KXDBManager::getLatestDetectResults(100, UserInfoModel::sharedInstance()->ID);
    // The second phone must have stored exactly one detection for this user.
    EXPECT(stored.size() == 1, QStringLiteral("the second phone stored %1 detections, not 1").arg(stored.size()));
    EXPECT(stored.first()->qrString == m_cardText, QStringLiteral("the second phone stored another card"));
    QList<qint64> standards;
    for (const ResultValue &item : stored.first()->detailResults)
        standards << item.standard_id;
    // The synchronised items must be the scanned ones, in any order.
    EXPECT(sorted(standards) == sorted(m_detectionStandards),
           QStringLiteral("the synchronised detection holds the standards %1, not %2")
               .arg(idList(sorted(standards)), idList(sorted(m_detectionStandards))));
    // Checked again after the pause, so a late synchronisation that adds a row is caught.
    EXPECT(onScreen<HistoryTableViewCell>().size() == 1, QStringLiteral("the history lists the detection twice"));
    DO(tapBack());
    return true;
}
