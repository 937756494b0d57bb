#include "account/RegisterViewController.h"

#include "account/AccountForm.h"
#include "account/SignInProfileFetch.h"
#include "account/StatementViewController.h"
#include "flows/NewSignIn.h"
#include "model/KXUserLoginParam.h"
#include "net/KXNetworkManager.h"
#include "platform/BundleImage.h"
#include "platform/SmsService.h"
#include "platform/ui/CountdownButton.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ReturnKeyHandler.h"
#include "util/QWUtils.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const QString kZone = QStringLiteral("86");
}

RegisterViewController::RegisterViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("注册"));
}

void RegisterViewController::buildView()
{
    QVBoxLayout *column = AccountForm::setUpPage(this);

    QWidget *card = AccountForm::card(this);
    m_userNameTextField =
        AccountForm::textField(QStringLiteral("userNameTextField"), QStringLiteral("手机号/邮箱"), card);
    m_verificationCodeTextField =
        AccountForm::textField(QStringLiteral("verificationCodeTextField"), QStringLiteral("验证码"), card);
    m_passwordTextField = AccountForm::passwordField(QStringLiteral("passwordTextField"),
                                                     QStringLiteral("密码（6-20位字母或数字）"), card);
    m_codeButton = AccountForm::codeButton(card);
    connect(m_codeButton, &QPushButton::clicked, this, [this] { getVerificaitonCodeAction(m_codeButton); });
    QToolButton *eye = AccountForm::eyeButton(QStringLiteral("showPasswordButton"), card);
    connect(eye, &QToolButton::clicked, this, [this, eye] { showPassword(eye); });
    AccountForm::addRow(card, m_userNameTextField);
    AccountForm::addRow(card, m_verificationCodeTextField, {m_codeButton});
    AccountForm::addRow(card, m_passwordTextField, {eye});
    column->addWidget(card);

    auto *agreement = new QHBoxLayout;
    agreement->setSpacing(4);
    auto *check = new QToolButton(this);
    check->setObjectName(QStringLiteral("userProtocolCheckButton"));
    check->setAutoRaise(true);
    check->setCursor(Qt::PointingHandCursor);
    check->setIconSize(QSize(18, 18));
    check->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    check->setIcon(BundleImage::icon(QStringLiteral("reg_no")));
    AccountForm::setSelected(check, false);
    connect(check, &QToolButton::clicked, this, [this, check] { userAgreementCheckBoxClicked(check); });
    m_userProtocolCheckButton = check;
    auto *read = new PlainTextLabel(QStringLiteral("我已阅读并同意"), this);
    read->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    QPushButton *link =
        AccountForm::linkButton(QStringLiteral("userAgreementButton"), QStringLiteral("《用户协议》"), this);
    link->setStyleSheet(link->styleSheet() + QStringLiteral("QPushButton { text-decoration: underline; }"));
    connect(link, &QPushButton::clicked, this, &RegisterViewController::showUserAgreement);
    agreement->addWidget(check);
    agreement->addWidget(read);
    agreement->addWidget(link);
    agreement->addStretch(1);
    column->addLayout(agreement);

    m_nextStepButton = AccountForm::primaryButton(QStringLiteral("nextStepButton"), QStringLiteral("注册"), this);
    connect(m_nextStepButton, &QPushButton::clicked, this, &RegisterViewController::nextStepAction);
    column->addWidget(m_nextStepButton);
    column->addStretch(1);
}

void RegisterViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildView();
    // Return moves from field to field; the last one ends editing.
    m_returnKeyHandler = new ReturnKeyHandler(this);
}

void RegisterViewController::getVerificaitonCodeAction(CountdownButton *sender)
{
    const QString phone = m_userNameTextField->text();
    if (!AccountForm::isValidUserName(phone)) {
        QWUtils::showErrorMessage(AccountForm::badUserNameText());
        return;
    }
    QPointer<RegisterViewController> guard(this);
    QPointer<CountdownButton> button(sender);
    KXNetworkManager::verifyPhoneNumber(
        phone,
        [guard, button, phone] {
            if (!guard || !button)
                return;
            SmsService::getVerificationCode(phone, kZone, [guard](const std::optional<SmsService::Error> &error) {
                // The countdown goes on whatever the service answers.
                if (guard && error)
                    AccountForm::showFailure(error->message);
            });
            AccountForm::startCodeCountdown(
                button,
                [guard](bool counting) {
                    if (guard)
                        guard->resetVerificationButtonWidth(counting);
                },
                QStringLiteral("获取验证码"));
        },
        [guard](const QString &message) {
            if (guard)
                AccountForm::showFailure(message);
        });
}

void RegisterViewController::resetVerificationButtonWidth(bool counting)
{
    AccountForm::animateWidth(m_codeButton,
                              counting ? AccountForm::kCodeButtonCountingWidth : AccountForm::kCodeButtonStartWidth);
}

bool RegisterViewController::isInputValid()
{
    QString message;
    if (!AccountForm::isSelected(m_userProtocolCheckButton))
        message = QStringLiteral("请仔细阅读并同意用户协议才能进行注册");
    else if (!AccountForm::isValidUserName(m_userNameTextField->text()))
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

void RegisterViewController::showPassword(QAbstractButton *sender)
{
    AccountForm::togglePasswordVisibility(sender, m_passwordTextField);
}

void RegisterViewController::nextStepAction()
{
    if (!isInputValid())
        return;
    ProgressHUD::showHUDAddedTo(this, true)->setLabelText(QStringLiteral("正在提交"));
    KXUserLoginParam param;
    param.phone = m_userNameTextField->text();
    param.password = m_passwordTextField->text();
    // The callbacks refer to the screen without keeping it alive.
    QPointer<RegisterViewController> guard(this);
    SmsService::commitVerificationCode(
        m_verificationCodeTextField->text(), param.phone, kZone,
        [guard, param](const std::optional<SmsService::Error> &error) {
            if (!guard)
                return;
            if (error) {
                ProgressHUD::hideHUDForView(guard, true);
                AccountForm::showFailure(error->message);
                return;
            }
            KXNetworkManager::registerWithParam(
                param,
                [guard, phone = param.phone](const QString &token, const QString &avatar, qint64 ID) {
                    NewSignIn::store(phone, token, avatar, ID);
                    if (!guard)
                        return;
                    ProgressHUD::hideHUDForView(guard, true);
                    auto *alert =
                        new AlertView(QStringLiteral("注册成功"), QString(), guard.data(), QStringLiteral("确定"));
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

void RegisterViewController::showUserAgreement()
{
    auto *statement = qobject_cast<StatementViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Others"), QStringLiteral("StatementViewController")));
    if (!statement)
        return;
    statement->setType(0);
    if (NavigationController *nav = navigationController())
        nav->pushViewController(statement, true);
    else
        delete statement;
}

void RegisterViewController::userAgreementCheckBoxClicked(QAbstractButton *sender)
{
    const bool selected = !AccountForm::isSelected(sender);
    AccountForm::setSelected(sender, selected);
    sender->setIcon(BundleImage::icon(selected ? QStringLiteral("reg_yes") : QStringLiteral("reg_no")));
}

void RegisterViewController::alertViewClickedButtonAtIndex(AlertView *, int)
{
    SignInProfileFetch::run(this);
}
