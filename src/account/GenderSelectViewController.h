#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

class QAbstractButton;
class QPushButton;
class UserInfoModel;

// The gender choice (scene "GenderSelectViewController" of "Others"): a male and a
// female toggle ("male_press" / "female_press" when selected) and "确定". The choice
// is sent to the customer/detection server under "sex" first; only when the server
// accepts it does the current user change (saved), "kUserInfoUpdateNotification" go
// out with this screen as object, and the screen close. A failure shows its text and
// changes nothing.
class GenderSelectViewController : public ViewController
{
    Q_OBJECT
public:
    explicit GenderSelectViewController(QWidget *parent = nullptr);

    // The current user, bound on first read.
    UserInfoModel *userInfo();
    void setUserInfo(UserInfoModel *user) { m_userInfo = user; }

    qint64 type() const { return m_type; }
    // 1 male, 2 female; anything else selects neither toggle. Before the view is
    // loaded it only stores the value.
    void setType(qint64 type);

    QPushButton *maleButton() const { return m_maleButton; }
    QPushButton *femaleButton() const { return m_femaleButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }

    // The toggles' action: 1 for the toggle tagged 1 (male), else 2.
    void genderSelectButtonClicked(QAbstractButton *sender);
    void confirmButtonTouched();

protected:
    void viewDidLoad() override;

private:
    UserInfoModel *m_userInfo = nullptr;
    qint64 m_type = 0;
    QPushButton *m_maleButton = nullptr;
    QPushButton *m_femaleButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
};
