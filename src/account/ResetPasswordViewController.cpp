#include "account/ResetPasswordViewController.h"

#include "account/AccountForm.h"
#include "model/KXUserLoginParam.h"
#include "net/KXNetworkManager.h"
#include "platform/SmsService.h"
#include "platform/ui/CountdownButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "util/QWUtils.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kZone = QStringLiteral("86");
}

ResetPasswordViewController::ResetPasswordViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("找回密码"));
}

void ResetPasswordViewController::buildView()
{
    QVBoxLayout *column = AccountForm::setUpPage(this);
    QWidget *card = AccountForm::card(this);
    m_userNameTextField =
        AccountForm::textField(QStringLiteral("userNameTextField"), QStringLiteral("手机号/邮箱"), card);
    m_verificationCodeTextField =
        AccountForm::textField(QStringLiteral("verificationCodeTextField"), QStringLiteral("验证码"), card);
    m_passwordTextField = AccountForm::passwordField(QStringLiteral("passwordTextField"),
                                                     QStringLiteral("新密码（6-20位字母或数字）"), card);
    m_codeButton = AccountForm::codeButton(card);
    connect(m_codeButton, &QPushButton::clicked, this, [this] { getVerificaitonCodeAction(m_codeButton); });
    AccountForm::addRow(card, m_userNameTextField);
    AccountForm::addRow(card, m_verificationCodeTextField, {m_codeButton});
    AccountForm::addRow(card, m_passwordTextField);
    column->addWidget(card);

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
}

void ResetPasswordViewController::getVerificaitonCodeAction(CountdownButton *sender)
{
    const QString phone = m_userNameTextField->text();
    if (!AccountForm::isValidUserName(phone)) {
        QWUtils::showErrorMessage(AccountForm::badUserNameText());
        return;
    }
    QPointer<ResetPasswordViewController> guard(this);
    // Here the countdown starts before the code is asked for.
    AccountForm::startCodeCountdown(
        sender,
        [guard](bool counting) {
            if (guard)
                guard->resetVerificationButtonWidth(counting);
        },
        QStringLiteral("重新获取"));
    SmsService::getVerificationCode(phone, kZone, [guard](const std::optional<SmsService::Error> &error) {
        if (guard && error)
            AccountForm::showFailure(error->message);
    });
}

void ResetPasswordViewController::resetVerificationButtonWidth(bool counting)
{
    AccountForm::animateWidth(m_codeButton, counting ? AccountForm::kCodeButtonCountingWidth : kCodeButtonEndWidth);
}

bool ResetPasswordViewController::isInputValid()
{
    QString message;
    if (!AccountForm::isValidUserName(m_userNameTextField->text()))
        message = AccountForm::badUserNameText();
    else if (!QWUtils::checkPassword(m_passwordTextField->text()))
        message = AccountForm::badPasswordText();
    else if (!QWUtils::checkVerifyCode(m_verificationCodeTextField->text()))
        message = AccountForm::badCodeText();
    if (message.isEmpty())
        return true;
    QWUtils::showErrorMessage(message);
    return false;
}

void ResetPasswordViewController::nextStepAction()
{
    if (!isInputValid())
        return;
    ProgressHUD::showHUDAddedTo(this, true)->setLabelText(QStringLiteral("正在提交"));
    KXUserLoginParam param;
    param.phone = m_userNameTextField->text();
    param.password = m_passwordTextField->text();
    QPointer<ResetPasswordViewController> guard(this);
    SmsService::commitVerificationCode(m_verificationCodeTextField->text(), param.phone, kZone,
                                       [guard, param](const std::optional<SmsService::Error> &error) {
                                           if (!guard)
                                               return;
                                           if (error) {
                                               ProgressHUD::hideHUDForView(guard, true);
                                               AccountForm::showFailure(error->message);
                                               return;
                                           }
                                           KXNetworkManager::resetPasswordWithParam(
                                               param,
                                               [guard] {
                                                   if (!guard)
                                                       return;
                                                   ProgressHUD::hideHUDForView(guard, true);
                                                   auto *alert =
                                                       new AlertView(QStringLiteral("修改密码成功"),
                                                                     QStringLiteral("请使用您刚刚设置的密码进行登录"),
                                                                     guard.data(), QStringLiteral("确定"));
                                                   alert->show(guard->window());
                                               },
                                               [guard](const QString &message) {
                                                   if (!guard)
                                                       return;
                                                   ProgressHUD::hideHUDForView(guard, true);
                                                   AccountForm::showFailure(message);
                                               });
                                       });
}

void ResetPasswordViewController::alertViewClickedButtonAtIndex(AlertView *, int)
{
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}
