#include "app/AppDelegate.h"

#include "KelvuraConfig.h"
#include "app/IntroViewController.h"
#include "account/LoginViewController.h"
#include "flows/DetectionUpload.h"
#include "flows/SignOut.h"
#include "model/AppKeys.h"
#include "platform/BundleImage.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"
#include "platform/ShareService.h"
#include "platform/SmsService.h"
#include "platform/SystemColors.h"
#include "platform/UserDefaults.h"
#include "platform/ui/KeyboardManager.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/Window.h"
#include "store/KXDBManager.h"
#include "util/QWImageExtension.h"
#include "util/QWUtils.h"
#include "util/ServerConfig.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kScreenWidth = 375;
constexpr int kScreenHeight = 667;

QString config(const char *value)
{
    return QString::fromUtf8(value);
}
} // namespace

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
{ }

AppDelegate::~AppDelegate()
{
    delete m_window.data();
}

void AppDelegate::setWindow(Window *window)
{
    if (m_window == window)
        return;
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (!window)
        return;
    connect(window, &Window::didResignActive, this, [this] {
        applicationWillResignActive();
        applicationDidEnterBackground();
    });
    connect(window, &Window::didBecomeActive, this, [this](bool returning) {
        if (returning)
            applicationWillEnterForeground();
        applicationDidBecomeActive();
    });
}

bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions)
{
    Q_UNUSED(launchOptions)
    SmsService::registerApp(config(KELVURA_SMS_APP_KEY), config(KELVURA_SMS_APP_SECRET));
    HttpClient::setCookieHosts(&ServerConfig::cookieHosts);
    setupAppearances();
    setupSharingService();
    setupKeyboard();
    checkAndCreateDatabase();

    auto *window = new Window;
    window->setWindowTitle(QStringLiteral("Kelvura"));
    window->resize(kScreenWidth, kScreenHeight);
    window->setMinimumSize(320, 480);
    setWindow(window);

    ViewController *root = nullptr;
    if (UserDefaults::contains(AppKeys::kHideInforViewKey))
        root =
            QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Main"), QStringLiteral("MainTabbarController"));
    else
        root = new IntroViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();

    Reachability::sharedInstance()->startMonitoring();
    // Detections read here that the server has not yet acknowledged go now, and at
    // each sign-in and each answer of the detection server from here on.
    DetectionUpload::watchPendingUploads();
    // A session ended elsewhere (a sign-out on another computer) signs the user out
    // here too, whichever request heard of it, and offers the sign-in screen.
    SignOut::followEndedSessions(this, [this] { offerSignInAfterEndedSession(); });
    // Sign-outs that the account server did not get yet go now, and whenever it next
    // answers.
    SignOut::watchEndedSessions();
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate,
                Qt::UniqueConnection);
    return true;
}

void AppDelegate::offerSignInAfterEndedSession()
{
    ViewController *front = m_window ? m_window->rootViewController() : nullptr;
    while (front && front->presentedViewController())
        front = front->presentedViewController();
    auto *stack = qobject_cast<NavigationController *>(front);
    if (!front || (stack && qobject_cast<LoginViewController *>(stack->rootViewController()))) {
        // No window yet, or the sign-in screen is in front already.
        SignOut::signOutLocally();
        return;
    }
    ViewController *login =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("LoginViewController"));
    if (!login) {
        SignOut::signOutLocally();
        return;
    }
    // As a sign-out from the personal centre: the sign-in screen shows the departing
    // user's number, and the user is signed out once it is on screen.
    front->presentViewController(new NavigationController(login), true, [] { SignOut::signOutLocally(); });
}

void AppDelegate::checkAndCreateDatabase()
{
    const QString writable = QWUtils::KXWritableDatabasePath();
    const QString seed = QWUtils::KXSeedDatabasePath();
    // An existing copy is used as it is, rows and all. One that lacks only tables the
    // application fills gets them, empty. One that can never work (a file that is not
    // a database, or lacks a reference table of the seed) would leave every scan and
    // every synchronisation failing for good: it is kept under another name and the
    // seed copied anew. One that cannot be opened now (a full disk, a read-only home)
    // is left as it is: its rows come back when it can be read again.
    QString aside;
    switch (KXDBManager::checkWorkingCopy(seed)) {
    case KXDBManager::WorkingCopy::Unavailable:
        return;
    case KXDBManager::WorkingCopy::Usable:
        break;
    case KXDBManager::WorkingCopy::LacksFilledTables:
        KXDBManager::createMissingFilledTables(seed);
        break;
    case KXDBManager::WorkingCopy::Broken:
        aside = KXDBManager::moveWorkingCopyAside();
        if (aside.isNull())
            return;
        qWarning().noquote() << "The detection database was damaged; it is kept as" << aside
                             << "and a new one is made from the seed";
        [[fallthrough]];
    case KXDBManager::WorkingCopy::Missing:
        QDir().mkpath(QFileInfo(writable).absolutePath());
        // No log file of an earlier file may be next to the new copy: SQLite would
        // read it into it (a launch that ended while setting a copy aside left them).
        if (!KXDBManager::releaseStrayLogFiles())
            return;
        if (!QFile::copy(seed, writable)) {
            qDebug() << "Copy of the seed database failed:" << seed << "->" << writable;
            return;
        }
        // The package's file may be read-only; the working copy must not be.
        QFile::setPermissions(writable, QFile::permissions(writable) | QFile::ReadOwner | QFile::WriteOwner);
        break;
    }
    // The schema of this version, once, before anything reads or writes the copy.
    KXDBManager::upgradeSchema();
    // The detections of set-aside copies that exist only on this phone come over at
    // the first launch whose working copy can take them, also when the launch that set
    // the copy aside ended before it could carry them.
    KXDBManager::carrySetAsideCopies();
}

void AppDelegate::setupKeyboard()
{
    KeyboardManager *manager = KeyboardManager::sharedInstance();
    manager->setEnabled(true);
    manager->setShouldResignOnTouchOutside(true);
    manager->setShouldToolbarUsesTextFieldTintColor(true);
    manager->setEnableAutoToolbar(false);
}

void AppDelegate::setupSharingService()
{
    ShareService::registerApp(
        config(KELVURA_SHARE_APP_KEY),
        {ShareService::SinaWeibo, ShareService::Mail, ShareService::WeChat, ShareService::QQ},
        [](int platformType, ShareService::Connector &connector) {
            switch (platformType) {
            case ShareService::SinaWeibo:
                connector.connect(platformType, QStringLiteral("WeiboSDK"));
                break;
            case ShareService::QQ:
                connector.connect(platformType, QStringLiteral("QQApiInterface"));
                connector.connect(platformType, QStringLiteral("TencentOAuth"));
                break;
            case ShareService::WeChat:
                connector.connect(platformType, QStringLiteral("WXApi"));
                break;
            default:
                break;
            }
        },
        [](int platformType, ShareService::PlatformConfiguration &configuration) {
            const QString both = QString::fromLatin1(ShareService::kAuthTypeBoth);
            switch (platformType) {
            case ShareService::QQ:
                configuration.setupQQ(config(KELVURA_QQ_APP_ID), config(KELVURA_QQ_APP_KEY), both);
                break;
            case ShareService::WeChat:
                configuration.setupWeChat(config(KELVURA_WECHAT_APP_ID), config(KELVURA_WECHAT_APP_SECRET));
                break;
            case ShareService::SinaWeibo:
                configuration.setupSinaWeibo(config(KELVURA_WEIBO_APP_KEY), config(KELVURA_WEIBO_APP_SECRET),
                                             config(KELVURA_WEIBO_REDIRECT), both);
                break;
            default:
                break;
            }
        });
}

void AppDelegate::setupAppearances()
{
    TabBar::Appearance &tab = TabBar::appearance();
    tab.titleColor = SystemColors::gray();
    tab.selectedTitleColor = SystemColors::tabSelectedBlue();
    // A light-grey line above the tab bar, as wide as the screen and 0.3 points high
    // (drawn at ten pixels per point so that both sizes are whole pixels).
    constexpr int kLinePixelsPerPoint = 10;
    QImage line =
        QWImageExtension::imageWithColor(SystemColors::lightGray(), QSize(kScreenWidth * kLinePixelsPerPoint, 3));
    line.setDevicePixelRatio(kLinePixelsPerPoint);
    tab.shadowImage = line;
    tab.backgroundImage = QImage();

    NavigationBar::Appearance &nav = NavigationBar::appearance();
    nav.shadowImage = QImage();
    nav.barTintColor = SystemColors::barBlue();
    nav.titleColor = Qt::white;
    QFont title = QApplication::font();
    title.setPixelSize(19);
    title.setBold(false);
    nav.titleFont = title;
    nav.tintColor = Qt::white;
    nav.backIndicatorImage = BundleImage::image(QStringLiteral("nav_arr"), QSize(), 2.0);
    nav.backButtonTitleVisible = false;
}

void AppDelegate::applicationWillResignActive()
{ }

void AppDelegate::applicationDidEnterBackground()
{ }

void AppDelegate::applicationWillEnterForeground()
{
    NotificationCenter::defaultCenter()->postNotification(AppKeys::kEnterForegroundNotification, this);
}

void AppDelegate::applicationDidBecomeActive()
{ }

void AppDelegate::applicationWillTerminate()
{ }
