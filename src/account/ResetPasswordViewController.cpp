#include "account/ResetPasswordViewController.h"

#include "account/AccountForm.h"
#include "model/KXUserLoginParam.h"
#include "net/KXNetworkManager.h"
#include "platform/ui/CountdownButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "util/QWUtils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ResetPasswordViewController::ResetPasswordViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("找回密码"));
}

void ResetPasswordViewController::buildView()
{
    QVBoxLayout *column = AccountForm::setUpPage(this);
    const AccountForm::CodeForm form = AccountForm::codeForm(this, QStringLiteral("新密码（6-20位字母或数字）"));
    m_userNameTextField = form.userName;
    m_verificationCodeTextField = form.code;
    m_passwordTextField = form.password;
    m_codeButton = form.codeButton;
    connect(m_codeButton, &QPushButton::clicked, this, [this] { getVerificaitonCodeAction(m_codeButton); });
    column->addWidget(form.card);

    QPushButton *submit = AccountForm::primaryButton(QStringLiteral("nextStepButton"), QStringLiteral("提交"), this);
    connect(submit, &QPushButton::clicked, this, &ResetPasswordViewController::nextStepAction);
    column->addWidget(submit);
    column->addStretch(1);
}

void ResetPasswordViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildView();
    m_returnKeyHandler = new ReturnKeyHandler(this);
    // Return in the last field sends the form, as on the sign-in screen.
    m_returnKeyHandler->setDoneAction([this] { nextStepAction(); });
}

void ResetPasswordViewController::getVerificaitonCodeAction(CountdownButton *sender)
{
    const QString phone = m_userNameTextField->text();
    if (!AccountForm::acceptUserName(phone))
        return;
    // Only a registered number can have its password reset: that is checked before a
    // code is sent, so a number that is not says so at once.
    QPointer<ResetPasswordViewController> guard(this);
    AccountForm::checkNumberThenRequestCode(
        this, sender, phone, &KXNetworkManager::verifyPhoneNumberRegistered,
        [guard](bool counting) {
            if (guard)
                guard->resetVerificationButtonWidth(counting);
        },
        QStringLiteral("重新获取"));
}

void ResetPasswordViewController::resetVerificationButtonWidth(bool counting)
{
    AccountForm::animateWidth(m_codeButton, counting ? AccountForm::kCodeButtonCountingWidth : kCodeButtonEndWidth);
}

bool ResetPasswordViewController::isInputValid()
{
    const QString message = AccountForm::inputProblem(m_userNameTextField->text(), m_passwordTextField->text(),
                                                      m_verificationCodeTextField->text());
    if (message.isEmpty())
        return true;
    QWUtils::showErrorMessage(message);
    return false;
}

void ResetPasswordViewController::nextStepAction()
{
    if (!isInputValid())
        return;
    KXUserLoginParam param;
    param.phone = m_userNameTextField->text();
    param.password = m_passwordTextField->text();
    QPointer<ResetPasswordViewController> guard(this);
    AccountForm::checkCodeThen(this, m_verificationCodeTextField->text(), param.phone, [guard, param] {
        KXNetworkManager::resetPasswordWithParam(
            param,
            [guard] {
                if (!guard)
                    return;
                ProgressHUD::hideHUDForView(guard, true);
                auto *alert =
                    new AlertView(QStringLiteral("修改密码成功"), QStringLiteral("请使用您刚刚设置的密码进行登录"),
                                  guard.data(), QStringLiteral("确定"));
                alert->show(guard->window());
            },
            AccountForm::failureShownOn(guard));
    });
}

void ResetPasswordViewController::alertViewClickedButtonAtIndex(AlertView *, int)
{
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}
