#pragma once

#include "platform/ui/AlertView.h"
#include "platform/ui/CountdownButton.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "platform/ui/ViewController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

class QAbstractButton;

// The registration screen ("Others", "RegisterViewController"), pushed from the
// sign-in screen: the number must not be registered yet, an SMS code is sent to it
// (the code button counts 30 s down once the service has sent it; a refusal shows
// why and starts no countdown), the agreement must be accepted, the typed
// code is checked with the SMS service, the account is created and kept as the
// current user, and after the success alert the profile fetch after sign-in closes
// the whole sign-in stack.
class RegisterViewController : public ViewController, public AlertViewDelegate
{
    Q_OBJECT
public:
    explicit RegisterViewController(QWidget *parent = nullptr);

    QLineEdit *userNameTextField() const { return m_userNameTextField; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QLineEdit *verificationCodeTextField() const { return m_verificationCodeTextField; }
    QPushButton *nextStepButton() const { return m_nextStepButton; }
    ReturnKeyHandler *returnKeyHandler() const { return m_returnKeyHandler; }
    QAbstractButton *userProtocolCheckButton() const { return m_userProtocolCheckButton; }
    CountdownButton *verificationCodeButton() const { return m_codeButton; }

    void getVerificaitonCodeAction(CountdownButton *sender);
    // 110 points while counting, 80 afterwards, over 0.4 s.
    void resetVerificationButtonWidth(bool counting);
    bool isInputValid();
    void showPassword(QAbstractButton *sender);
    void nextStepAction();
    void showUserAgreement();
    void userAgreementCheckBoxClicked(QAbstractButton *sender);
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;

protected:
    void viewDidLoad() override;

private:
    void buildView();

    QPointer<QLineEdit> m_userNameTextField;
    QPointer<QLineEdit> m_passwordTextField;
    QPointer<QLineEdit> m_verificationCodeTextField;
    QPointer<QPushButton> m_nextStepButton;
    QPointer<ReturnKeyHandler> m_returnKeyHandler;
    QPointer<QAbstractButton> m_userProtocolCheckButton;
    QPointer<CountdownButton> m_codeButton;
};
