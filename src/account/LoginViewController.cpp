#include "account/LoginViewController.h"

#include "account/AccountForm.h"
#include "account/RegisterViewController.h"
#include "account/ResetPasswordViewController.h"
#include "account/SignInProfileFetch.h"
#include "flows/NewSignIn.h"
#include "model/KXUserLoginParam.h"
#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/ShareService.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/ProgressHUD.h"
#include "util/QWUtils.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *kTagProperty = "tag";

struct SocialButton
{
    int tag;
    QString title;
    QString glyph;
    QString color;
};

QWidget *socialButton(LoginViewController *screen, const SocialButton &kind, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    auto *v = new QVBoxLayout(cell);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto *button = new QPushButton(kind.glyph, cell);
    button->setObjectName(QStringLiteral("thirdPartyButton%1").arg(kind.tag));
    button->setProperty(kTagProperty, kind.tag);
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; font-size: 18px; border: 2px solid white;"
                       " border-radius: 24px; } QPushButton:pressed { background: white; color: %1; }")
            .arg(kind.color));
    QObject::connect(button, &QPushButton::clicked, screen, [screen, button] { screen->thirdPartyLogin(button); });
    auto *label = new PlainTextLabel(kind.title, cell);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 12px;"));
    v->addWidget(button, 0, Qt::AlignHCenter);
    v->addWidget(label, 0, Qt::AlignHCenter);
    return cell;
}
} // namespace

LoginViewController::LoginViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("登录"));
}

void LoginViewController::buildView()
{
    QVBoxLayout *column = AccountForm::setUpPage(this);

    auto *brand = new PlainTextLabel(QStringLiteral("Kelvura"), this);
    brand->setAlignment(Qt::AlignHCenter);
    brand->setStyleSheet(QStringLiteral("color: white; font-size: 30px; font-weight: bold;"));
    auto *motto = new PlainTextLabel(QStringLiteral("家庭尿检卡 · 读卡助手"), this);
    motto->setAlignment(Qt::AlignHCenter);
    motto->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.85); font-size: 14px;"));
    column->addSpacing(8);
    column->addWidget(brand);
    column->addWidget(motto);
    column->addSpacing(8);

    QWidget *card = AccountForm::card(this);
    m_userNameTextField =
        AccountForm::textField(QStringLiteral("userNameTextField"), QStringLiteral("手机号/邮箱"), card);
    m_passwordTextField = AccountForm::passwordField(QStringLiteral("passwordTextField"), QStringLiteral("密码"), card);
    QToolButton *eye = AccountForm::eyeButton(QStringLiteral("showSecurityButton"), card);
    connect(eye, &QToolButton::clicked, this, [this, eye] { showSecurityButtonTouched(eye); });
    AccountForm::addRow(card, m_userNameTextField);
    AccountForm::addRow(card, m_passwordTextField, {eye});
    column->addWidget(card);

    QPushButton *login = AccountForm::primaryButton(QStringLiteral("loginButton"), QStringLiteral("登录"), this);
    connect(login, &QPushButton::clicked, this, &LoginViewController::loginButtonTouched);
    column->addWidget(login);

    auto *links = new QHBoxLayout;
    QPushButton *registration =
        AccountForm::linkButton(QStringLiteral("registerButton"), QStringLiteral("注册账号"), this);
    QPushButton *reset = AccountForm::linkButton(QStringLiteral("resetButton"), QStringLiteral("忘记密码？"), this);
    connect(registration, &QPushButton::clicked, this, &LoginViewController::showRegistration);
    connect(reset, &QPushButton::clicked, this, &LoginViewController::showPasswordReset);
    links->addWidget(registration);
    links->addStretch(1);
    links->addWidget(reset);
    column->addLayout(links);
    column->addStretch(1);

    auto *others = new PlainTextLabel(QStringLiteral("—————  其他方式登录  —————"), this);
    others->setAlignment(Qt::AlignHCenter);
    others->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.8); font-size: 12px;"));
    column->addWidget(others);
    auto *social = new QHBoxLayout;
    social->addStretch(1);
    const SocialButton buttons[] = {{1, QStringLiteral("微信"), QStringLiteral("信"), QStringLiteral("#2aae67")},
                                    {2, QStringLiteral("QQ"), QStringLiteral("Q"), QStringLiteral("#12b7f5")},
                                    {3, QStringLiteral("微博"), QStringLiteral("博"), QStringLiteral("#e6162d")}};
    for (const SocialButton &kind : buttons) {
        social->addWidget(socialButton(this, kind, this));
        social->addStretch(1);
    }
    column->addLayout(social);

    // The return key: from the name to the password, and from the password to the sign-in.
    connect(m_userNameTextField, &QLineEdit::returnPressed, this, [this] { m_passwordTextField->setFocus(); });
    connect(m_passwordTextField, &QLineEdit::returnPressed, this, [this] {
        m_passwordTextField->clearFocus();
        doLogin();
    });

    QAbstractButton *cancel = NavigationItem::textButton(QStringLiteral("取消"), [this] { cancleButtonTouched(); });
    cancel->setProperty("cancelsScreen", true); // Escape presses it
    navigationItem()->setLeftBarButtonItem(cancel);
}

void LoginViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    buildView();
    m_userNameTextField->setText(UserInfoModel::sharedInstance()->telephone);
}

void LoginViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The bar of the sign-in stack is transparent; nothing restores it, as the stack
    // and its bar go away together.
    if (NavigationController *nav = navigationController()) {
        nav->navigationBar()->setBackgroundImage(QImage());
        nav->navigationBar()->setShadowImage(QImage());
        nav->navigationBar()->setTranslucent(true);
    }
}

void LoginViewController::cancleButtonTouched()
{
    dismissViewController(true);
}

void LoginViewController::loginButtonTouched()
{
    doLogin();
}

void LoginViewController::doLogin()
{
    if (!AccountForm::acceptUserName(m_userNameTextField->text()))
        return;
    if (!QWUtils::checkPassword(m_passwordTextField->text())) {
        QWUtils::showErrorMessage(AccountForm::badPasswordText());
        return;
    }
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(this, true);
    hud->setLabelText(QStringLiteral("正在登录..."));

    KXUserLoginParam param;
    param.phone = m_userNameTextField->text();
    param.password = m_passwordTextField->text();
    // The callbacks keep working when the screen has gone (a cancel meanwhile): the
    // sign-in is still kept and the profile fetch still announces it.
    QPointer<LoginViewController> guard(this);
    KXNetworkManager::loginWithParam(
        param,
        [guard, phone = param.phone](const QString &token, const QString &avatar, qint64 ID) {
            if (guard)
                ProgressHUD::hideHUDForView(guard, true);
            NewSignIn::store(phone, token, avatar, ID);
            if (guard)
                guard->getUserInfo();
            else
                SignInProfileFetch::run(nullptr);
        },
        AccountForm::failureShownOn(guard));
}

void LoginViewController::getUserInfo()
{
    SignInProfileFetch::run(this);
}

int LoginViewController::platformTypeForTag(int tag)
{
    switch (tag) {
    case 1:
        return ShareService::WeChat;
    case 2:
        return ShareService::QQ;
    case 3:
        return ShareService::SinaWeibo;
    default:
        qDebug("This should not be seen, please check code !");
        return ShareService::WeChat;
    }
}

void LoginViewController::thirdPartyLogin(QAbstractButton *sender)
{
    const int type = platformTypeForTag(sender ? sender->property(kTagProperty).toInt() : 0);
    ShareService::getUserInfo(type, [type](int state, const ShareService::User &, const ShareService::Error &error) {
        if (state == ShareService::StateSuccess) {
            // The platform user's id, credential and token are secrets of that user:
            // they stay out of the log.
            qDebug() << "Got the user of platform" << type << "(id, credential and token not logged)";
            return;
        }
        qDebug().noquote() << QStringLiteral("Fail to getUserInfo (%1).")
                                  .arg(QStringLiteral("code %1: %2").arg(error.code).arg(error.description));
    });
}

void LoginViewController::showSecurityButtonTouched(QAbstractButton *sender)
{
    AccountForm::togglePasswordVisibility(sender, m_passwordTextField);
}

void LoginViewController::showRegistration()
{
    if (NavigationController *nav = navigationController())
        nav->pushViewController(new RegisterViewController, true);
}

void LoginViewController::showPasswordReset()
{
    if (NavigationController *nav = navigationController())
        nav->pushViewController(new ResetPasswordViewController, true);
}
