#include "platform/ui/KeyboardManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {
bool isTextInput(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}
} // namespace

KeyboardManager *KeyboardManager::sharedInstance()
{
    static KeyboardManager *m = new KeyboardManager;
    return m;
}

KeyboardManager::KeyboardManager() = default;

void KeyboardManager::setEnabled(bool enabled)
{
    m_enabled = enabled;
    updateFilter();
}

void KeyboardManager::setShouldResignOnTouchOutside(bool resign)
{
    m_resignOnTouchOutside = resign;
    updateFilter();
}

void KeyboardManager::updateFilter()
{
    const bool want = m_enabled && m_resignOnTouchOutside && qApp;
    if (want == m_filtering)
        return;
    m_filtering = want;
    if (want)
        qApp->installEventFilter(this);
    else if (qApp)
        qApp->removeEventFilter(this);
}

bool KeyboardManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        QWidget *focus = QApplication::focusWidget();
        auto *target = static_cast<QWidget *>(watched);
        if (focus && isTextInput(focus) && !isTextInput(target) && target->window() == focus->window())
            focus->clearFocus();
    }
    return QObject::eventFilter(watched, event);
}
