#pragma once

#include "account/SettingConfigHelper.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class AvatarRoad;
class ImageView;
class QAbstractButton;
class QLabel;
class TableView;
class UserInfoModel;

// The personal centre ("Main", "PersonalCentreViewController"), the root of the "我的"
// tab: a header with the avatar, the name and the level label while a user is signed
// in (the placeholder logo and the login button while nobody is), and the rows of the
// personal-centre table: the history, the profile settings, the QR-code page and the
// about screen, the cache clearing, and "退出" while a user is signed in. The account
// rows open the sign-in screen while nobody is signed in.
//
// A tap on the avatar of a signed-in user changes it through the avatar road. Sign-out
// tells the server (its failure is shown, nothing waits for it), presents the sign-in
// screen at once and resets the user once it is shown, so the sign-in screen still
// offers the departing user's number. The header follows every
// "kUserInfoUpdateNotification".
class PersonalCentreViewController : public ViewController,
                                     public TableViewDataSource,
                                     public TableViewDelegate,
                                     public ActionSheetDelegate
{
    Q_OBJECT
public:
    // Tags of the two sheets.
    static constexpr int kClearCacheSheetTag = 0;
    static constexpr int kAvatarSheetTag = 1;

    explicit PersonalCentreViewController(QWidget *parent = nullptr);
    ~PersonalCentreViewController() override;

    UserInfoModel *userInfo() const;
    // The personal-centre table, made on first read and kept.
    const SettingConfigHelper::CentreSections &settingGroup();

    QLabel *userNameLabel() const { return m_userNameLabel; }
    TableView *tableView() const { return m_tableView; }
    ImageView *userIcoImageView() const { return m_userIcoImageView; }
    QAbstractButton *loginButton() const { return m_loginButton; }
    // The avatar as a control (over the avatar view) while a user is signed in: Tab
    // reaches it and Space or Return opens the avatar sheet, as a tap on the avatar does.
    QAbstractButton *avatarButton() const { return m_avatarButton; }
    QLabel *levelLabel() const { return m_levelLabel; }
    AvatarRoad *avatarRoad() const { return m_avatarRoad; }

    // Refreshes the header and reloads the rows.
    void setupUserInfo();
    // The avatar sheet of the avatar road.
    void changeUserIco();
    void showLoginViewController();
    // Sign-out, without confirmation.
    void switchUser();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForHeaderInSection(TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void refreshProfile();
    QWidget *makeHeader();
    void showClearCacheSheet();
    // The widget the sheets are shown from: the tab bar's screen, else this one.
    QWidget *sheetHost();

    SettingConfigHelper::CentreSections m_settingGroup;
    bool m_settingGroupMade = false;
    QLabel *m_userNameLabel = nullptr;
    TableView *m_tableView = nullptr;
    ImageView *m_userIcoImageView = nullptr;
    QAbstractButton *m_loginButton = nullptr;
    QAbstractButton *m_avatarButton = nullptr;
    bool m_profileRefreshing = false;
    QLabel *m_levelLabel = nullptr;
    AvatarRoad *m_avatarRoad = nullptr;
};
