// The tabs when the signed-in account changes, against the stand-in, as a user
// drives them: a sign-out leaves no screen of the departing user's results on any
// tab and the scan tab asks for a sign-in again; another account signing in finds
// every tab at its root; a field saved by the same user leaves the stacks as they
// are; a profile without a birthday ("age":"") meets the scan tab's profile alert.
#include "account/CommonSettingInputViewController.h"
#include "account/LoginViewController.h"
#include "app/AppDelegate.h"
#include "app/AppScenes.h"
#include "app/MainTabbarController.h"
#include "home/InformationDetailViewController.h"
#include "home/MainPageTableViewController.h"
#include "home/SummaryTableViewCell.h"
#include "model/KXSetUserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/AppEnvironment.h"
#include "platform/UserDefaults.h"
#include "platform/UIAnimations.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "results/PredictionTableViewCell.h"
#include "results/ResultDetailTableViewCell.h"
#include "results/ResultDetailsViewController.h"
#include "results/SingleIndexViewController.h"
#include "support/ProfileFixture.h"
#include "support/RequestsInFlight.h"
#include "support/ScriptedCamera.h"
#include "support/TestCardRenderer.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const QString kPassword = QStringLiteral("secret123");
const QString kIncompleteProfile = QStringLiteral("您当前的用户资料尚不完整，请补充后使用扫描功能");

// True when a user could tap the widget: shown and not covered.
bool reachable(QWidget *w)
{
    if (!w || !w->isVisible() || w->visibleRegion().isEmpty())
        return false;
    QWidget *top = w->window();
    QWidget *hit = top->childAt(w->mapTo(top, w->rect().center()));
    return hit && (hit == w || w->isAncestorOf(hit));
}

template<class T>
QList<T *> onScreen(QWidget *window)
{
    QList<T *> found;
    for (T *w : window->findChildren<T *>())
        if (reachable(w))
            found.append(w);
    return found;
}

void tap(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

QString alertMessage()
{
    AlertView *alert = AlertView::topAlert();
    return alert ? alert->message() : QString();
}

} // namespace

class TestAccountChange : public QObject
{
    Q_OBJECT

    std::unique_ptr<ProfileFixture> m_fixture;
    std::unique_ptr<ScriptedCamera> m_camera;
    std::unique_ptr<Window> m_window;
    QPointer<MainTabbarController> m_tabs;

    NavigationController *stack(int tab) const
    {
        return qobject_cast<NavigationController *>(m_tabs->viewControllers().at(tab));
    }
    // The screen the user looks at: the top of the presented stack or of the selected tab.
    ViewController *visibleScreen() const
    {
        if (auto *presented = qobject_cast<NavigationController *>(m_tabs->presentedViewController()))
            return presented->topViewController();
        return stack(m_tabs->selectedIndex())->topViewController();
    }
    template<class T>
    T *visible() const
    {
        return qobject_cast<T *>(visibleScreen());
    }
    bool still() const
    {
        for (NavigationController *nav : m_window->findChildren<NavigationController *>())
            if (nav->isTransitioning())
                return false;
        return true;
    }
    bool tapTab(int index)
    {
        tap(m_tabs->tabBar()->buttonAt(index));
        return TestWaits::waitFor([&] { return m_tabs->selectedIndex() == index; });
    }
    QAbstractButton *button(const QString &label) const
    {
        for (QAbstractButton *b : onScreen<QAbstractButton>(m_window.get()))
            if (b->text() == label || b->accessibleName() == label)
                return b;
        return nullptr;
    }
    TableViewCell *row(const QString &title) const
    {
        for (TableViewCell *cell : onScreen<TableViewCell>(m_window.get()))
            if (cell->textLabel() && cell->textLabel()->text() == title)
                return cell;
        return nullptr;
    }
    // The home page shows the newest detection that the history synchronisation brought.
    bool waitForTheNewestResult()
    {
        return TestWaits::waitFor(
            [this] {
                return !onScreen<PredictionTableViewCell>(m_window.get()).isEmpty()
                       && visible<MainPageTableViewController>() && visible<MainPageTableViewController>()->lastResult();
            },
            15000);
    }
    // Signs in on the sign-in screen on top; true once it closed.
    bool signInOnScreen(const QString &phone)
    {
        if (!TestWaits::waitFor([this] { return visible<LoginViewController>() && still(); }))
            return false;
        auto *login = visible<LoginViewController>();
        login->userNameTextField()->clear();
        QTest::keyClicks(login->userNameTextField(), phone);
        QTest::keyClicks(login->passwordTextField(), kPassword);
        QAbstractButton *signIn = button(QStringLiteral("登录"));
        if (!signIn)
            return false;
        tap(signIn);
        return TestWaits::waitFor([this] { return !m_tabs->presentedViewController() && still(); }, 15000);
    }
    // A new account on the stand-in, with a person record of that birthday text when
    // one is given.
    QString newAccount(std::optional<QString> birthday = std::nullopt)
    {
        const QString phone = m_fixture->server().freshPhone();
        const QString token = m_fixture->server().registerAccount(phone, kPassword);
        if (token.isEmpty() || !birthday)
            return token.isEmpty() ? QString() : phone;
        KXSetUserInfoModel person;
        person.token = token;
        person.name = QStringLiteral("周一");
        person.sex = 1;
        person.birthday = *birthday;
        bool saved = false;
        bool answered = false;
        KXNetworkManager::insertUserWithParam(
            person,
            [&] {
                saved = true;
                answered = true;
            },
            [&](const QString &) { answered = true; });
        TestWaits::waitFor([&] { return answered; }, 15000);
        return saved ? phone : QString();
    }

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }

    void init()
    {
        m_fixture = std::make_unique<ProfileFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->error()));
        QVERIFY(m_fixture->user()->hasGenderAndBirthday());
        m_camera = std::make_unique<ScriptedCamera>();
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        m_tabs = new MainTabbarController;
        m_window->setRootViewController(m_tabs);
        m_window->makeKeyAndVisible();
    }

    void cleanup()
    {
        RequestsInFlight::waitUntilAnswered();
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_camera.reset();
        m_fixture.reset();
    }

    void aSessionEndedElsewhereSignsOutAndOffersTheSignIn_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("the history") << QStringLiteral("history");
        QTest::newRow("a profile change") << QStringLiteral("profile");
    }
    // The account signs out on another computer; the next request of this one that
    // hears of it (the history's synchronisation, a name saved) signs the user out
    // here as well and offers the sign-in screen.
    void aSessionEndedElsewhereSignsOutAndOffersTheSignIn()
    {
        QFETCH(QString, road);
        // The application as it starts, on the home the fixture signed in.
        m_window.reset();
        UserDefaults::setValue(QStringLiteral("hideInforView"), QStringLiteral("YES"));
        AppDelegate app;
        app.didFinishLaunchingWithOptions();
        m_tabs = qobject_cast<MainTabbarController *>(app.window()->rootViewController());
        QVERIFY(m_tabs);
        QVERIFY(!m_fixture->user()->token.isEmpty());
        QVERIFY(RequestsInFlight::waitUntilAnswered());

        // The other computer signs out.
        bool loggedOut = false;
        KXNetworkManager::logoutWithToken(m_fixture->token(), [&] { loggedOut = true; }, {});
        QTRY_VERIFY(loggedOut);

        QVERIFY(tapTab(MainTabbarController::PersonalCentreTab));
        auto rowOnScreen = [&](const QString &title) {
            TableViewCell *found = nullptr;
            for (TableViewCell *cell : onScreen<TableViewCell>(app.window()))
                if (cell->textLabel() && cell->textLabel()->text() == title)
                    found = cell;
            return found;
        };
        QTRY_VERIFY(rowOnScreen(road == QLatin1String("history") ? QStringLiteral("历史数据")
                                                                  : QStringLiteral("用户详细信息")));
        if (road == QLatin1String("history")) {
            tap(rowOnScreen(QStringLiteral("历史数据")));
        } else {
            tap(rowOnScreen(QStringLiteral("用户详细信息")));
            QTRY_VERIFY(rowOnScreen(QStringLiteral("我的姓名")));
            tap(rowOnScreen(QStringLiteral("我的姓名")));
            CommonSettingInputViewController *form = nullptr;
            QTRY_VERIFY((form = visible<CommonSettingInputViewController>()));
            form->textField()->setText(QStringLiteral("王明"));
            tap(form->confirmButton());
        }
        // Signed out, with the sign-in screen in front.
        QTRY_VERIFY_WITH_TIMEOUT(visible<LoginViewController>(), 15000);
        QTRY_VERIFY(m_fixture->user()->token.isNull());
        QVERIFY(!ProfileFixture::storedUser());
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        m_tabs = nullptr;
    }

    // The demo user's results open on the home tab (detail, then an item's trend) and
    // on the scan tab (a card read); sign-out from the personal centre takes every tab
    // back to its root: nothing of the results shows, and the scan tab asks for a
    // sign-in. Then, signed out, an article is opened on the home tab; another account
    // signing in on the scan tab finds the home tab at its root again.
    void signOutAndAnotherSignInShowEveryRoot()
    {
        // Home tab: the newest detection, synchronised from the stand-in, its detail and trend.
        QVERIFY(waitForTheNewestResult());
        tap(onScreen<PredictionTableViewCell>(m_window.get()).first());
        QTRY_VERIFY(visible<ResultDetailsViewController>() && still());
        QTRY_VERIFY(!onScreen<ResultDetailTableViewCell>(m_window.get()).isEmpty());
        tap(onScreen<ResultDetailTableViewCell>(m_window.get()).first());
        QTRY_VERIFY(visible<SingleIndexViewController>() && still());

        // Scan tab: a card before the camera, its detail on top.
        QVERIFY(tapTab(MainTabbarController::ScanTab));
        QVERIFY(!AlertView::topAlert());
        TestCardOptions card;
        card.text = QStringLiteral("A2024121200000077");
        card.modulePixels = 11;
        const TestCardRender rendered = TestCardRenderer::render(card);
        QVERIFY2(rendered.ok, qPrintable(rendered.error));
        m_camera->push(TestCardRenderer::toSensorOrientation(rendered.frame));
        QTRY_VERIFY_WITH_TIMEOUT(visible<ResultDetailsViewController>() && still(), 15000);
        QVERIFY(stack(MainTabbarController::HomeTab)->viewControllers().size() == 3);

        // Personal centre: sign-out, and the sign-in screen it offers is declined.
        QVERIFY(tapTab(MainTabbarController::PersonalCentreTab));
        QTRY_VERIFY(row(QStringLiteral("退出登录")));
        tap(row(QStringLiteral("退出登录")));
        QTRY_VERIFY(visible<LoginViewController>() && still());
        QTRY_VERIFY(m_fixture->user()->token.isNull());
        QTRY_VERIFY(button(QStringLiteral("取消")));
        tap(button(QStringLiteral("取消")));
        QTRY_VERIFY(!m_tabs->presentedViewController() && still());

        for (int tab = 0; tab < 4; ++tab)
            QCOMPARE(stack(tab)->viewControllers().size(), 1);
        QVERIFY(tapTab(MainTabbarController::HomeTab));
        QVERIFY(visible<MainPageTableViewController>());
        QTRY_VERIFY(onScreen<PredictionTableViewCell>(m_window.get()).isEmpty());
        QVERIFY(tapTab(MainTabbarController::ScanTab));
        QTRY_VERIFY(visible<LoginViewController>() && still());

        // Signed out, an article on the home tab; then another account signs in.
        QTRY_VERIFY(button(QStringLiteral("取消")));
        tap(button(QStringLiteral("取消")));
        QTRY_COMPARE(m_tabs->selectedIndex(), int(MainTabbarController::HomeTab));
        QTRY_VERIFY(!m_tabs->presentedViewController() && still());
        QTRY_VERIFY_WITH_TIMEOUT(!onScreen<SummaryTableViewCell>(m_window.get()).isEmpty(), 15000);
        tap(onScreen<SummaryTableViewCell>(m_window.get()).first());
        QTRY_VERIFY(visible<InformationDetailViewController>() && still());
        const QString other = newAccount();
        QVERIFY(!other.isEmpty());
        QVERIFY(tapTab(MainTabbarController::ScanTab));
        QTRY_VERIFY(visible<LoginViewController>() && still());
        QVERIFY(signInOnScreen(other));
        QCOMPARE(stack(MainTabbarController::HomeTab)->viewControllers().size(), 1);
        QVERIFY(!m_fixture->user()->token.isNull());
    }

    // The user's own name saved on the profile list: the detail on the home tab and
    // the list on the personal centre stay where they are.
    void aFieldOfTheSameUserLeavesTheStacks()
    {
        QVERIFY(waitForTheNewestResult());
        tap(onScreen<PredictionTableViewCell>(m_window.get()).first());
        QTRY_VERIFY(visible<ResultDetailsViewController>() && still());

        QVERIFY(tapTab(MainTabbarController::PersonalCentreTab));
        QTRY_VERIFY(row(QStringLiteral("用户详细信息")));
        tap(row(QStringLiteral("用户详细信息")));
        QTRY_VERIFY(row(QStringLiteral("我的姓名")) && still());
        tap(row(QStringLiteral("我的姓名")));
        QTRY_VERIFY(still() && stack(MainTabbarController::PersonalCentreTab)->viewControllers().size() == 3);
        auto *field = onScreen<QLineEdit>(m_window.get()).value(0);
        QVERIFY(field);
        field->clear();
        QTest::keyClicks(field, QStringLiteral("Zhou"));
        QTRY_VERIFY(button(QStringLiteral("确定")));
        tap(button(QStringLiteral("确定")));
        QTRY_COMPARE_WITH_TIMEOUT(m_fixture->user()->realname, QStringLiteral("Zhou"), 15000);
        QTRY_VERIFY(still());
        QCOMPARE(stack(MainTabbarController::PersonalCentreTab)->viewControllers().size(), 2);
        QCOMPARE(stack(MainTabbarController::HomeTab)->viewControllers().size(), 2);
        QVERIFY(qobject_cast<ResultDetailsViewController *>(
            stack(MainTabbarController::HomeTab)->topViewController()));
    }

    // An account whose person record has no birthday: the server sends "age":"". After
    // its sign-in the scan tab shows the profile alert.
    void emptyBirthdayMeetsTheScanGate()
    {
        const QString phone = newAccount(QStringLiteral(""));
        QVERIFY(!phone.isEmpty());
        QVERIFY(tapTab(MainTabbarController::PersonalCentreTab));
        QTRY_VERIFY(row(QStringLiteral("退出登录")));
        tap(row(QStringLiteral("退出登录")));
        QTRY_VERIFY(visible<LoginViewController>() && still());
        QTRY_VERIFY(m_fixture->user()->token.isNull());
        QVERIFY(signInOnScreen(phone));
        QCOMPARE(m_fixture->user()->birthday, QStringLiteral(""));

        QVERIFY(tapTab(MainTabbarController::ScanTab));
        QTRY_COMPARE(alertMessage(), kIncompleteProfile);
    }

    // A birthday after today kept in the profile (from the server, or a clock that
    // went back) would give a negative age: it counts as none, and the scan tab asks
    // for the profile instead of reading a card.
    void birthdayAfterTodayMeetsTheScanGate()
    {
        UserInfoModel *user = m_fixture->user();
        user->birthday = AppEnvironment::now().addYears(4).toString(QStringLiteral("yyyy-MM-dd"));
        QVERIFY(user->saveOrUpdate());
        QVERIFY(!user->hasGenderAndBirthday());
        QVERIFY(tapTab(MainTabbarController::ScanTab));
        QTRY_COMPARE(alertMessage(), kIncompleteProfile);
    }
};

QTEST_MAIN(TestAccountChange)
#include "tst_accountchange.moc"
