#include "account/RegisterViewController.h"

#include "account/AccountForm.h"
#include "account/SignInProfileFetch.h"
#include "account/StatementViewController.h"
#include "flows/NewSignIn.h"
#include "model/KXUserLoginParam.h"
#include "net/KXNetworkManager.h"
#include "platform/BundleImage.h"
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

RegisterViewController::RegisterViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("注册"));
}

void RegisterViewController::buildView()
{
    QVBoxLayout *column = AccountForm::setUpPage(this);

    QToolButton *eye = AccountForm::eyeButton(QStringLiteral("showPasswordButton"), this);
    connect(eye, &QToolButton::clicked, this, [this, eye] { showPassword(eye); });
    const AccountForm::CodeForm form = AccountForm::codeForm(this, QStringLiteral("密码（6-20位字母或数字）"), {eye});
    m_userNameTextField = form.userName;
    m_verificationCodeTextField = form.code;
    m_passwordTextField = form.password;
    m_codeButton = form.codeButton;
    connect(m_codeButton, &QPushButton::clicked, this, [this] { getVerificaitonCodeAction(m_codeButton); });
    column->addWidget(form.card);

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
    // Return in the last field sends the form, as on the sign-in screen.
    m_returnKeyHandler->setDoneAction([this] { nextStepAction(); });
}

void RegisterViewController::getVerificaitonCodeAction(CountdownButton *sender)
{
    const QString phone = m_userNameTextField->text();
    if (!AccountForm::acceptUserName(phone))
        return;
    QPointer<RegisterViewController> guard(this);
    AccountForm::checkNumberThenRequestCode(
        this, sender, phone, &KXNetworkManager::verifyPhoneNumber,
        [guard](bool counting) {
            if (guard)
                guard->resetVerificationButtonWidth(counting);
        },
        QStringLiteral("获取验证码"));
}

void RegisterViewController::resetVerificationButtonWidth(bool counting)
{
    AccountForm::animateWidth(m_codeButton,
                              counting ? AccountForm::kCodeButtonCountingWidth : AccountForm::kCodeButtonStartWidth);
}

bool RegisterViewController::isInputValid()
{
    const QString message = !AccountForm::isSelected(m_userProtocolCheckButton)
                                ? QStringLiteral("请仔细阅读并同意用户协议才能进行注册")
                                : AccountForm::inputProblem(m_userNameTextField->text(), m_passwordTextField->text(),
                                                            m_verificationCodeTextField->text());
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
    KXUserLoginParam param;
    param.phone = m_userNameTextField->text();
    param.password = m_passwordTextField->text();
    // The callbacks refer to the screen without keeping it alive.
    QPointer<RegisterViewController> guard(this);
    AccountForm::checkCodeThen(this, m_verificationCodeTextField->text(), param.phone, [guard, param] {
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
            AccountForm::failureShownOn(guard));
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
