#include "platform/PopupView.h"

#include "platform/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

PopupView::PopupView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QWidget *PopupView::defaultHost()
{
    if (Window *w = Window::keyWindow(); w && w->isVisible())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible() && !qobject_cast<PopupView *>(w) && w->width() > 0)
            return w;
    return nullptr;
}

void PopupView::showOver(QWidget *host)
{
    QWidget *target = host ? host->window() : defaultHost();
    m_host = target;
    if (target) {
        setParent(target);
        setGeometry(target->rect());
        target->installEventFilter(this);
    } else {
        setParent(nullptr);
        resize(375, 667);
    }
    m_shown = true;
    show();
    raise();
    setFocus();
}

void PopupView::close()
{
    if (!m_shown)
        return;
    m_shown = false;
    if (m_host)
        m_host->removeEventFilter(this);
    hide();
    deleteLater();
}

bool PopupView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    if (watched == m_host && event->type() == QEvent::ChildAdded && m_shown) {
        // Stay above screens presented after the popup was shown.
        QMetaObject::invokeMethod(this, [this] { if (m_shown) raise(); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void PopupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 102));
}

void PopupView::mousePressEvent(QMouseEvent *event)
{
    if (!boxRect().contains(event->position().toPoint()))
        veilTapped();
    event->accept();
}
