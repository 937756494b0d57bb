#include "account/PersonalSettingTableViewController.h"

#include "account/AvatarRoad.h"
#include "account/GenderSelectViewController.h"
#include "account/ProfileEditOutcome.h"
#include "account/ProvinceSelectionViewController.h"
#include "account/UserIcoTableViewCell.h"
#include "flows/ProfileFieldEdit.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QUrl>

namespace {
const QString kNormalCell = QStringLiteral("PersonalSettingNormalCell");
const QString kUserInfoUpdate = AppKeys::kUserInfoUpdateNotification; // the list reloads on it
constexpr int kAvatarSide = 50;
// The avatar row holds the avatar with 5.5 points above and below it; every other
// row is 37 points high.
constexpr qreal kAvatarInset = 5.5;
constexpr qreal kAvatarRowHeight = kAvatarSide + 2 * kAvatarInset;
constexpr qreal kHeaderHeight = 20;
// The birthday dialog: where it opens for a user without a birthday, and its
// buttons "取消" (0) and "确定" (1).
const QString kFirstBirthdayShown = QStringLiteral("1990-01-01 00:00:00");
constexpr int kBirthdayCancelIndex = 0;
} // namespace

PersonalSettingTableViewController::PersonalSettingTableViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("personalSetting"));
    setTitle(QStringLiteral("用户详细信息"));
    setHidesBottomBarWhenPushed(true);
    m_tableView = new TableView(TableView::Grouped, this);
    m_tableView->setObjectName(QStringLiteral("personalSettingTable"));
}

PersonalSettingTableViewController::~PersonalSettingTableViewController()
{
    NotificationCenter::defaultCenter()->removeObserver(m_tableView);
}

UserInfoModel *PersonalSettingTableViewController::userInfo()
{
    return UserInfoModel::sharedInstance();
}

DatePicker *PersonalSettingTableViewController::birthdayPicker()
{
    if (!m_birthdayPicker) {
        m_birthdayPicker = new DatePicker(this);
        m_birthdayPicker->hide();
        m_birthdayPicker->setDatePickerMode(DatePicker::ModeDate);
        m_birthdayPicker->setDate(QWUtils::convertStringToDate(kFirstBirthdayShown));
        m_birthdayPicker->setPickerLocale(QLocale(QStringLiteral("zh_CN")));
    }
    return m_birthdayPicker;
}

SettingConfigHelper::SettingSections PersonalSettingTableViewController::settingGroup() const
{
    return SettingConfigHelper::getPersonalSettingConfig();
}

PersonalSettingConfigModel PersonalSettingTableViewController::getModelWithIndexPath(const IndexPath &indexPath) const
{
    return settingGroup().value(indexPath.section).value(indexPath.row);
}

void PersonalSettingTableViewController::setValueForTitle(const QString &value, const QString &title)
{
    // The rows are rebuilt from the current user at every read, so a value set on a
    // copy shows nothing; what remains is the reload.
    SettingConfigHelper::SettingSections group = settingGroup();
    for (auto &section : group)
        for (auto &row : section)
            if (row.title == title)
                row.value = value;
    m_tableView->reloadData();
}

void PersonalSettingTableViewController::viewDidLoad()
{
    m_tableView->setRowHeight(37);
    m_tableView->setSectionFooterHeight(0);
    m_tableView->setSeparatorColor(KXColorHelper::systemGrayWithTransparency());
    m_tableView->setSeparatorInsetLeft(0);
    m_tableView->registerCellFactory(UserIcoTableViewCell::reuseIdentifier(), [] { return new UserIcoTableViewCell; });
    m_tableView->registerCellFactory(kNormalCell, [] { return new TableViewCell(TableViewCell::Value1, kNormalCell); });
    QPointer<PersonalSettingTableViewController> self(this);
    navigationItem()->setRightBarButtonItem(
        NavigationItem::imageButton(BundleImage::icon(QStringLiteral("save")), [self] {
            if (self)
                self->saveUserInfo();
        }));
    m_avatarRoad = new AvatarRoad(this);
    setupUserIco();
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // Cells come and go with each reload; the avatar stays above them.
    connect(m_tableView, &TableView::didReload, this, [this] {
        placeUserIco();
        if (m_userIcoImageView)
            m_userIcoImageView->raise();
    });
    NotificationCenter::defaultCenter()->addObserver(m_tableView, kUserInfoUpdate, [self](const Notification &) {
        if (self)
            self->m_tableView->reloadData();
    });
    m_tableView->reloadData();
}

void PersonalSettingTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (userInfo()->token.isNull()) {
        if (NavigationController *nav = navigationController())
            nav->popViewController(animated);
    }
}

void PersonalSettingTableViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    m_tableView->setGeometry(rect());
    placeUserIco();
}

void PersonalSettingTableViewController::setupUserIco()
{
    m_userIcoImageView = new ImageView(m_tableView->widget());
    m_userIcoImageView->setObjectName(QStringLiteral("userIcoImageView"));
    m_userIcoImageView->setCornerRadius(kAvatarSide / 2.0);
    m_userIcoImageView->setImage(BundleImage::image(QStringLiteral("setting_avatar"), QSize(), 2.0));
    auto *ring = new QLabel(m_userIcoImageView);
    ring->setObjectName(QStringLiteral("avatarRing"));
    ring->setPixmap(BundleImage::pixmap(QStringLiteral("head_bg"), QSize(kAvatarSide + 1, kAvatarSide + 1)));
    ring->setScaledContents(true);
    ring->setGeometry(0, 0, kAvatarSide, kAvatarSide);
    ring->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_userIcoImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeUserIco();
    m_userIcoImageView->show();
}

void PersonalSettingTableViewController::placeUserIco()
{
    // 80 points in from the right edge of the table, 5.5 points down from the top
    // of the avatar row: inside that row, clear of the section header above it.
    if (!m_userIcoImageView)
        return;
    const QRect row = m_tableView->rectForRowAtIndexPath(IndexPath(0, 0));
    const qreal rowTop = row.isValid() ? row.top() : kHeaderHeight;
    m_userIcoImageView->setGeometry(m_tableView->width() - 80, int(rowTop + kAvatarInset), kAvatarSide, kAvatarSide);
}

int PersonalSettingTableViewController::numberOfSectionsInTableView(TableView *)
{
    return int(settingGroup().size());
}

int PersonalSettingTableViewController::numberOfRowsInSection(TableView *, int section)
{
    return int(settingGroup().value(section).size());
}

TableViewCell *PersonalSettingTableViewController::cellForRowAtIndexPath(TableView *tableView,
                                                                         const IndexPath &indexPath)
{
    const PersonalSettingConfigModel model = getModelWithIndexPath(indexPath);
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto *cell = static_cast<UserIcoTableViewCell *>(
            tableView->dequeueReusableCell(UserIcoTableViewCell::reuseIdentifier()));
        cell->userNameLabel()->setText(model.title);
        m_userIcoImageView->setImageWithURL(QUrl(userInfo()->avatar_url),
                                            BundleImage::image(QStringLiteral("setting_avatar"), QSize(), 2.0));
        m_userIcoImageView->raise();
        return cell;
    }
    TableViewCell *cell = tableView->dequeueReusableCell(kNormalCell);
    auto *arrow = new QLabel;
    arrow->setPixmap(BundleImage::pixmap(QStringLiteral("setting_arrow")));
    cell->setAccessoryView(arrow);
    cell->textLabel()->setText(model.title);
    cell->detailTextLabel()->setText(model.value);
    return cell;
}

qreal PersonalSettingTableViewController::heightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    return indexPath == IndexPath(0, 0) ? kAvatarRowHeight : -1; // -1: the table's 37
}

qreal PersonalSettingTableViewController::heightForHeaderInSection(TableView *, int)
{
    return kHeaderHeight;
}

qreal PersonalSettingTableViewController::heightForFooterInSection(TableView *, int)
{
    return 0;
}

QWidget *PersonalSettingTableViewController::viewForFooterInSection(TableView *, int)
{
    return new QWidget;
}

void PersonalSettingTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    selectRowWithTitle(getModelWithIndexPath(indexPath).title);
}

void PersonalSettingTableViewController::selectRowWithTitle(const QString &title)
{
    NavigationController *nav = navigationController();
    if (title == SettingConfigHelper::avatarTitle()) {
        m_avatarRoad->start();
    } else if (title == SettingConfigHelper::nameTitle() || title == SettingConfigHelper::emailTitle()) {
        auto *form = CommonSettingInputViewController::initWithTitle(title);
        QString value;
        for (const auto &section : settingGroup())
            for (const auto &row : section)
                if (row.title == title)
                    value = row.value;
        form->textField()->setText(value);
        form->setDelegate(this);
        if (nav)
            nav->pushViewController(form, true);
        else
            delete form;
    } else if (title == SettingConfigHelper::birthdayTitle()) {
        showBirthdayDialog();
    } else if (title == SettingConfigHelper::addressTitle()) {
        if (nav)
            nav->pushViewController(new ProvinceSelectionViewController, true);
    } else if (title == SettingConfigHelper::genderTitle()) {
        auto *gender = qobject_cast<GenderSelectViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Others"), QStringLiteral("GenderSelectViewController")));
        if (gender && nav) {
            gender->setType(userInfo()->gender);
            nav->pushViewController(gender, true);
        }
    } else if (title == SettingConfigHelper::medicalRecordTitle() || title == SettingConfigHelper::diseaseTitle()) {
        const QString identifier = title == SettingConfigHelper::medicalRecordTitle()
                                       ? QStringLiteral("MedicalRecordTableViewController")
                                       : QStringLiteral("DiseaseRecordsTableViewController");
        ViewController *screen = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), identifier);
        if (screen && nav)
            nav->pushViewController(screen, true);
    }
    // Any other title ("手机号码"): nothing.
}

void PersonalSettingTableViewController::showBirthdayDialog()
{
    // Each dialog opens at the stored birthday; the picker's first date only when
    // there is none to show.
    DatePicker *picker = birthdayPicker();
    // Nobody is born after today: later days are shown as unavailable.
    picker->setMaximumDate(AppEnvironment::now().toLocalTime().date());
    const QDateTime stored = QWUtils::convertStringToDate(userInfo()->birthday);
    // Opened again after a refused day, it shows the day the user was at.
    if (!m_birthdayRefused)
        picker->setDate(stored.isValid() ? stored : QWUtils::convertStringToDate(kFirstBirthdayShown));
    m_birthdayRefused = false;
    auto *dialog = new ModalDialog(picker);
    dialog->setButtonTitles({QStringLiteral("取消"), QStringLiteral("确定")});
    dialog->setCancelButtonIndex(kBirthdayCancelIndex);
    dialog->setDelegate(this);
    dialog->setUseMotionEffects(true);
    m_birthdayDialog = dialog;
    dialog->show(this);
}

void PersonalSettingTableViewController::modalDialogButtonTouchUpInside(ModalDialog *dialog, int buttonIndex)
{
    dialog->close();
    if (buttonIndex == kBirthdayCancelIndex)
        return; // left as it was
    const QString birthday = QWUtils::convertDateToString(birthdayPicker()->date(), 0);
    if (UserInfoModel::isBirthdayAfterToday(birthday)) {
        m_birthdayRefused = true;
        QWUtils::showErrorMessage(QStringLiteral("出生日期不能晚于今天"));
        return;
    }
    // Sent when chosen, as the name and the gender are: the row shows the new day once
    // the server has it; a refusal or no answer keeps the day before, and says why.
    QPointer<PersonalSettingTableViewController> self(this);
    ProfileFieldEdit::sendBirthday(birthday, [self](const ProfileFieldEdit::Result &result) {
        if (profileEditTaken(result))
            NotificationCenter::defaultCenter()->postNotification(kUserInfoUpdate, self.data());
    });
}

void PersonalSettingTableViewController::settingViewControllerConfirmWithUserInputContent(
    CommonSettingInputViewController *controller, const QString &content)
{
    const QString title = controller->title();
    ProfileFieldEdit::Apply apply;
    if (title == SettingConfigHelper::nameTitle())
        apply = [content](UserInfoModel &user) { user.realname = content; };
    else if (title == SettingConfigHelper::telephoneTitle())
        apply = [content](UserInfoModel &user) { user.telephone = content; };
    else if (title == SettingConfigHelper::emailTitle())
        apply = [content](UserInfoModel &user) { user.email = content; };
    QPointer<PersonalSettingTableViewController> self(this);
    QPointer<CommonSettingInputViewController> form(controller);
    ProfileFieldEdit::run(SettingConfigHelper::getKeyForSettingTitle(title), content, apply,
                          [self, form](const ProfileFieldEdit::Result &result) {
                              const bool taken = profileEditTaken(result);
                              // A refused entry stays in the form, under the alert that says why.
                              if (form)
                                  form->finishEditing(result.accepted);
                              if (taken)
                                  NotificationCenter::defaultCenter()->postNotification(kUserInfoUpdate, self.data());
                          });
}

void PersonalSettingTableViewController::saveUserInfo()
{
    QPointer<PersonalSettingTableViewController> self(this);
    ProfileFieldEdit::sendPersonRecord([self](const ProfileFieldEdit::Result &result) {
        if (!result.accepted) {
            QWUtils::showErrorMessage(result.failureText);
            return;
        }
        if (self && self->navigationController())
            self->navigationController()->popViewController(true);
    });
}
