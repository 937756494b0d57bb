// The personal centre against the stand-in: the header and rows signed out and
// signed in, what each row opens, the clear-cache sheet, sign-out (its order, its
// local result and a server that cannot be reached, which says nothing over the
// sign-in screen) and the avatar road.
#include "account/AvatarRoad.h"
#include "account/LoginViewController.h"
#include "account/PersonalSettingTableViewController.h"
#include "app/AppScenes.h"
#include "flows/SignOut.h"
#include "home/AboutViewController.h"
#include "home/PersonalCentreViewController.h"
#include "home/UserQRViewController.h"
#include "model/AppKeys.h"
#include "model/KXSetUserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "results/HistoryTableViewController.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/Popups.h"
#include "support/DetectionFixtures.h"
#include "support/NobodyListens.h"
#include "support/ProfileFixture.h"
#include "support/RequestsInFlight.h"
#include "support/ScriptedHttpPeer.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QStringList sheetButtons(ActionSheet *sheet)
{
    QStringList titles;
    for (int i = 0; i < sheet->numberOfButtons(); ++i)
        titles << sheet->buttonTitleAtIndex(i);
    return titles;
}

// The personal centre as the root of its tab in a key window.
struct Centre
{
    Window window;
    TabBarController *tabs = new TabBarController;
    PersonalCentreViewController *screen = nullptr;
    QObject observer;
    QList<QObject *> posts; // objects of "kUserInfoUpdateNotification"

    Centre()
    {
        screen = qobject_cast<PersonalCentreViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Main"), QStringLiteral("PersonalCentreViewController")));
        tabs->setViewControllers({new NavigationController(screen)});
        window.resize(375, 667);
        window.setRootViewController(tabs);
        window.makeKeyAndVisible();
        ScriptedHttpPeer::waitUntil([this] { return screen->isOnScreen(); });
        QCoreApplication::processEvents(); // children added while it loaded show from the event loop
        NotificationCenter::defaultCenter()->addObserver(&observer, AppKeys::kUserInfoUpdateNotification,
                                                         [this](const Notification &n) { posts << n.object.data(); });
    }
    NavigationController *nav() const { return screen->navigationController(); }
    TableView *table() const { return screen->tableView(); }
    TableViewCell *cell(int section, int row) const { return table()->cellForRowAtIndexPath(IndexPath(section, row)); }
    void tap(int section, int row)
    {
        TableViewCell *c = cell(section, row);
        QVERIFY(c);
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(60, c->height() / 2));
    }
    // The root of the sign-in stack presented over the tab bar, or null.
    LoginViewController *presentedLogin() const
    {
        auto *stack = qobject_cast<NavigationController *>(tabs->presentedViewController());
        return stack ? qobject_cast<LoginViewController *>(stack->rootViewController()) : nullptr;
    }
};
} // namespace

class TestPersonalCentre : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
        QImage face(300, 300, QImage::Format_RGB32);
        face.fill(QColor(30, 160, 60));
        QVERIFY(face.save(m_pictures.filePath("face.png")));
        qputenv("KELVURA_PICTURES", m_pictures.path().toLocal8Bit());
    }
    void cleanup()
    {
        closePopups();
        UIAnimations::setEnabled(false);
        ServerConfig::setAccountServer(QString());
        ServerConfig::setDetectServer(QString());
    }

    // Signed out: the logo and the login button; no "退出"; the account rows lead to
    // the sign-in screen, "关于" opens without it and "清理缓存" offers its sheet.
    void signedOutHeaderAndRows()
    {
        TestHome home;
        home.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        Centre c;
        QVERIFY(c.screen->loginButton()->isVisible());
        QVERIFY(!c.screen->userNameLabel()->isVisible());
        QVERIFY(!c.screen->levelLabel()->isVisible());
        QVERIFY(!c.screen->userIcoImageView()->image().isNull());
        QVERIFY(c.screen->userIcoImageView()->imageURL().isEmpty());

        TableView *table = c.table();
        QCOMPARE(table->numberOfSections(), 3);
        QCOMPARE(table->numberOfRowsInSection(0), 4);
        QCOMPARE(table->numberOfRowsInSection(1), 1);
        QCOMPARE(table->numberOfRowsInSection(2), 0);
        QCOMPARE(table->rectForRowAtIndexPath(IndexPath(0, 0)).height(), 44);
        QCOMPARE(table->separatorColor(), KXColorHelper::systemGrayWithTransparency());
        const QStringList titles = {"历史数据", "用户详细信息", "我的二维码", "关于"};
        for (int row = 0; row < titles.size(); ++row) {
            QCOMPARE(c.cell(0, row)->textLabel()->text(), titles.at(row));
            QVERIFY(!c.cell(0, row)->imageView()->pixmap().isNull());
        }
        QCOMPARE(c.cell(1, 0)->textLabel()->text(), QStringLiteral("清理缓存"));

        // The avatar of nobody does nothing.
        QTest::mouseClick(c.screen->userIcoImageView(), Qt::LeftButton);
        QVERIFY(ActionSheet::visibleSheets().isEmpty());

        for (int row = 0; row < 3; ++row) {
            c.tap(0, row);
            QVERIFY2(c.presentedLogin(), qPrintable(titles.at(row)));
            QCOMPARE(c.nav()->viewControllers().size(), 1);
            QVERIFY(!table->indexPathForSelectedRow().isValid());
            c.tabs->dismissViewController(false);
        }
        QTest::mouseClick(c.screen->loginButton(), Qt::LeftButton);
        QVERIFY(c.presentedLogin());
        c.tabs->dismissViewController(false);

        c.tap(0, 3);
        QVERIFY(qobject_cast<AboutViewController *>(c.nav()->topViewController()));
        c.nav()->popToRootViewController(false);

        c.tap(1, 0);
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("确认清理缓存？"));
        QCOMPARE(sheetButtons(sheet), QStringList({"确认", "点错了"}));
        QCOMPARE(sheet->destructiveButtonIndex(), 0);
        QCOMPARE(sheet->cancelButtonIndex(), -1);
        QCOMPARE(sheet->tag(), PersonalCentreViewController::kClearCacheSheetTag);
        QCOMPARE(sheet->parentWidget(), &c.window); // shown over the tab bar
    }

    void signedInHeader_data()
    {
        QTest::addColumn<QString>("realname");
        QTest::addColumn<QString>("shown");
        QTest::newRow("name") << "张三"
                              << "张三";
        QTest::newRow("empty name: the telephone") << ""
                                                   << "13800000000";
        QTest::newRow("no name: the telephone") << QString() << "13800000000";
    }

    // A sign-in announced while the screen is shown: the name rule, the avatar's
    // address, the level label and "退出" at once; the account rows open their screens.
    void signedInHeader()
    {
        QFETCH(QString, realname);
        QFETCH(QString, shown);
        TestHome home;
        home.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        Centre c;
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QStringLiteral("t");
        user->telephone = QStringLiteral("13800000000");
        user->realname = realname;
        user->avatar_url = QStringLiteral("http://127.0.0.1:1/p/FacePic/a.png");
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
        QCOMPARE(c.screen->userNameLabel()->text(), shown);
        QVERIFY(c.screen->userNameLabel()->isVisible());
        QVERIFY(c.screen->levelLabel()->isVisible());
        QVERIFY(!c.screen->loginButton()->isVisible());
        QCOMPARE(c.screen->userIcoImageView()->imageURL(), QUrl(user->avatar_url));
        QCOMPARE(c.table()->numberOfRowsInSection(2), 1);

        ProfileFixture::pointAtDeadServers();
        c.tap(0, 0);
        QVERIFY(qobject_cast<HistoryTableViewController *>(c.nav()->topViewController()));
        c.nav()->popToRootViewController(false);
        c.tap(0, 1);
        QVERIFY(qobject_cast<PersonalSettingTableViewController *>(c.nav()->topViewController()));
        c.nav()->popToRootViewController(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        c.tap(0, 2);
        QVERIFY(qobject_cast<UserQRViewController *>(c.nav()->topViewController()));
        // The pushed page gets an opaque bar; the centre's own bar is transparent again.
        QVERIFY(!c.nav()->navigationBar()->isTranslucent());
        c.nav()->popToRootViewController(false);
        QVERIFY(c.nav()->navigationBar()->isTranslucent());
        QVERIFY(c.nav()->navigationBar()->isTransparent());
    }

    // A name changed on another phone shows once the tab appears again; the avatar is
    // a Tab stop with its ring, and Space on it offers the avatar sheet.
    void profileAndAvatarWhenTheTabAppears()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Centre c;
        QCOMPARE(c.screen->userNameLabel()->text(), f.user()->realname);
        KXSetUserInfoModel other; // the other phone's edit, on the server only
        other.token = f.token();
        other.name = QStringLiteral("换了名字");
        other.sex = f.user()->gender;
        other.birthday = f.user()->birthday;
        bool answered = false;
        KXNetworkManager::setUserInfoWithParam(
            other, f.user()->memberID, [&] { answered = true; }, [&](const QString &) { answered = true; });
        QTRY_VERIFY(answered);
        QCOMPARE(f.personRecord()->name, QStringLiteral("换了名字"));
        c.nav()->pushViewController(new ViewController, false);
        c.nav()->popViewController(false);
        QTRY_COMPARE(c.screen->userNameLabel()->text(), QStringLiteral("换了名字"));

        QApplication::setActiveWindow(&c.window);
        QAbstractButton *avatar = c.screen->avatarButton();
        QVERIFY(avatar && avatar->isVisible());
        for (int i = 0; i < 12 && (i == 0 || QApplication::focusWidget() != avatar); ++i)
            QTest::keyClick(c.window.windowHandle(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), avatar);
        QVERIFY(FocusRing::isShownOn(avatar));
        QTest::keyClick(c.window.windowHandle(), Qt::Key_Space);
        QVERIFY(ActionSheet::topSheet());
        QCOMPARE(ActionSheet::topSheet()->buttonTitleAtIndex(1), QStringLiteral("从相册中选取"));
    }

    // Keyboard only: Tab reaches the rows with a visible ring; Down moves, Return
    // opens the row as a tap does; Escape comes back with the focus on the same row;
    // Space on "清理缓存" offers its sheet and Escape leaves it as "点错了" does.
    void keysReachEveryRow()
    {
        TestHome home;
        home.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        Centre c;
        c.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&c.window, TestWaits::kMinimumTryMs));
        const auto press = [&c](int key) { QTest::keyClick(c.window.windowHandle(), Qt::Key(key)); };
        TableView *table = c.table();
        for (int i = 0; i < 4 && QApplication::focusWidget() != table; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(table->focusedRow(), IndexPath(0, 0));
        QVERIFY(table->isFocusRingShown());
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Down);
        QCOMPARE(table->focusedRow(), IndexPath(0, 3));
        press(Qt::Key_Return);
        QVERIFY(qobject_cast<AboutViewController *>(c.nav()->topViewController()));
        press(Qt::Key_Escape);
        QCOMPARE(c.nav()->topViewController(), c.screen);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(table->focusedRow(), IndexPath(0, 3));
        QVERIFY(table->isFocusRingShown());

        press(Qt::Key_Down);
        QCOMPARE(table->focusedRow(), IndexPath(1, 0));
        press(Qt::Key_Space);
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("确认清理缓存？"));
        press(Qt::Key_Escape);
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(table->focusedRow(), IndexPath(1, 0));
    }

    // "点错了", Escape and a click beside the sheet change nothing; "确认" empties the stored detections and the news
    // cache, and the history list with them, except a result read here that the
    // server has not yet taken: that one exists nowhere else and stays listed.
    // A short notice says it was done; nothing is posted.
    void clearCacheSheet()
    {
        TestHome home;
        home.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        UserInfoModel::sharedInstance()->ID = 1;
        for (int i = 0; i < 3; ++i)
            QVERIFY(DetectionFixtures::store(DetectionFixtures::record(
                1, QStringLiteral("Q-CACHE-000000%1").arg(i), QStringLiteral("2026-05-0%1 08:00:00").arg(i + 1),
                DetectionFixtures::normalStandards())));
        const QString unsent = QStringLiteral("Q-CACHE-UNSENT01");
        QVERIFY(DetectionFixtures::storeScanned(DetectionFixtures::record(
                    1, unsent, QStringLiteral("2026-05-09 08:00:00"), DetectionFixtures::mixedStandards()))
                > 0);
        BriefInformationList news;
        BriefInformationModel article;
        article.ID = 9;
        article.title = QStringLiteral("缓存");
        news.newsList.append(article);
        KXDBManager::updateInformationListWithList(news, 0);
        DetectionHistory::sharedInstance()->restore();
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 4);
        const QByteArray unsentRows = DetectionFixtures::dumpDetection(unsent);

        Centre c;
        c.tap(1, 0);
        ActionSheet::topSheet()->clickButtonAtIndex(1); // "点错了"
        // Escape and a click on the dimmed area leave the sheet as "点错了" does.
        c.tap(1, 0);
        QTest::keyClick(ActionSheet::topSheet(), Qt::Key_Escape);
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        c.tap(1, 0);
        QTest::mouseClick(ActionSheet::topSheet(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
        QVERIFY(ActionSheet::visibleSheets().isEmpty());
        QCOMPARE(KXDBManager::getLatestDetectResults(10, 1).size(), 4);
        QCOMPARE(KXDBManager::getInformationListWithTypeID(0).size(), 1);
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 4);

        c.tap(1, 0);
        ActionSheet::topSheet()->clickButtonAtIndex(0); // "确认"
        QCOMPARE(DetectionFixtures::storedQRCodes(1), QStringList {unsent});
        QCOMPARE(DetectionFixtures::dumpDetection(unsent), unsentRows);
        QVERIFY(KXDBManager::getInformationListWithTypeID(0).isEmpty());
        QCOMPARE(DetectionHistory::sharedInstance()->items.size(), 1);
        QVERIFY(DetectionHistory::sharedInstance()->items.first()->uploadPending);
        // A short notice says it was done; nothing else shows and nothing is posted.
        ProgressHUD *notice = ProgressHUD::HUDForView(c.tabs);
        QVERIFY(notice);
        QCOMPARE(notice->labelText(), QStringLiteral("缓存已清理"));
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(c.posts.isEmpty());
    }

    // Sign-out: the sign-in screen shows the departing user's number, the user is
    // reset once it is on screen (every field, memberID too) and the stored user goes;
    // the server ends the session; "退出" is gone.
    void signOut()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        QVERIFY(f.user()->memberID != 0);
        Centre c;
        QCOMPARE(c.table()->numberOfRowsInSection(2), 1);
        QCOMPARE(c.cell(2, 0)->textLabel()->text(), QStringLiteral("退出登录"));

        UIAnimations::setEnabled(true);
        c.tap(2, 0);
        LoginViewController *login = c.presentedLogin();
        QVERIFY(login);
        QCOMPARE(login->userNameTextField()->text(), StandinServer::demoPhone());
        QVERIFY(!f.user()->token.isNull()); // not before the sign-in screen is shown
        QTRY_VERIFY(f.user()->token.isNull());
        UIAnimations::setEnabled(false);

        UserInfoModel *user = f.user();
        QCOMPARE(user->ID, 0);
        QCOMPARE(user->memberID, 0);
        QCOMPARE(user->gender, 0);
        QVERIFY(user->telephone.isNull() && user->realname.isNull() && user->birthday.isNull());
        QVERIFY(user->avatar_url.isNull() && user->registday.isNull() && user->email.isNull());
        QVERIFY(!ProfileFixture::storedUser());
        QCOMPARE(c.posts, QList<QObject *> {nullptr});
        QCOMPARE(c.table()->numberOfRowsInSection(2), 0);
        QVERIFY(c.screen->loginButton()->isVisibleTo(c.screen));

        // The session has ended on the server.
        bool refused = false, answered = false;
        KXNetworkManager::getUserInfoWithParam(
            f.token(), [&](const std::optional<KXGetUserInfoModel> &) { answered = true; },
            [&](const QString &) { refused = answered = true; });
        QTRY_VERIFY(answered);
        QVERIFY(refused);
        QTRY_VERIFY(AlertView::visibleAlerts().isEmpty());
    }

    // Without a server the sign-out still happens on the phone, and the sign-in screen
    // it leads to is not covered by the failed request's error.
    void signOutWithoutServer()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        ProfileFixture::pointAtDeadServers();
        Centre c;
        c.tap(2, 0);
        QVERIFY(c.presentedLogin());
        QVERIFY(f.user()->token.isNull());
        // The sign-out request has failed (its server refuses connections).
        QVERIFY(RequestsInFlight::waitUntilAnswered());
        QCoreApplication::processEvents();
        QVERIFY(AlertView::visibleAlerts().isEmpty());
        QVERIFY(c.presentedLogin()->isOnScreen());
        QVERIFY(f.user()->token.isNull());
        QVERIFY(!ProfileFixture::storedUser());
    }

    // Signed out while the server is down: the session stays alive there only until
    // the server answers again. The ended token is kept for that alone, also over a
    // restart; at the next launch (or the next answer of the server) the sign-out goes,
    // the stand-in refuses the token, and nothing is kept any more.
    void signOutWhileServerIsDownGoesWhenItAnswers()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        QString token = f.token();
        {
            NobodyListens down;
            ServerConfig::setAccountServer(down.baseUrl());
            ServerConfig::setDetectServer(down.baseUrl());
            Centre c;
            c.tap(2, 0);
            QVERIFY(c.presentedLogin());
            QVERIFY(f.user()->token.isNull());
            QVERIFY(RequestsInFlight::waitUntilAnswered());
            QCoreApplication::processEvents();
            QVERIFY(AlertView::visibleAlerts().isEmpty());
        }
        QCOMPARE(SignOut::endedSessionsToSend(), QStringList {token});
        // Still a session on the server.
        ServerConfig::setAccountServer(f.server().accountBase());
        ServerConfig::setDetectServer(f.server().detectBase());
        const auto refused = [&token] {
            std::optional<bool> result;
            KXNetworkManager::requestUserInfo(
                token, [&](const std::optional<KXGetUserInfoModel> &) { result = false; },
                [&](const KXNetworkManager::RequestFailure &failure) {
                    result = failure.kind == KXNetworkManager::RequestFailure::SessionEnded;
                });
            ScriptedHttpPeer::waitUntil([&] { return result.has_value(); }, 30000);
            return result;
        };
        QCOMPARE(refused(), std::optional<bool>(false));
        // The next launch sends it (the kept token read from the preferences).
        QCOMPARE(SignOut::endedSessionsToSend(), QStringList {token});
        SignOut::watchEndedSessions();
        QVERIFY(ScriptedHttpPeer::waitUntil([] { return SignOut::endedSessionsToSend().isEmpty(); }, 30000));
        QCOMPARE(refused(), std::optional<bool>(true));

        // From then on, any answer of the server sends one kept while it was down.
        QString failure;
        QVERIFY2(DetectionFixtures::signInDemo(&failure), qPrintable(failure));
        const QString second = f.user()->token;
        QVERIFY(!second.isEmpty() && second != token);
        {
            NobodyListens down;
            ServerConfig::setAccountServer(down.baseUrl());
            Centre c;
            c.tap(2, 0);
            QVERIFY(RequestsInFlight::waitUntilAnswered());
        }
        QCOMPARE(SignOut::endedSessionsToSend(), QStringList {second});
        ServerConfig::setAccountServer(f.server().accountBase());
        KXNetworkManager::getNewsForHomeSuccess({}, {}); // the home page's banners, say
        QVERIFY(ScriptedHttpPeer::waitUntil([] { return SignOut::endedSessionsToSend().isEmpty(); }, 30000));
        token = second;
        QCOMPARE(refused(), std::optional<bool>(true));
    }

    // The avatar of a signed-in user opens the avatar road; its success stores the new
    // address, announces it with the centre as the object, and the header loads it.
    void avatarChange()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        Centre c;
        const QString before = f.user()->avatar_url;
        QTest::mouseClick(c.screen->userIcoImageView(), Qt::LeftButton);
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->title().isEmpty());
        QCOMPARE(sheetButtons(sheet), QStringList({"拍照", "从相册中选取", "取消"}));

        // Cancel changes nothing.
        sheet->clickButtonAtIndex(AvatarRoad::kCancelIndex);
        QVERIFY(!c.screen->avatarRoad()->picker());

        QTest::mouseClick(c.screen->userIcoImageView(), Qt::LeftButton);
        ActionSheet::topSheet()->clickButtonAtIndex(AvatarRoad::kLibraryIndex);
        ImagePicker *picker = c.screen->avatarRoad()->picker();
        QVERIFY(picker);
        picker->pickFile(m_pictures.filePath("face.png"));
        auto *cropper = qobject_cast<ImageCropper *>(picker->topViewController());
        QVERIFY(cropper);
        QTest::mouseClick(cropper->chooseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.user()->avatar_url != before, 15000);
        QVERIFY(!f.user()->avatar_url.isEmpty());
        QVERIFY(c.posts.contains(c.screen));
        QCOMPARE(c.screen->userIcoImageView()->imageURL(), QUrl(f.user()->avatar_url));
        QTRY_VERIFY_WITH_TIMEOUT(!c.screen->userIcoImageView()->isShowingPlaceholder(), 15000);
        const QImage shown = c.screen->userIcoImageView()->image();
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(middle.green() > 120 && middle.red() < 90, qPrintable(middle.name()));
        QCOMPARE(ProfileFixture::storedUser()->avatar_url, f.user()->avatar_url);
    }
};

QTEST_MAIN(TestPersonalCentre)
#include "tst_personalcentre.moc"
