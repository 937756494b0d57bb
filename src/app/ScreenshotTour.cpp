#include "app/ScreenshotTour.h"

#include "account/AvatarRoad.h"
#include "account/CitySelectionTableViewController.h"
#include "account/CommonSettingInputViewController.h"
#include "account/GenderSelectViewController.h"
#include "account/LoginViewController.h"
#include "account/PersonalSettingTableViewController.h"
#include "account/ProvinceSelectionViewController.h"
#include "account/SingleSelectionPopupView.h"
#include "account/StatementViewController.h"
#include "app/ABCIntroView.h"
#include "app/AppDelegate.h"
#include "app/IntroViewController.h"
#include "app/TourStandin.h"
#include "detect/ui/ScanViewController.h"
#include "flows/AvatarUpload.h"
#include "flows/NewSignIn.h"
#include "flows/ProfileFetch.h"
#include "home/HomepageTableViewController.h"
#include "home/InformationDetailViewController.h"
#include "home/InformationViewController.h"
#include "home/MainPageTableViewController.h"
#include "home/MedicalKnowledgeTableViewController.h"
#include "home/PersonalCentreViewController.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/AppEnvironment.h"
#include "platform/NotificationCenter.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDevices.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "results/DetectInstructionViewController.h"
#include "results/DetectResultViewController.h"
#include "results/HistoryTableViewController.h"
#include "results/ResultDetailsViewController.h"
#include "results/SingleIndexViewController.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>
#include <optional>

namespace {
void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    } while (t.elapsed() < ms);
}

// Waits of waitFor() that ran out since the last picture.
int g_waitsInVain = 0;

bool shoot(Window *window, const QString &directory, const QString &name)
{
    settle();
    // The picture shows its screen as it stands; the tour says what it did not get.
    if (g_waitsInVain > 0) {
        qWarning().noquote() << "The tour gave up waiting for what" << name << "shows";
        g_waitsInVain = 0;
    }
    const QString path = QDir(directory).filePath(name + QStringLiteral(".png"));
    const bool ok = window && window->grab().save(path);
    qInfo().noquote() << (ok ? "wrote" : "could not write") << path;
    return ok;
}

// Keys as the user presses them, to the widget with the focus (the window when none
// has it), in the active window with nothing focused at first; then a picture. The focus is let go after
// it, so that no ring shows in the pictures that follow.
bool shootKeys(Window *window, const QString &directory, const QString &name, const QList<int> &keys)
{
    window->activateWindow();
    // The keys start from nothing focused, as in a window just come to the front.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    settle();
    for (int key : keys) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : window, &release);
    }
    const bool ok = shoot(window, directory, name);
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
    // Then the mouse again, as a user who reaches for it after the keys: the pictures
    // that follow show no focus ring.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(0, 0), window->mapToGlobal(QPointF(0, 0)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    }
    return ok;
}

// A press on the widget, moved left a few points at a time as a finger goes, then let go.
void dragLeftSlowly(QWidget *widget, const QPoint &from, int distance)
{
    const auto send = [widget](QEvent::Type type, const QPoint &at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int dx = 2; dx <= distance; dx += 2)
        send(QEvent::MouseMove, from - QPoint(dx, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from - QPoint(distance, 0), Qt::LeftButton, Qt::NoButton);
}

// Pushes a scene of "Others" on the navigation stack of a tab, shoots it and pops
// it again. Returns false when the scene or the picture could not be made.
bool shootPushed(Window *window, const QString &directory, TabBarController *tabs, int tab, const QString &scene,
                 const QString &name)
{
    tabs->setSelectedIndex(tab);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    ViewController *screen = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), scene);
    if (!nav || !screen) {
        qWarning().noquote() << "The tour cannot show" << scene;
        delete screen;
        return false;
    }
    nav->pushViewController(screen, false);
    const bool ok = shoot(window, directory, name);
    nav->popToRootViewController(false);
    return ok;
}

// Pushes screens built in code on the navigation stack of a tab, in order, shoots the
// last one (with whatever extra shows over it), runs then (further pictures of the same
// screens; false when one failed) and pops them again.
bool shootStack(Window *window, const QString &directory, TabBarController *tabs, int tab,
                const QList<ViewController *> &screens, const QString &name, const std::function<void()> &over = {},
                const std::function<bool()> &then = {})
{
    tabs->setSelectedIndex(tab);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    if (!nav) {
        qDeleteAll(screens);
        return false;
    }
    for (ViewController *screen : screens)
        nav->pushViewController(screen, false);
    if (over)
        over();
    bool ok = shoot(window, directory, name);
    if (then)
        ok &= then();
    for (ModalDialog *dialog : ModalDialog::visibleDialogs())
        dialog->close();
    nav->popToRootViewController(false);
    return ok;
}

// A picture drawn here: a pale face on blue, wider than high.
QImage tourLandscape()
{
    QImage picture(600, 450, QImage::Format_RGB32);
    picture.fill(QColor(0x76, 0xa9, 0xd1));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xfa, 0xdc, 0x9a));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(200, 90, 200, 240));
    painter.end();
    return picture;
}

// The tour user as drawn in a square of 240 x 240: hair, face and shoulders.
void drawTourPerson(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3b, 0x2f, 0x2a));
    painter.drawEllipse(QRectF(62, 34, 116, 110));
    painter.setBrush(QColor(0xf3, 0xd2, 0xb0));
    painter.drawEllipse(QRectF(72, 62, 96, 112));
    painter.drawEllipse(QRectF(40, 176, 160, 140));
}

// The tour user's avatar: a face drawn here, cut round as the avatar road's cropper does.
QImage tourAvatar()
{
    QImage picture(240, 240, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(0x76, 0xa9, 0xd1));
    QPainter painter(&picture);
    drawTourPerson(painter);
    painter.end();
    return picture;
}

// A photo of the same person, upright, as the phone's picture folder holds it.
QImage tourPortrait()
{
    QImage picture(600, 800, QImage::Format_RGB32);
    picture.fill(QColor(0x76, 0xa9, 0xd1));
    QPainter painter(&picture);
    painter.translate(0, 200);
    painter.scale(2.5, 2.5);
    drawTourPerson(painter);
    painter.end();
    return picture;
}

// The profile screens of the signed-in user.
bool shootProfile(Window *window, const QString &directory, TabBarController *tabs, int tab)
{
    const UserInfoModel *user = UserInfoModel::sharedInstance();
    bool ok = true;
    const auto others = [](const char *scene) {
        return QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QString::fromLatin1(scene));
    };
    ok &= shootStack(window, directory, tabs, tab, {others("PersonalSettingTableViewController")},
                     QStringLiteral("profile-settings"));
    const auto closeAlerts = [] {
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->clickButtonAtIndex(0);
        return true;
    };
    // Back from an editor: the birthday dialog confirmed (it opens at the user's
    // birthday, so nothing changes), after which the list reloads its rows.
    auto *edited = qobject_cast<PersonalSettingTableViewController *>(others("PersonalSettingTableViewController"));
    ok &= shootStack(window, directory, tabs, tab, {edited}, QStringLiteral("profile-after-edit"), [edited] {
        edited->selectRowWithTitle(QStringLiteral("出生日期"));
        if (ModalDialog *dialog = ModalDialog::topDialog())
            dialog->clickButtonAtIndex(1);
    });
    auto *settings = qobject_cast<PersonalSettingTableViewController *>(others("PersonalSettingTableViewController"));
    ok &= shootStack(window, directory, tabs, tab, {settings}, QStringLiteral("profile-birthday"),
                     [settings] { settings->selectRowWithTitle(QStringLiteral("出生日期")); });
    // From the keyboard: the day moved with the arrows shows the focus ring.
    auto *keyed = qobject_cast<PersonalSettingTableViewController *>(others("PersonalSettingTableViewController"));
    ok &= shootStack(window, directory, tabs, tab, {keyed}, QStringLiteral("profile-birthday-keyboard"), [keyed] {
        keyed->selectRowWithTitle(QStringLiteral("出生日期"));
        for (int key : {Qt::Key_Right, Qt::Key_Down}) {
            if (QWidget *focus = QApplication::focusWidget()) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(focus, &press);
            }
        }
    });
    // A birthday after today, refused.
    auto *future = qobject_cast<PersonalSettingTableViewController *>(others("PersonalSettingTableViewController"));
    ok &= shootStack(
        window, directory, tabs, tab, {future}, QStringLiteral("profile-birthday-future"),
        [future] {
            future->selectRowWithTitle(QStringLiteral("出生日期"));
            future->birthdayPicker()->setDate(AppEnvironment::now().addYears(1));
            if (ModalDialog *dialog = ModalDialog::topDialog())
                dialog->clickButtonAtIndex(1);
        },
        closeAlerts);
    auto *form = CommonSettingInputViewController::initWithTitle(QStringLiteral("我的姓名"));
    form->textField()->setText(user->realname);
    ok &= shootStack(window, directory, tabs, tab, {others("PersonalSettingTableViewController"), form},
                     QStringLiteral("profile-input-form"));
    // A name the server refuses: the form keeps it, under the server's reason.
    auto *refusing = qobject_cast<PersonalSettingTableViewController *>(others("PersonalSettingTableViewController"));
    ok &= shootStack(
        window, directory, tabs, tab, {refusing}, QStringLiteral("profile-name-refused"),
        [refusing] {
            refusing->selectRowWithTitle(QStringLiteral("我的姓名"));
            auto *refused = qobject_cast<CommonSettingInputViewController *>(refusing->navigationController()
                                                                                  ? refusing->navigationController()->topViewController()
                                                                                  : nullptr);
            if (!refused)
                return;
            refused->textField()->setText(QString(40, QChar(0x540D)));
            refused->confirmButtonTouched();
            QElapsedTimer waited;
            waited.start();
            while (!AlertView::topAlert() && waited.elapsed() < 20000)
                settle(50);
        },
        closeAlerts);
    auto *gender = qobject_cast<GenderSelectViewController *>(others("GenderSelectViewController"));
    if (gender)
        gender->setType(user->gender);
    ok &= shootStack(window, directory, tabs, tab, {others("PersonalSettingTableViewController"), gender},
                     QStringLiteral("profile-gender"));
    ok &= shootStack(window, directory, tabs, tab,
                     {others("PersonalSettingTableViewController"), new ProvinceSelectionViewController},
                     QStringLiteral("profile-province"));
    auto *cities = new CitySelectionTableViewController;
    cities->setCityArray(KXDBManager::getCityArrayWithProvinceID(44));
    ok &= shootStack(window, directory, tabs, tab,
                     {others("PersonalSettingTableViewController"), new ProvinceSelectionViewController, cities},
                     QStringLiteral("profile-city"));
    ok &= shootStack(window, directory, tabs, tab,
                     {others("PersonalSettingTableViewController"), others("MedicalRecordTableViewController")},
                     QStringLiteral("profile-medical-records"));
    ok &= shootStack(window, directory, tabs, tab,
                     {others("PersonalSettingTableViewController"), others("DiseaseRecordsTableViewController")},
                     QStringLiteral("profile-disease-records"));

    // The cropper of the avatar road, with a picture drawn here.
    ok &= shootStack(
        window, directory, tabs, tab,
        {others("PersonalSettingTableViewController"), new ImageCropper(tourLandscape(), ImageCropper::CropModeCircle)},
        QStringLiteral("profile-avatar-cropper"));

    // The single-choice popup, which no screen opens yet.
    auto *popup = new SingleSelectionPopupView(window->rect());
    popup->setItemNames({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("保密")});
    popup->show(window);
    ok &= shoot(window, directory, QStringLiteral("single-selection-popup"));
    popup->close();
    return ok;
}

// Runs the event loop until done() holds or the time passes (content from the servers).
// A wait that runs out is told with the next picture, which shows what there was.
bool waitFor(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    const bool held = done();
    if (!held)
        ++g_waitsInVain;
    return held;
}

// How long the tour waits for what this machine makes itself (a folder listed, a camera
// frame, a card read): it comes, however long a busy machine takes, and only a fault
// would make the tour wait so long.
constexpr int kLocalWaitMs = 30000;

// The home tab shows what the servers sent: banner pictures and hot news.
bool homeShowsContent(TabBarController *tabs)
{
    auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().value(0));
    auto *home = nav ? qobject_cast<MainPageTableViewController *>(nav->rootViewController()) : nullptr;
    return home && !home->newsDataArray().isEmpty() && !home->bannerImageArray().isEmpty();
}

// The information tab's first page lists articles.
bool informationShowsArticles(TabBarController *tabs)
{
    auto *nav = qobject_cast<NavigationController *>(tabs->viewControllers().value(1));
    auto *info = nav ? qobject_cast<InformationViewController *>(nav->rootViewController()) : nullptr;
    return info && !info->popularData().isEmpty();
}

// Closes the sheets on screen as "取消" (or the last button) would.
void closeSheets()
{
    for (ActionSheet *sheet : ActionSheet::visibleSheets()) {
        const int cancel = sheet->cancelButtonIndex();
        sheet->clickButtonAtIndex(cancel >= 0 ? cancel : sheet->numberOfButtons() - 1);
    }
    settle();
}

// Stored detections of the user on the phone for the result screens: nine cards, five
// days apart, the newest two days old, with degrees that change from card to card.
void storeTourDetections(qint64 userID)
{
    // Standards (item * 10 + k) of items 1 to 12: most normal, a few findings that
    // move between the cards.
    const QList<QList<qint64>> cards = {
        {11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111, 121}, {12, 21, 31, 42, 52, 61, 72, 81, 91, 102, 111, 121},
        {13, 21, 32, 43, 53, 62, 73, 81, 91, 103, 111, 122}, {12, 21, 31, 42, 52, 61, 72, 81, 91, 102, 111, 121},
        {14, 22, 33, 44, 54, 63, 74, 82, 92, 104, 112, 123}, {13, 21, 32, 43, 53, 62, 73, 81, 91, 103, 111, 122},
        {11, 21, 31, 41, 52, 61, 72, 81, 91, 101, 111, 121}, {13, 21, 33, 43, 53, 62, 73, 82, 91, 104, 111, 122},
        {14, 21, 34, 44, 54, 63, 74, 82, 91, 104, 112, 123},
    };
    const QList<qint64> scores = {96, 88, 74, 86, 52, 75, 94, 68, 58};
    const QDateTime newest = AppEnvironment::now().addDays(-2);
    for (int n = 0; n < cards.size(); ++n) {
        ScannedResult card;
        card.user_id = userID;
        card.home_id = 1;
        card.score = scores.at(n);
        card.product_id = 1;
        card.detect_age_month = 420;
        card.detect_date = QWUtils::convertDateToString(newest.addDays(-5 * (cards.size() - 1 - n)), 1);
        card.qrcode = QStringLiteral("A2026TOUR%1").arg(n, 8, 10, QLatin1Char('0'));
        for (qint64 standard : cards.at(n)) {
            DetailValue value;
            value.standard_id = standard;
            value.value_r = 180;
            value.value_g = 170;
            value.value_b = 120;
            card.detailValues << value;
        }
        KXDBManager::setScannedResultWithModel(card, nullptr);
    }
    DetectionHistory::sharedInstance()->restore();
}

// While it lives, the detection server is an address where nothing answers (nothing
// listens on port 9 of this machine); the configured one comes back when it goes.
class DetectServerDown
{
public:
    DetectServerDown()
        : m_configured(ServerConfig::detectServer())
    {
        ServerConfig::setDetectServer(QStringLiteral("http://127.0.0.1:9"));
    }
    ~DetectServerDown() { ServerConfig::setDetectServer(m_configured); }
    DetectServerDown(const DetectServerDown &) = delete;
    DetectServerDown &operator=(const DetectServerDown &) = delete;

private:
    const QString m_configured;
};

// A detection of the user read today on the phone whose upload the server has not yet
// acknowledged, stored as the scan stores one. Its id.
qint64 storeNotUploadedTourDetection(qint64 userID, const QString &qrcode, qint64 score)
{
    const QList<qint64> standards = {12, 21, 31, 42, 52, 61, 72, 81, 91, 102, 111, 121};
    QList<DetailValue> values;
    for (qint64 standard : standards) {
        DetailValue value;
        value.standard_id = standard;
        value.value_r = 180;
        value.value_g = 170;
        value.value_b = 120;
        values.append(value);
    }
    KXDetectTableModel row;
    row.user_id = userID;
    row.home_id = 1;
    row.detect_date = QWUtils::convertDateToString(AppEnvironment::now(), 1);
    row.detect_age_month = 420;
    row.qrcode = qrcode;
    row.product_id = 1;
    row.score = score;
    row.upload_flag = KXDBManager::kUploadPending;
    const qint64 ID = KXDBManager::addDetectionWithValues(row, values);
    DetectionHistory::sharedInstance()->restore();
    return ID;
}
} // namespace

int ScreenshotTour::run(const QString &directory)
{
    if (!QDir().mkpath(directory)) {
        qWarning().noquote() << "Cannot create the folder" << directory;
        return 1;
    }
    QTemporaryDir home;
    if (!home.isValid()) {
        qWarning("Cannot create a temporary application home");
        return 1;
    }
    AppEnvironment::setHomePath(home.path());
    // Content for the pictures: the stand-in servers when they are at hand.
    TourStandin servers;
    const bool animations = UIAnimations::enabled();
    UIAnimations::setEnabled(false);
    const int status = walk(directory, servers.isRunning());
    UIAnimations::setEnabled(animations);
    AppEnvironment::setHomePath(QString());
    return status;
}

int ScreenshotTour::walk(const QString &directory, bool servers)
{
    AppDelegate delegate;
    delegate.didFinishLaunchingWithOptions();
    Window *window = delegate.window();
    bool ok = true;

    // First launch: the intro's three pages.
    auto *intro = qobject_cast<IntroViewController *>(window->rootViewController());
    if (intro && intro->introView()) {
        ok &= shoot(window, directory, QStringLiteral("01-intro"));
        intro->introView()->scrollToPage(1, false);
        ok &= shoot(window, directory, QStringLiteral("01-intro-page2"));
        intro->introView()->scrollToPage(2, false);
        ok &= shoot(window, directory, QStringLiteral("02-intro-page3"));
        intro->introView()->doneButton()->click();
    }
    settle();

    // The tabs of a first start, nobody signed in: banners and news from the server.
    auto *tabs = qobject_cast<TabBarController *>(window->rootViewController());
    if (!tabs) {
        qWarning("The tab bar controller did not appear");
        return 1;
    }
    constexpr int kHomeTab = 0;
    constexpr int kInformationTab = 1;
    constexpr int kPersonalCentreTab = 3;
    tabs->setSelectedIndex(kHomeTab);
    if (servers)
        waitFor([tabs] { return homeShowsContent(tabs); });
    ok &= shoot(window, directory, QStringLiteral("03-tab-home"));
    tabs->setSelectedIndex(kInformationTab);
    if (servers)
        waitFor([tabs] { return informationShowsArticles(tabs); });
    ok &= shoot(window, directory, QStringLiteral("04-tab-information"));
    tabs->setSelectedIndex(kPersonalCentreTab);
    ok &= shoot(window, directory, QStringLiteral("06-tab-personal-centre"));

    // The account screens, before anyone signs in.
    tabs->setSelectedIndex(kHomeTab);
    ok &= accountScreens(tabs, window, directory);

    // From here on a signed-in user with a full profile, an avatar and detections.
    ok &= signIn(tabs, servers);

    // The personal centre of that user, its sheets and small screens, and the scenes
    // that no screen opens.
    ok &= personalCentre(tabs, window, directory);
    ok &= shootProfile(window, directory, tabs, kPersonalCentreTab);
    ok &= secondHomePage(tabs, window, directory);

    // The information pages, a knowledge list, an article and the signed-in home page.
    ok &= contentScreens(tabs, window, directory);
    // The result screens.
    ok &= resultScreens(tabs, window, directory);
    // The scan tab last: a card before the camera, read and stored.
    ok &= scanScreen(tabs, window, directory);
    return ok ? 0 : 1;
}

bool ScreenshotTour::signIn(TabBarController *tabs, bool servers)
{
    UserInfoModel *user = UserInfoModel::sharedInstance();
    bool signedIn = false;
    if (servers) {
        // The demo account, signed in as the sign-in screen does it: its profile and,
        // through the home page, its detections come from the server.
        // Each answer is waited for a bounded time; one that comes later finds its
        // flags still there (shared with the callback, not on this stack) and, the
        // tour having gone on without it, changes nothing.
        struct Answer
        {
            bool answered = false;
            bool signedIn = false;
            bool given = false; // the tour stopped waiting
        };
        auto login = std::make_shared<Answer>();
        KXUserLoginParam param;
        param.phone = TourStandin::demoPhone();
        param.password = TourStandin::demoPassword();
        KXNetworkManager::loginWithParam(
            param,
            [login](const QString &token, const QString &avatar, qint64 ID) {
                if (login->given)
                    return;
                NewSignIn::store(TourStandin::demoPhone(), token, avatar, ID);
                login->signedIn = login->answered = true;
            },
            [login](const QString &) { login->answered = true; });
        waitFor([login] { return login->answered; });
        login->given = true;
        signedIn = login->signedIn;
        if (signedIn) {
            auto fetched = std::make_shared<bool>(false);
            ProfileFetch::run(ProfileFetch::AbsentValues::Keep,
                              [fetched](const ProfileFetch::Result &) { *fetched = true; });
            waitFor([fetched] { return *fetched; });
            // An avatar of its own.
            auto uploaded = std::make_shared<bool>(false);
            AvatarUpload::run(tourAvatar(), [uploaded](const AvatarUpload::Result &) { *uploaded = true; });
            waitFor([uploaded] { return *uploaded; });
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserLoginNotification);
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
            waitFor([] { return !DetectionHistory::sharedInstance()->items.isEmpty(); });
        } else {
            qWarning("The tour could not sign the demo account in; it shows a user of this phone only");
        }
    }
    if (!signedIn) {
        // Without servers: the same person, known to this phone only.
        user->token = QStringLiteral("screenshot-tour");
        user->telephone = TourStandin::demoPhone();
        user->ID = 1;
        user->memberID = 1;
        user->realname = QStringLiteral("李明");
        user->gender = 1;
        user->birthday = QStringLiteral("1988-05-12");
        user->saveOrUpdate();
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
    }
    // Detections of this phone beside those of the server, of changing degrees.
    storeTourDetections(user->ID);
    settle();
    // The home page's reminders stay out of the pictures.
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->clickButtonAtIndex(alert->cancelButtonIndex());
    tabs->setSelectedIndex(0);
    return true;
}

bool ScreenshotTour::personalCentre(TabBarController *tabs, Window *window, const QString &directory)
{
    constexpr int kPersonalCentreTab = 3;
    tabs->setSelectedIndex(kPersonalCentreTab);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *centre = nav ? qobject_cast<PersonalCentreViewController *>(nav->rootViewController()) : nullptr;
    if (!centre) {
        qWarning("The personal centre is missing");
        return false;
    }
    waitFor([centre] { return centre->userIcoImageView() && !centre->userIcoImageView()->isShowingPlaceholder(); },
            3000);
    bool ok = shoot(window, directory, QStringLiteral("06-tab-personal-centre-signed-in"));
    // Its two sheets: the avatar road and the cache clearing (answered "点错了").
    centre->changeUserIco();
    ok &= shoot(window, directory, QStringLiteral("personal-centre-avatar-sheet"));
    closeSheets();
    ok &= avatarPicker(centre, window, directory);
    for (int section = 0; section < centre->tableView()->numberOfSections(); ++section) {
        for (int row = 0; row < centre->tableView()->numberOfRowsInSection(section); ++row) {
            TableViewCell *cell = centre->tableView()->cellForRowAtIndexPath(IndexPath {section, row});
            if (cell && cell->textLabel() && cell->textLabel()->text() == QStringLiteral("清理缓存"))
                centre->didSelectRowAtIndexPath(centre->tableView(), IndexPath {section, row});
        }
    }
    ok &= shoot(window, directory, QStringLiteral("personal-centre-clear-cache"));
    closeSheets();

    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("UserQRViewController"),
                      QStringLiteral("user-qr-code"));
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("AboutViewController"),
                      QStringLiteral("about"));
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("HelpTableViewController"),
                      QStringLiteral("help"));
    ok &= shootPushed(window, directory, tabs, kPersonalCentreTab, QStringLiteral("FeedbackViewController"),
                      QStringLiteral("feedback"));
    // From the keyboard: Down brings the focus to the first row, the next Down to the
    // second, with its ring.
    ok &= shootKeys(window, directory, QStringLiteral("tab-personal-centre-keyboard"), {Qt::Key_Down, Qt::Key_Down});
    return ok;
}

bool ScreenshotTour::avatarPicker(PersonalCentreViewController *centre, Window *window, const QString &directory)
{
    // The phone's picture folder: a folder of the application home with two pictures.
    const QDir pictures(QDir(AppEnvironment::homePath()).filePath(QStringLiteral("Pictures")));
    const QString portrait = pictures.filePath(QStringLiteral("portrait.png"));
    if (!pictures.mkpath(QStringLiteral(".")) || !tourPortrait().save(portrait)
        || !tourLandscape().save(pictures.filePath(QStringLiteral("landscape.png")))) {
        qWarning("The tour cannot write its pictures");
        return false;
    }
    // A button of the avatar sheet pressed; the picker it opens, if any.
    const auto pressSheetButton = [centre](int index) -> ImagePicker * {
        centre->changeUserIco();
        ActionSheet *sheet = ActionSheet::topSheet();
        QAbstractButton *button = sheet ? sheet->buttonAtIndex(index) : nullptr;
        if (button)
            button->click();
        if (!button || !centre->avatarRoad()->picker()) {
            qWarning("The avatar sheet opened no picker");
            closeSheets();
            return nullptr;
        }
        return centre->avatarRoad()->picker();
    };
    // A picker closes as a whole; the road opens the next one only once it is gone,
    // and no event loop runs here to delete it later.
    const auto closePicker = [](ImagePicker *picker, QAbstractButton *cancel) {
        const QPointer<ImagePicker> guard(picker);
        if (cancel)
            cancel->click();
        if (guard && guard->isVisible())
            guard->dismissViewController(false);
        if (guard)
            QCoreApplication::sendPostedEvents(guard, QEvent::DeferredDelete);
    };

    // "从相册中选取": the photo library on that folder, then the cropper of a picture
    // picked in it; "取消" there closes both.
    bool ok = false;
    if (ImagePicker *library = pressSheetButton(AvatarRoad::kLibraryIndex)) {
        library->setLibraryDirectory(pictures.path());
        QFileDialog *chooser = library->fileChooser();
        auto *list = chooser ? chooser->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
        ok = list && waitFor([list] { return list->model()->rowCount(list->rootIndex()) >= 2; }, kLocalWaitMs);
        if (!ok)
            qWarning("The photo library shows no pictures");
        // The portrait tapped, about to be picked.
        if (chooser)
            chooser->selectFile(portrait);
        ok &= shoot(window, directory, QStringLiteral("image-picker-library"));
        library->pickFile(portrait);
        auto *cropper = qobject_cast<ImageCropper *>(library->topViewController());
        ok &= cropper && shoot(window, directory, QStringLiteral("image-cropper"));
        closePicker(library, cropper ? cropper->cancelButton() : nullptr);
    }

    // "拍照": the camera with the same photo held before it, then "取消".
    const QString picturesBefore = VideoDevices::picturesPath();
    VideoDevices::setPicturesPath(portrait);
    if (ImagePicker *picker = pressSheetButton(AvatarRoad::kCameraIndex)) {
        CameraCaptureViewController *camera = picker->cameraViewController();
        const bool shows = camera && waitFor([camera] { return !camera->lastPicture().isNull(); }, kLocalWaitMs);
        if (!shows)
            qWarning("The camera of the image picker shows no picture");
        ok &= shows && shoot(window, directory, QStringLiteral("image-picker-camera"));
        closePicker(picker,
                    camera ? camera->findChild<QAbstractButton *>(QStringLiteral("cameraCancelButton")) : nullptr);
    } else {
        ok = false;
    }
    VideoDevices::setPicturesPath(picturesBefore);
    return ok;
}

// The second home page layout, which no screen opens, on the home tab's stack, and
// its call-us overlay.
bool ScreenshotTour::secondHomePage(TabBarController *tabs, Window *window, const QString &directory)
{
    tabs->setSelectedIndex(0);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *page = qobject_cast<HomepageTableViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Main"), QStringLiteral("HomepageTableViewController")));
    if (!nav || !page) {
        qWarning("The second home page is missing");
        delete page;
        return false;
    }
    nav->pushViewController(page, false);
    settle(300);
    // Without servers the page reports its failed requests; the pictures show the page.
    for (AlertView *alert : AlertView::visibleAlerts())
        alert->clickButtonAtIndex(alert->cancelButtonIndex());
    bool ok = shoot(window, directory, QStringLiteral("second-home-page"));
    page->leftBarButtonItemClicked();
    ok &= shoot(window, directory, QStringLiteral("second-home-page-call-us"));
    if (page->bottomView())
        page->bottomView()->cancelButtonTouched();
    nav->popToRootViewController(false);
    settle();
    return ok;
}

bool ScreenshotTour::contentScreens(TabBarController *tabs, Window *window, const QString &directory)
{
    constexpr int kHomeTab = 0;
    constexpr int kInformationTab = 1;
    tabs->setSelectedIndex(kInformationTab);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *info = nav ? qobject_cast<InformationViewController *>(nav->viewControllers().value(0)) : nullptr;
    if (!info) {
        qWarning("The information screen is missing");
        return false;
    }
    // The hot news at their end: the list goes to its last row, loads the older
    // articles the server has, until a load brings none, and rests there.
    TableView *news = info->popularNewsTableView();
    waitFor([info] { return !info->popularData().isEmpty(); });
    for (qsizetype before = -1; before != info->popularData().size();) {
        before = info->popularData().size();
        news->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        settle(50);
        waitFor([news] { return !news->loadMoreFooter() || !news->loadMoreFooter()->isRefreshing(); });
    }
    news->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    waitFor([news] { return !news->loadMoreFooter() || !news->loadMoreFooter()->isRefreshing(); });
    bool ok = shoot(window, directory, QStringLiteral("news-list-end"));
    news->verticalScrollBar()->setValue(0);
    info->moveToPage(1, false);
    ok &= shoot(window, directory, QStringLiteral("information-medical"));
    info->moveToPage(2, false);
    waitFor([info] { return !info->healthKnowledgeData().isEmpty(); });
    ok &= shoot(window, directory, QStringLiteral("information-health"));

    // The category "疾病" opens its list, and its first article.
    info->moveToPage(1, false);
    info->didSelectRowAtIndexPath(info->medicalKnowledgeTableView(), IndexPath {0, 0});
    auto *list = qobject_cast<MedicalKnowledgeTableViewController *>(nav->topViewController());
    if (!list)
        return false;
    waitFor([list] { return !list->medicalKnowledgeData().isEmpty(); });
    ok &= shoot(window, directory, QStringLiteral("knowledge-list"));
    const qint64 articleID = list->medicalKnowledgeData().isEmpty() ? 1 : list->medicalKnowledgeData().first().ID;
    InformationDetailViewController::pushArticle(list, articleID);
    auto *article = qobject_cast<InformationDetailViewController *>(nav->topViewController());
    if (!article)
        return false;
    // The page, then its pictures; a page that did not come has no pictures to wait for.
    if (waitFor([article] { return article->webView() && !article->webView()->plainText().trimmed().isEmpty(); }))
        waitFor([article] { return article->webView() && article->webView()->pendingImageCount() == 0; }, 2000);
    ok &= shoot(window, directory, QStringLiteral("article"));
    article->shareArticle();
    ok &= shoot(window, directory, QStringLiteral("article-share-sheet"));
    closeSheets();
    nav->popViewController(false);
    // The same article while its server does not answer: the failure's text stays in
    // place of the page, with the button that loads it again.
    {
        const DetectServerDown down;
        InformationDetailViewController::pushArticle(list, articleID);
        auto *failed = qobject_cast<InformationDetailViewController *>(nav->topViewController());
        if (failed) {
            waitFor([failed] {
                for (const QPushButton *button : failed->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("重新加载") && button->isVisible())
                        return true;
                return false;
            });
            ok &= shoot(window, directory, QStringLiteral("article-failed"));
        }
        // A category never loaded before ("系统"), opened while the server does not
        // answer: its failure's text in place of the rows, with 重新加载.
        nav->popToRootViewController(false);
        info->didSelectRowAtIndexPath(info->medicalKnowledgeTableView(), IndexPath {0, 1});
        auto *failedList = qobject_cast<MedicalKnowledgeTableViewController *>(nav->topViewController());
        if (failedList) {
            waitFor([failedList] {
                for (const QPushButton *button : failedList->findChildren<QPushButton *>())
                    if (button->text() == QStringLiteral("重新加载") && button->isVisible())
                        return true;
                return false;
            });
            ok &= shoot(window, directory, QStringLiteral("knowledge-list-failed"));
        }
    }
    nav->popToRootViewController(false);
    info->moveToPage(0, false);
    // From the keyboard: past the three page titles, Tab reaches the articles of the
    // page shown (not those of the pages beside it); Down goes to the second.
    ok &= shootKeys(window, directory, QStringLiteral("tab-information-keyboard"),
                    {Qt::Key_Down, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Down});

    // The home page of the signed-in user: the newest of its detections fills the
    // result rows.
    tabs->setSelectedIndex(kHomeTab);
    auto *homeNav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *home = homeNav ? qobject_cast<MainPageTableViewController *>(homeNav->viewControllers().value(0)) : nullptr;
    if (!home)
        return false;
    waitFor([home] { return home->lastResult() != nullptr; });
    ok &= shoot(window, directory, QStringLiteral("home-signed-in"));
    // The same page in a wide window: the banner picture whole, at the size of the
    // phone's row, over a soft copy of itself.
    const QSize size = window->size();
    window->resize(1000, size.height());
    ok &= shoot(window, directory, QStringLiteral("home-wide-window"));
    window->resize(size);
    return ok;
}

bool ScreenshotTour::accountScreens(TabBarController *tabs, Window *window, const QString &directory)
{
    // The sign-in stack as every caller presents it, with the screens pushed from it.
    auto *login = qobject_cast<LoginViewController *>(
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("LoginViewController")));
    if (!login) {
        qWarning("The sign-in screen is missing");
        return false;
    }
    auto *stack = new NavigationController(login);
    tabs->presentViewController(stack, false);
    bool ok = shoot(window, directory, QStringLiteral("sign-in"));
    const auto push = [stack](const QString &button) {
        if (auto *b = stack->topViewController()->findChild<QAbstractButton *>(button))
            b->click();
    };
    push(QStringLiteral("registerButton"));
    ok &= shoot(window, directory, QStringLiteral("registration"));
    // From the keyboard: past the back arrow, the number and the code, Tab is on 获取验证码.
    ok &= shootKeys(window, directory, QStringLiteral("registration-keyboard"),
                    {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab});
    push(QStringLiteral("userAgreementButton"));
    ok &= shoot(window, directory, QStringLiteral("user-agreement"));
    stack->popToRootViewController(false);
    push(QStringLiteral("resetButton"));
    ok &= shoot(window, directory, QStringLiteral("password-reset"));
    stack->dismissViewController(false);
    settle();

    // The disclaimer as the about screen pushes it, on a tab's ordinary bar.
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *disclaimer = qobject_cast<StatementViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), QStringLiteral("StatementViewController")));
    if (!nav || !disclaimer)
        return false;
    disclaimer->setType(1);
    nav->pushViewController(disclaimer, false);
    ok &= shoot(window, directory, QStringLiteral("disclaimer"));
    nav->popToRootViewController(false);
    return ok;
}

namespace {

// A test card as a phone held upright sees it: the card's QR code with its twelve
// patches printed in the seed standards of product "A" (a mix of normal and abnormal
// colours), flat on a table, in a 1080 x 1920 frame at 11 pixels per module.
const QString kTourCardText = QStringLiteral("A20261215TOURCARD000001");

QImage tourCardFrame()
{
    constexpr double kModule = 11.0;
    constexpr double kGrid[4] = {4.6875, 20.3125, 35.9375, 51.5625};
    const int steps[12] = {1, 0, 2, 0, 3, 0, 0, 1, 0, 2, 4, 0};
    QImage frame(1080, 1920, QImage::Format_RGB32);
    frame.fill(QColor(70, 62, 55));
    QPainter p(&frame);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(540 - 28.125 * kModule, 960 - 28.125 * kModule);
    p.scale(kModule, kModule);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-3, -3, 62.25, 62.25), 1.5, 1.5);
    const qint64 product = KXDBManager::getProductIDWithType(QStringLiteral("A"));
    int patch = 0;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            if ((row == 1 || row == 2) && (col == 1 || col == 2))
                continue; // the code's place
            const QList<KXDetectItemStandardModel> standards =
                KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(product, patch));
            QColor color(200, 200, 200);
            if (!standards.isEmpty()) {
                const KXDetectItemStandardModel &s = standards.at(qMin<qsizetype>(steps[patch], standards.size() - 1));
                color = QColor(int(s.standardR), int(s.standardG), int(s.standardB));
            }
            p.setBrush(color);
            p.drawRect(QRectF(kGrid[col] - 4, kGrid[row] - 4, 8, 8));
            ++patch;
        }
    p.resetTransform();
    // The card's code is a version-2 code (25 modules, here with a quiet module on each
    // side), its centre on the card's: a text of 21 to 38 capitals and digits gives that
    // version, so that the analysis finds the patches where the card has them.
    constexpr int kQuietModules = 1;
    const int side = int((25 + 2 * kQuietModules) * kModule);
    const QImage code = QWUtils::createQRImageWithContent(kTourCardText, side);
    p.drawImage(QPointF(540 - side / 2.0, 960 - side / 2.0), code);
    return frame;
}

} // namespace

bool ScreenshotTour::scanScreen(TabBarController *tabs, Window *window, const QString &directory)
{
    const QString picture = QDir(AppEnvironment::homePath()).filePath(QStringLiteral("tour-card.png"));
    if (!tourCardFrame().save(picture)) {
        qWarning("The tour cannot write its card");
        return false;
    }
    const QString picturesBefore = VideoDevices::picturesPath();
    VideoDevices::setPicturesPath(picture);

    tabs->setSelectedIndex(2);
    auto *nav = qobject_cast<NavigationController *>(tabs->selectedViewController());
    auto *scan = nav ? qobject_cast<ScanViewController *>(nav->rootViewController()) : nullptr;
    bool ok = scan != nullptr;
    if (scan) {
        // Shot as soon as the card shows, before it is read.
        if (!waitFor([scan] { return !scan->capture()->layer()->currentFrame().isNull(); }, kLocalWaitMs)) {
            qWarning("The tour gave up waiting for what 05-tab-scan shows");
            g_waitsInVain = 0;
        }
        const QString path = QDir(directory).filePath(QStringLiteral("05-tab-scan.png"));
        ok = window->grab().save(path);
        qInfo().noquote() << (ok ? "wrote" : "could not write") << path;
        // Half a second later the card is read and stored: its details, with "确定".
        waitFor([nav] { return qobject_cast<ResultDetailsViewController *>(nav->topViewController()); }, kLocalWaitMs);
        ok &= shoot(window, directory, QStringLiteral("result-detail-scanned"));
        // "确定", and the card is still before the camera: read before, says the notice.
        nav->popToRootViewController(false);
        // Shot as soon as it shows (it is short while the tour runs without animations).
        if (!waitFor([scan] { return ProgressHUD::HUDForView(scan) != nullptr; }, kLocalWaitMs)) {
            qWarning("The tour gave up waiting for what scan-card-read-before shows");
            g_waitsInVain = 0;
        }
        const QString notice = QDir(directory).filePath(QStringLiteral("scan-card-read-before.png"));
        const bool noticeShot = window->grab().save(notice);
        qInfo().noquote() << (noticeShot ? "wrote" : "could not write") << notice;
        ok &= noticeShot;
        scan->capture()->stop();
    } else {
        qWarning("The scan screen is missing");
    }
    VideoDevices::setPicturesPath(picturesBefore);
    return ok;
}

bool ScreenshotTour::resultScreens(TabBarController *tabs, Window *window, const QString &directory)
{
    // With the stored detections of the signed-in user.
    constexpr int kHomeTab = 0;
    constexpr int kPersonalCentreTab = 3;
    const qint64 userID = UserInfoModel::sharedInstance()->ID;
    const auto scene = [](const QString &storyboard, const QString &identifier) {
        return QWUtils::getControllerInstanceInStoryboard(storyboard, identifier);
    };
    // Alerts of the screens shot before (the home page's profile reminder) stay out of
    // these pictures.
    const auto noAlerts = [] {
        settle();
        for (AlertView *alert : AlertView::visibleAlerts())
            alert->clickButtonAtIndex(alert->cancelButtonIndex());
    };
    bool ok = shootStack(window, directory, tabs, kHomeTab,
                         {scene(QStringLiteral("Main"), DetectResultViewController::storyboardID())},
                         QStringLiteral("result-summary"), noAlerts);
    auto *detail = qobject_cast<ResultDetailsViewController *>(
        scene(QStringLiteral("Others"), ResultDetailsViewController::storyboardID()));
    if (detail)
        detail->setResultInfo(KXDBManager::getLatestDetectResultForUser(userID));
    ok &= shootStack(window, directory, tabs, kHomeTab, {detail}, QStringLiteral("result-detail"), noAlerts,
                     [window, directory] {
                         // The same table in the smallest window the application allows,
                         // and in a wide one: the titles over their columns either way.
                         const QSize size = window->size();
                         window->resize(320, 480);
                         bool shot = shoot(window, directory, QStringLiteral("result-detail-smallest-window"));
                         window->resize(700, size.height());
                         shot &= shoot(window, directory, QStringLiteral("result-detail-wide-window"));
                         window->resize(size);
                         return shot;
                     });
    auto *trend = qobject_cast<SingleIndexViewController *>(
        scene(QStringLiteral("Others"), SingleIndexViewController::storyboardID()));
    if (trend)
        trend->setDetectItemID(10); // 葡萄糖
    ok &= shootStack(window, directory, tabs, kHomeTab, {trend}, QStringLiteral("result-trend"), noAlerts);
    // The explanation page comes from the account/content server (the stand-in when it
    // is at hand; otherwise the page stays empty).
    auto *instruction = new DetectInstructionViewController;
    instruction->setItemType(9);
    instruction->setItemState(3);
    instruction->setTitle(QStringLiteral("葡萄糖(重症)"));
    QPointer<DetectInstructionViewController> shown(instruction);
    ok &= shootStack(window, directory, tabs, kHomeTab, {instruction}, QStringLiteral("result-explanation"),
                     [shown, noAlerts] {
                         waitFor([shown] { return !shown || !ProgressHUD::HUDForView(shown); }, 3000);
                         noAlerts();
                     });
    // The history synchronises with the server when it opens.
    auto *history = qobject_cast<HistoryTableViewController *>(
        scene(QStringLiteral("Others"), HistoryTableViewController::storyboardID()));
    auto synchronised = std::make_shared<bool>(false);
    if (history)
        QObject::connect(history, &HistoryTableViewController::synchronised, [synchronised] { *synchronised = true; });
    // Then the newest row's delete button, as a swipe to the left shows it; nothing is
    // deleted, the button goes again.
    QPointer<HistoryTableViewController> shownHistory(history);
    ok &= shootStack(
        window, directory, tabs, kPersonalCentreTab, {history}, QStringLiteral("history"),
        [synchronised, noAlerts] {
            waitFor([synchronised] { return *synchronised; }, 3000);
            noAlerts();
        },
        [shownHistory, window, directory] {
            TableView *table = shownHistory ? shownHistory->tableView() : nullptr;
            if (!table)
                return false;
            table->showDeleteConfirmationForRowAtIndexPath(IndexPath {0, 0});
            const bool shown = table->deleteConfirmationButton() != nullptr;
            if (!shown)
                qWarning("The history shows no delete button");
            bool ok = shown && shoot(window, directory, QStringLiteral("history-delete"));
            table->hideDeleteConfirmation();
            // The same button, as a slow drag of the second row to the left shows it.
            if (TableViewCell *row = table->cellForRowAtIndexPath(IndexPath {0, 1})) {
                dragLeftSlowly(row, QPoint(row->width() - 40, row->height() / 2), 80);
                if (!table->deleteConfirmationButton())
                    qWarning("A slow drag shows no delete button");
                ok &=
                    table->deleteConfirmationButton() && shoot(window, directory, QStringLiteral("history-slow-drag"));
                table->hideDeleteConfirmation();
            }
            // Delete on the second row asks first; answered with "删除" the row goes, on
            // this phone only (the next synchronisation does not bring it back).
            table->setFocus(Qt::TabFocusReason);
            for (const int key : {int(Qt::Key_Home), int(Qt::Key_Down), int(Qt::Key_Delete)}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(table, &press);
            }
            settle();
            AlertView *question = table->deleteQuestion();
            if (!question)
                qWarning("Delete asks nothing");
            ok &= question && shoot(window, directory, QStringLiteral("history-delete-question"));
            if (question) {
                question->clickButtonAtIndex(1);
                settle();
                ok &= shoot(window, directory, QStringLiteral("history-after-delete"));
            }
            return ok;
        });

    // The history and the details of the newest result, named after what they show.
    const auto shootHistoryAndDetail = [&](const QString &historyName, const QString &detailName) {
        auto *history = qobject_cast<HistoryTableViewController *>(
            scene(QStringLiteral("Others"), HistoryTableViewController::storyboardID()));
        auto synchronised = std::make_shared<bool>(false);
        if (history)
            QObject::connect(history, &HistoryTableViewController::synchronised,
                             [synchronised] { *synchronised = true; });
        bool shot = shootStack(window, directory, tabs, kPersonalCentreTab, {history}, historyName,
                               [synchronised, noAlerts] {
                                   waitFor([synchronised] { return *synchronised; }, 3000);
                                   noAlerts();
                               });
        auto *detail = qobject_cast<ResultDetailsViewController *>(
            scene(QStringLiteral("Others"), ResultDetailsViewController::storyboardID()));
        if (detail)
            detail->setResultInfo(KXDBManager::getLatestDetectResultForUser(userID));
        shot &= shootStack(window, directory, tabs, kHomeTab, {detail}, detailName, noAlerts);
        return shot;
    };

    // A result read while the detection server does not answer: marked in the history
    // and on its details as not yet uploaded.
    std::optional<DetectServerDown> down;
    down.emplace();
    storeNotUploadedTourDetection(userID, QStringLiteral("A2026TOURNOTSENT"), 84);
    ok &= shootHistoryAndDetail(QStringLiteral("history-not-uploaded"), QStringLiteral("result-detail-not-uploaded"));

    // The cache cleared while that result waits for its upload, then the server back:
    // the history brings the older results again, stored after it, and the result read
    // last still comes first, in the history and on the home page.
    KXDBManager::clearCache();
    DetectionHistory::sharedInstance()->restore();
    down.reset();
    auto *clearedHistory = qobject_cast<HistoryTableViewController *>(
        scene(QStringLiteral("Others"), HistoryTableViewController::storyboardID()));
    auto clearedSynchronised = std::make_shared<bool>(false);
    if (clearedHistory)
        QObject::connect(clearedHistory, &HistoryTableViewController::synchronised,
                         [clearedSynchronised] { *clearedSynchronised = true; });
    ok &= shootStack(window, directory, tabs, kPersonalCentreTab, {clearedHistory},
                     QStringLiteral("history-after-clearing-cache"), [clearedSynchronised, noAlerts] {
                         waitFor([clearedSynchronised] { return *clearedSynchronised; }, 3000);
                         noAlerts();
                     });
    ok &= shootStack(window, directory, tabs, kHomeTab, {}, QStringLiteral("home-after-clearing-cache"), noAlerts);

    // A result the server refused for good: never sent again, the server's reason
    // under 未上传 in the history and on its details.
    const QString refusedCard = QStringLiteral("A2026TOURREFUSED");
    KXDBManager::setUploadRefused(storeNotUploadedTourDetection(userID, refusedCard, 76), refusedCard,
                                  QStringLiteral("服务器拒收：参数错误"));
    DetectionHistory::sharedInstance()->restore();
    ok &= shootHistoryAndDetail(QStringLiteral("history-refused"), QStringLiteral("result-detail-refused"));
    return ok;
}
