#pragma once

#include "account/CommonSettingInputViewController.h"
#include "account/SettingConfigHelper.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class AvatarRoad;
class DatePicker;
class ImageView;
class TableView;
class UserInfoModel;

// The profile settings list (scene "PersonalSettingTableViewController" of "Others"):
// the current user's avatar, name, gender, birthday and mobile number. A tap on a row
// acts by its title: the avatar road, the input form for the name, the gender screen,
// the birthday dialog; "手机号码" does nothing. The rows are rebuilt from the current
// user at every read and the list reloads on "kUserInfoUpdateNotification".
//
// The birthday dialog's date picker is kept for the life of the screen; each dialog
// opens at the stored birthday (1990-01-01 when there is none) and can be left
// unchanged ("取消", Escape, a tap outside). A birthday confirmed with "确定" is sent
// at once, as the name and the gender are: with the person record to the
// account/content server (ProfileFieldEdit::sendBirthday), and stored on the phone
// and shown once the server has accepted it. A refusal or a request without answer
// keeps the day before and shows why; a day after today is refused before anything
// is sent ("出生日期不能晚于今天"). No value chosen here is ever kept on this phone
// alone, so leaving the screen asks nothing. "save" sends the person record as it
// stands and closes the screen. The screen leaves the stack whenever it is about to
// be shown without a signed-in user.
//
// The rows titled "邮箱地址", "居住地", "就医记录" and "疾病史" are not in the table;
// their actions work wherever such a row is tapped.
class PersonalSettingTableViewController : public ViewController,
                                           public TableViewDataSource,
                                           public TableViewDelegate,
                                           public CommonSettingInputViewDelegate,
                                           public ModalDialogDelegate
{
    Q_OBJECT
public:
    explicit PersonalSettingTableViewController(QWidget *parent = nullptr);
    ~PersonalSettingTableViewController() override;

    UserInfoModel *userInfo();
    // Date-only, 1990-01-01 and locale zh_CN when first read; kept afterwards, each
    // dialog setting it to the stored birthday.
    DatePicker *birthdayPicker();
    // A new copy of the row table with the current values.
    SettingConfigHelper::SettingSections settingGroup() const;
    PersonalSettingConfigModel getModelWithIndexPath(const IndexPath &indexPath) const;
    // Reloads the table (the rows always carry the current user's values).
    void setValueForTitle(const QString &value, const QString &title);

    TableView *tableView() const { return m_tableView; }
    ImageView *userIcoImageView() const { return m_userIcoImageView; }
    AvatarRoad *avatarRoad() const { return m_avatarRoad; }
    // The dialog of the birthday while it is shown.
    ModalDialog *birthdayDialog() const { return m_birthdayDialog; }

    // The "save" button's action.
    void saveUserInfo();
    // Acts on a row by its title, as a tap does.
    void selectRowWithTitle(const QString &title);

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForHeaderInSection(TableView *tableView, int section) override;
    qreal heightForFooterInSection(TableView *tableView, int section) override;
    QWidget *viewForFooterInSection(TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    void settingViewControllerConfirmWithUserInputContent(CommonSettingInputViewController *controller,
                                                          const QString &content) override;
    void modalDialogButtonTouchUpInside(ModalDialog *dialog, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupUserIco();
    void placeUserIco();
    void showBirthdayDialog();

    TableView *m_tableView = nullptr;
    DatePicker *m_birthdayPicker = nullptr;
    ImageView *m_userIcoImageView = nullptr;
    AvatarRoad *m_avatarRoad = nullptr;
    QPointer<ModalDialog> m_birthdayDialog;
    bool m_birthdayRefused = false; // the last day confirmed was after today
};
