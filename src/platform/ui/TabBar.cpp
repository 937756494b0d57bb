#include "platform/ui/TabBar.h"

#include "platform/ui/TabBarItem.h"

#include <QPainter>
#include <QToolButton>

TabBar::Appearance &TabBar::appearance()
{
    static Appearance a;
    return a;
}

TabBar::TabBar(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(kHeight);
}

QSize TabBar::sizeHint() const
{
    return QSize(375, kHeight);
}

void TabBar::setItems(const QList<TabBarItem *> &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items.clear();
    for (int i = 0; i < items.size(); ++i) {
        TabBarItem *item = items.at(i);
        m_items.append(item);
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("tab%1").arg(i));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setIconSize(QSize(25, 25));
        b->setCursor(Qt::PointingHandCursor);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { emit tapped(i); });
        if (item)
            connect(item, &TabBarItem::changed, this, &TabBar::refresh);
        b->show();
        m_buttons.append(b);
    }
    if (m_selected >= m_buttons.size())
        m_selected = m_buttons.isEmpty() ? -1 : 0;
    refresh();
    resizeEvent(nullptr);
}

QToolButton *TabBar::buttonAt(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr;
}

void TabBar::setSelectedIndex(int index)
{
    m_selected = index;
    refresh();
}

void TabBar::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    update();
}

void TabBar::refresh()
{
    const Appearance &a = appearance();
    for (int i = 0; i < m_buttons.size(); ++i) {
        QToolButton *b = m_buttons.at(i);
        TabBarItem *item = m_items.value(i);
        const bool selected = i == m_selected;
        b->setText(item ? item->title() : QString());
        b->setIcon(item ? (selected ? item->selectedImage() : item->image()) : QIcon());
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; font-size: 10px; color: %1; padding-top: 2px; }")
                             .arg((selected ? a.selectedTitleColor : a.titleColor).name()));
    }
}

void TabBar::resizeEvent(QResizeEvent *)
{
    const int n = m_buttons.size();
    if (n == 0)
        return;
    const int w = width();
    for (int i = 0; i < n; ++i) {
        const int x0 = w * i / n;
        const int x1 = w * (i + 1) / n;
        m_buttons.at(i)->setGeometry(x0, 1, x1 - x0, kHeight - 1);
    }
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Appearance &a = appearance();
    QColor fill = a.barTintColor;
    if (m_translucent)
        fill.setAlphaF(0.96);
    if (!a.backgroundImage)
        p.fillRect(rect(), fill);
    else if (!a.backgroundImage->isNull())
        p.drawImage(rect(), *a.backgroundImage);
    else
        p.fillRect(rect(), Qt::white);
    if (!a.shadowImage) {
        p.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 50));
    } else if (!a.shadowImage->isNull()) {
        const qreal h = std::max<qreal>(1.0, a.shadowImage->height() / a.shadowImage->devicePixelRatio());
        p.drawImage(QRectF(0, 0, width(), h), *a.shadowImage);
    }
}
