#include "account/UserInfoTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/SystemColors.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PlainTextLabel.h"

#include <QEvent>
#include <QPushButton>
#include <QUrl>

namespace {
constexpr int kIcoSide = 60;

QImage placeholder()
{
    return BundleImage::image(QStringLiteral("setting_avatar"), QSize(), 2.0);
}
} // namespace

UserInfoTableViewCell::UserInfoTableViewCell(QWidget *parent)
    : TableViewCell(Default, reuseIdentifier(), parent)
{
    m_userIco = new ImageView(contentView());
    m_userIco->setObjectName(QStringLiteral("userIco"));
    m_userIco->setCornerRadius(kIcoSide / 2.0);
    m_userIco->setImage(placeholder());
    m_nameLabel = new PlainTextLabel(contentView());
    m_nameLabel->setObjectName(QStringLiteral("nameLabel"));
    QFont f = m_nameLabel->font();
    f.setPixelSize(17);
    m_nameLabel->setFont(f);
    m_loginButton = new QPushButton(QStringLiteral("登录"), contentView());
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 4px;"
                                                " color: %1; font-size: 15px; padding: 4px 16px; }")
                                     .arg(SystemColors::barBlue().name()));
    // As the cell comes out of its layout: the sign-in state, and the avatar takes taps.
    showLoginButton(true);
    m_userIco->installEventFilter(this);
}

void UserInfoTableViewCell::showLoginButton(bool show)
{
    m_loginButton->setHidden(!show);
    m_nameLabel->setHidden(show);
}

void UserInfoTableViewCell::setUserModel(const UserInfoCellModel &model)
{
    m_userModel = model;
    m_nameLabel->setText(model.name);
    if (!model.avatar_url.isNull())
        m_userIco->setImageWithURL(QUrl(model.avatar_url), placeholder());
    else
        m_userIco->setImage(placeholder());
    showLoginButton(model.name.isNull());
}

void UserInfoTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    const int h = contentView()->height();
    m_userIco->setGeometry(15, (h - kIcoSide) / 2, kIcoSide, kIcoSide);
    m_nameLabel->setGeometry(15 + kIcoSide + 15, 0, contentView()->width() - kIcoSide - 45, h);
    m_loginButton->adjustSize();
    m_loginButton->move(15 + kIcoSide + 15, (h - m_loginButton->height()) / 2);
}

bool UserInfoTableViewCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_userIco && event->type() == QEvent::MouseButtonRelease)
        emit userIcoTapped();
    return TableViewCell::eventFilter(watched, event);
}
