#include "account/UserIcoTableViewCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/PlainTextLabel.h"

#include <QLabel>

UserIcoTableViewCell::UserIcoTableViewCell(QWidget *parent)
    : TableViewCell(Default, reuseIdentifier(), parent)
{
    m_userNameLabel = new PlainTextLabel(contentView());
    m_userNameLabel->setObjectName(QStringLiteral("userNameLabel"));
    m_userNameLabel->setFont(textLabel()->font()); // as the other rows' titles
    m_userIcoImageView = new ImageView(contentView());
    m_userIcoImageView->setObjectName(QStringLiteral("userIcoImageView"));
    m_userIcoImageView->setGeometry(0, 0, 30, 30);
    // Circular from the start: half the view's width.
    m_userIcoImageView->setCornerRadius(m_userIcoImageView->width() / 2.0);
}

void UserIcoTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    const int h = contentView()->height();
    m_userNameLabel->setGeometry(15, 0, contentView()->width() / 2, h);
    m_userIcoImageView->move(contentView()->width() - 15 - m_userIcoImageView->width(),
                             (h - m_userIcoImageView->height()) / 2);
}
