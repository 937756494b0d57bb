#include "platform/ui/TapGestureRecognizer.h"

#include <QMouseEvent>

TapGestureRecognizer *TapGestureRecognizer::attach(QWidget *view, Action action)
{
    return view ? new TapGestureRecognizer(view, std::move(action)) : nullptr;
}

TapGestureRecognizer::TapGestureRecognizer(QWidget *view, Action action)
    : QObject(view)
    , m_view(view)
    , m_action(std::move(action))
{
    view->installEventFilter(this);
}

bool TapGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        m_pressed = true;
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        const bool tapped = m_pressed && m_view->rect().contains(mouse->position().toPoint());
        m_pressed = false;
        if (tapped && m_action)
            m_action(m_view);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
