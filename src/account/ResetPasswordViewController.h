#pragma once

#include "platform/ui/AlertView.h"
#include "platform/ui/CountdownButton.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "platform/ui/ViewController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

// The password reset screen ("Others", "ResetPasswordViewController"), pushed from the
// sign-in screen: an SMS code is sent to the number (the code button counts 30 s down
// once the service has sent it, as on the registration screen), the typed code is checked with the SMS service, the new password goes to
// the account/content server, and after the success alert the screen pops back to
// the sign-in screen. It stores nothing.
class ResetPasswordViewController : public ViewController, public AlertViewDelegate
{
    Q_OBJECT
public:
    explicit ResetPasswordViewController(QWidget *parent = nullptr);

    QLineEdit *userNameTextField() const { return m_userNameTextField; }
    QLineEdit *verificationCodeTextField() const { return m_verificationCodeTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    ReturnKeyHandler *returnKeyHandler() const { return m_returnKeyHandler; }
    CountdownButton *verificationCodeButton() const { return m_codeButton; }

    void getVerificaitonCodeAction(CountdownButton *sender);
    // 110 points while counting, 75 afterwards, over 0.4 s.
    void resetVerificationButtonWidth(bool counting);
    bool isInputValid();
    void nextStepAction();
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;

    static constexpr int kCodeButtonEndWidth = 75;

protected:
    void viewDidLoad() override;

private:
    void buildView();

    QPointer<QLineEdit> m_userNameTextField;
    QPointer<QLineEdit> m_verificationCodeTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<ReturnKeyHandler> m_returnKeyHandler;
    QPointer<CountdownButton> m_codeButton;
};
