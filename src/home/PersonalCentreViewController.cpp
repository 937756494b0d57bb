#include "home/PersonalCentreViewController.h"

#include "account/AvatarRoad.h"
#include "flows/ProfileFetch.h"
#include "flows/SignOut.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/BundleImage.h"
#include "platform/Logging.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemColors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kSettingCellID = QStringLiteral("SettingCellID");
const QString kExitCellID = QStringLiteral("ExitCell");
constexpr int kAvatarSide = 72;
constexpr int kHeaderHeight = 210;

// The rows that lead to the sign-in screen while nobody is signed in.
bool needsSignIn(const QString &title)
{
    return title == QStringLiteral("历史数据") || title == QStringLiteral("用户详细信息")
           || title == QStringLiteral("我的二维码");
}

QImage logo(qreal ratio)
{
    return BundleImage::image(QStringLiteral("mirebo_logo"), QSize(kAvatarSide, kAvatarSide), ratio);
}
} // namespace

PersonalCentreViewController::PersonalCentreViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("我的"));
}

PersonalCentreViewController::~PersonalCentreViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(this);
}

UserInfoModel *PersonalCentreViewController::userInfo() const
{
    return UserInfoModel::sharedInstance();
}

const SettingConfigHelper::CentreSections &PersonalCentreViewController::settingGroup()
{
    if (!m_settingGroupMade) {
        m_settingGroupMade = true;
        m_settingGroup = SettingConfigHelper::getPersonalCentreConfig();
    }
    return m_settingGroup;
}

QWidget *PersonalCentreViewController::makeHeader()
{
    // The transparent bar lies over the header band in the bar's blue.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("personalCentreHeader"));
    header->setFixedHeight(kHeaderHeight);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, SystemColors::barBlue());
    header->setPalette(pal);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(20, NavigationBar::kStatusBarHeight + NavigationBar::kBarHeight, 20, 16);
    column->setSpacing(8);

    m_userIcoImageView = new ImageView(header);
    m_userIcoImageView->setObjectName(QStringLiteral("userIcoImageView"));
    m_userIcoImageView->setFixedSize(kAvatarSide, kAvatarSide);
    m_userIcoImageView->setCornerRadius(kAvatarSide / 2.0);
    m_userIcoImageView->setBackgroundColor(Qt::white);
    TapGestureRecognizer::attach(m_userIcoImageView, [this](QWidget *) {
        // Only a signed-in user's avatar can be changed.
        if (!userInfo()->token.isNull())
            changeUserIco();
    });
    column->addWidget(m_userIcoImageView, 0, Qt::AlignHCenter);
    // The avatar is a control for the keyboard too: a see-through round button over it.
    auto *avatarButton = new QToolButton(m_userIcoImageView);
    avatarButton->setObjectName(QStringLiteral("userIcoButton"));
    avatarButton->setAccessibleName(QStringLiteral("我的头像"));
    avatarButton->setGeometry(0, 0, kAvatarSide, kAvatarSide);
    avatarButton->setCursor(Qt::PointingHandCursor);
    avatarButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; border-radius: %1px; }")
            .arg(kAvatarSide / 2));
    connect(avatarButton, &QToolButton::clicked, this, [this] {
        if (!userInfo()->token.isNull())
            changeUserIco();
    });
    m_avatarButton = avatarButton;

    m_userNameLabel = new PlainTextLabel(header);
    m_userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    m_userNameLabel->setAlignment(Qt::AlignHCenter);
    m_userNameLabel->setStyleSheet(QStringLiteral("color: white; font-size: 17px;"));
    column->addWidget(m_userNameLabel);

    m_levelLabel = new PlainTextLabel(QStringLiteral("普通会员"), header);
    m_levelLabel->setObjectName(QStringLiteral("levelLabel"));
    m_levelLabel->setAlignment(Qt::AlignHCenter);
    m_levelLabel->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
    column->addWidget(m_levelLabel);

    auto *login = new QPushButton(QStringLiteral("登录 / 注册"), header);
    login->setObjectName(QStringLiteral("loginButton"));
    login->setCursor(Qt::PointingHandCursor);
    login->setFixedSize(120, 32);
    login->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 14px; border: 1px solid white;"
                                        " border-radius: 16px; background: transparent; }"
                                        " QPushButton:pressed { background: rgba(255,255,255,0.25); }"));
    connect(login, &QPushButton::clicked, this, &PersonalCentreViewController::showLoginViewController);
    m_loginButton = login;
    column->addWidget(login, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return header;
}

void PersonalCentreViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());

    m_tableView = new TableView(TableView::Grouped, this);
    m_tableView->setObjectName(QStringLiteral("personalCentreTableView"));
    layout->addWidget(m_tableView, 1);
    m_tableView->registerCellFactory(kSettingCellID,
                                     [] { return new TableViewCell(TableViewCell::Default, kSettingCellID); });
    m_tableView->registerCellFactory(kExitCellID, [] {
        auto *cell = new TableViewCell(TableViewCell::Default, kExitCellID);
        cell->textLabel()->setText(QStringLiteral("退出登录"));
        cell->textLabel()->setAlignment(Qt::AlignCenter);
        QPalette pal = cell->textLabel()->palette();
        pal.setColor(QPalette::WindowText, SystemColors::destructiveRed());
        cell->textLabel()->setPalette(pal);
        return cell;
    });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->setSeparatorColor(KXColorHelper::systemGrayWithTransparency());
    m_tableView->setShowsVerticalScrollIndicator(false);

    m_avatarRoad = new AvatarRoad(this);
    NotificationCenter::defaultCenter()->addObserver(this, AppKeys::kUserInfoUpdateNotification,
                                                     [this](const Notification &) { setupUserInfo(); });
    if (NavigationController *nav = navigationController()) {
        nav->navigationBar()->setBackgroundImage(QImage());
        nav->navigationBar()->setShadowImage(QImage());
    }
    setupUserInfo();
}

void PersonalCentreViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController())
        nav->navigationBar()->setTranslucent(true);
    refreshProfile();
}

void PersonalCentreViewController::refreshProfile()
{
    // The profile as the server has it now (a name changed on another phone), as the
    // home page fetches it; the header follows the notification its change posts.
    if (userInfo()->token.isNull() || m_profileRefreshing)
        return;
    m_profileRefreshing = true;
    const auto profileOf = [](const UserInfoModel *user) {
        return QStringList {QString::number(user->memberID), user->realname, QString::number(user->gender),
                            user->birthday, user->registday};
    };
    QPointer<PersonalCentreViewController> self(this);
    ProfileFetch::run(ProfileFetch::AbsentValues::Clear,
                      [self, profileOf, before = profileOf(userInfo())](const ProfileFetch::Result &result) {
                          if (self)
                              self->m_profileRefreshing = false;
                          // Announced only when the server's profile differs from the one shown.
                          if (result.outcome == ProfileFetch::Result::Stored
                              && profileOf(UserInfoModel::sharedInstance()) != before)
                              NotificationCenter::defaultCenter()->postNotification(
                                  AppKeys::kUserInfoUpdateNotification);
                      });
}

void PersonalCentreViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    if (NavigationController *nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
}

void PersonalCentreViewController::setupUserInfo()
{
    const UserInfoModel *user = userInfo();
    const bool signedIn = !user->token.isNull();
    if (signedIn) {
        m_userNameLabel->setText(user->realname.isEmpty() ? user->telephone : user->realname);
        m_userIcoImageView->setImageWithURL(QUrl(user->avatar_url), logo(devicePixelRatioF()));
    } else {
        // The name label keeps its text; it is hidden.
        m_userIcoImageView->setImage(logo(devicePixelRatioF()));
    }
    m_userIcoImageView->setCursor(signedIn ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_avatarButton->setVisible(signedIn);
    m_levelLabel->setHidden(!signedIn);
    m_userNameLabel->setHidden(!signedIn);
    m_loginButton->setHidden(signedIn);
    // "退出" is there exactly while a user is signed in.
    m_tableView->reloadData();
}

void PersonalCentreViewController::changeUserIco()
{
    m_avatarRoad->start();
}

void PersonalCentreViewController::showLoginViewController()
{
    ViewController *login =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("LoginViewController"));
    if (login)
        presentViewController(new NavigationController(login), true);
}

void PersonalCentreViewController::switchUser()
{
    // Nothing waits for the server: the sign-out on the phone happens whatever it says,
    // so a failure (offline, a session the server had already ended) is not put over
    // the sign-in screen the user is now on. A sign-out the server did not get goes
    // when it next answers.
    SignOut::endSessionOnServer(userInfo()->token);
    ViewController *login =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), QStringLiteral("LoginViewController"));
    const auto signOut = [] { SignOut::signOutLocally(); };
    if (!login) {
        signOut();
        return;
    }
    // The sign-in screen reads the departing user's number while it is being shown;
    // the user is reset once it is on screen.
    presentViewController(new NavigationController(login), true, signOut);
}

QWidget *PersonalCentreViewController::sheetHost()
{
    if (TabBarController *tabs = tabBarController())
        return tabs;
    return this;
}

void PersonalCentreViewController::showClearCacheSheet()
{
    auto *sheet = new ActionSheet(QStringLiteral("确认清理缓存？"), this, QString(), QStringLiteral("确认"),
                                  {QStringLiteral("点错了")});
    sheet->setTag(kClearCacheSheetTag);
    sheet->showInView(sheetHost());
}

void PersonalCentreViewController::actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex)
{
    if (actionSheet->tag() != kClearCacheSheetTag || buttonIndex != 0)
        return;
    KXDBManager::clearCache();
    DetectionHistory::sharedInstance()->restore();
    // A short sign that it was done.
    ProgressHUD::showText(sheetHost(), QStringLiteral("缓存已清理"), 2000);
}

int PersonalCentreViewController::numberOfSectionsInTableView(TableView *)
{
    return int(settingGroup().size());
}

int PersonalCentreViewController::numberOfRowsInSection(TableView *, int section)
{
    const auto &sections = settingGroup();
    if (section < 0 || section >= sections.size())
        return 0;
    if (section == sections.size() - 1 && userInfo()->token.isNull())
        return 0;
    return int(sections.at(section).size());
}

TableViewCell *PersonalCentreViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    const auto &sections = settingGroup();
    if (indexPath.section == sections.size() - 1)
        return tableView->dequeueReusableCell(kExitCellID);
    TableViewCell *cell = tableView->dequeueReusableCell(kSettingCellID);
    const PersonalCentreConfigModel row = sections.value(indexPath.section).value(indexPath.row);
    if (!row.title.isEmpty()) {
        cell->textLabel()->setText(row.title);
        cell->imageView()->setPixmap(QPixmap::fromImage(row.ico));
    }
    return cell;
}

qreal PersonalCentreViewController::heightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return 44;
}

qreal PersonalCentreViewController::heightForHeaderInSection(TableView *, int)
{
    // The smallest positive height: no header.
    return 0.1;
}

void PersonalCentreViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto &sections = settingGroup();
    if (indexPath.section == sections.size() - 1) {
        switchUser();
        return;
    }
    const PersonalCentreConfigModel row = sections.value(indexPath.section).value(indexPath.row);
    if (needsSignIn(row.title) && userInfo()->token.isNull()) {
        showLoginViewController();
        return;
    }
    if (!row.target.isEmpty()) {
        ViewController *screen = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), row.target);
        NavigationController *nav = navigationController();
        if (screen && nav)
            nav->pushViewController(screen, true);
        else
            delete screen;
        return;
    }
    if (row.title == QStringLiteral("清理缓存"))
        showClearCacheSheet();
}
