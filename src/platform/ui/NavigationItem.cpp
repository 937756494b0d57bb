#include "platform/ui/NavigationItem.h"

#include <QToolButton>

NavigationItem::NavigationItem(QObject *parent)
    : QObject(parent)
{ }

NavigationItem::~NavigationItem()
{
    delete m_titleView.data();
    delete m_left.data();
    delete m_right.data();
}

void NavigationItem::setTitle(const QString &title)
{
    if (title == m_title && title.isNull() == m_title.isNull())
        return;
    m_title = title;
    emit changed();
}

void NavigationItem::replace(QPointer<QWidget> &slot, QWidget *widget)
{
    if (slot == widget)
        return;
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = widget;
    if (widget && widget->parentWidget() == nullptr)
        widget->hide();
    emit changed();
}

void NavigationItem::setTitleView(QWidget *view)
{
    replace(m_titleView, view);
}

void NavigationItem::setLeftBarButtonItem(QWidget *button)
{
    replace(m_left, button);
}

void NavigationItem::setRightBarButtonItem(QWidget *button)
{
    replace(m_right, button);
}

void NavigationItem::setHidesBackButton(bool hides)
{
    if (hides == m_hidesBackButton)
        return;
    m_hidesBackButton = hides;
    emit changed();
}

QAbstractButton *NavigationItem::textButton(const QString &text, const std::function<void()> &action)
{
    auto *b = new QToolButton;
    b->setText(text);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 16px; border: none; padding: 0 8px; }"
                                    "QToolButton:pressed { color: rgba(255,255,255,0.5); }"));
    if (action)
        QObject::connect(b, &QToolButton::clicked, b, [action] { action(); });
    return b;
}

QAbstractButton *NavigationItem::imageButton(const QIcon &icon, const std::function<void()> &action)
{
    auto *b = new QToolButton;
    b->setIcon(icon);
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 8px; }"));
    if (action)
        QObject::connect(b, &QToolButton::clicked, b, [action] { action(); });
    return b;
}
