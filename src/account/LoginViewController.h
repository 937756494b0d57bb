#pragma once

#include "platform/ui/ViewController.h"

#include <QLineEdit>
#include <QPointer>

class QAbstractButton;

// The sign-in screen ("Others", "LoginViewController"): a user name (mobile number or
// e-mail address) and a password, signed in on the account/content server, kept as
// the current user, then the profile fetch after sign-in, which closes the modal stack
// and announces the sign-in. Callers present it as the root of a new navigation
// controller; the registration and reset screens are pushed from here. The WeChat,
// QQ and Sina Weibo buttons only ask the sharing service for that platform's user.
class LoginViewController : public ViewController
{
    Q_OBJECT
public:
    explicit LoginViewController(QWidget *parent = nullptr);

    QLineEdit *userNameTextField() const { return m_userNameTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }

    void cancleButtonTouched();
    void doLogin();
    void getUserInfo();
    void loginButtonTouched();
    // The sender's "tag" property picks the platform: 1 WeChat, 2 QQ, 3 Sina Weibo.
    void thirdPartyLogin(QAbstractButton *sender);
    void showSecurityButtonTouched(QAbstractButton *sender);

    // The sharing service's platform type for a social button's tag (WeChat for an
    // unknown tag, after a debug line).
    static int platformTypeForTag(int tag);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void buildView();
    void showRegistration();
    void showPasswordReset();

    QPointer<QLineEdit> m_userNameTextField;
    QPointer<QLineEdit> m_passwordTextField;
};
