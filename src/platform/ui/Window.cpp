#include "platform/ui/Window.h"

#include "platform/ui/DesktopKeys.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/ViewController.h"

#include <QEvent>
#include <QGuiApplication>
#include <QShowEvent>

namespace {
QPointer<Window> g_keyWindow;
}

Window::Window(QWidget *parent)
    : QWidget(parent)
{
    FocusRing::install();
    DesktopKeys::install();
    PopupView::rememberFocus();
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
}

Window::~Window()
{
    if (g_keyWindow == this)
        g_keyWindow = nullptr;
}

Window *Window::keyWindow()
{
    return g_keyWindow;
}

void Window::setRootViewController(ViewController *controller)
{
    if (controller == m_root)
        return;
    ViewController *old = m_root;
    const bool onScreen = isVisible();
    if (old && onScreen)
        old->beginAppearanceTransition(false, false);
    m_root = controller;
    if (controller) {
        controller->setParent(this);
        controller->setGeometry(rect());
        if (onScreen)
            controller->beginAppearanceTransition(true, false);
        controller->show();
        controller->lower();
    }
    if (old) {
        old->hide();
        if (onScreen)
            old->endAppearanceTransition();
        old->deleteLater();
    }
    if (controller && onScreen)
        controller->endAppearanceTransition();
    emit rootViewControllerChanged(controller);
}

void Window::makeKeyAndVisible()
{
    g_keyWindow = this;
    show();
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        raise();
    activateWindow();
}

void Window::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_root)
        m_root->setGeometry(rect());
}

void Window::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_root && !event->spontaneous()) {
        m_root->beginAppearanceTransition(true, false);
        m_root->endAppearanceTransition();
    }
}

void Window::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_root && !event->spontaneous()) {
        m_root->beginAppearanceTransition(false, false);
        m_root->endAppearanceTransition();
    }
}

bool Window::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (!m_active) {
            m_active = true;
            const bool returning = m_everActive;
            m_everActive = true;
            emit didBecomeActive(returning);
        }
        break;
    case QEvent::WindowDeactivate:
        if (m_active) {
            m_active = false;
            emit didResignActive();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
