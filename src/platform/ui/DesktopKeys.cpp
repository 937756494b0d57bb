#include "platform/ui/DesktopKeys.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Whether a signal of an object has a receiver. QObject keeps the question to the
// object itself; a member pointer named through a class of our own asks it from outside.
struct SignalProbe : QObject
{
    static bool isConnected(const QObject *object, const QMetaMethod &signal)
    {
        return (object->*(&SignalProbe::isSignalConnected))(signal);
    }
};

template<class T>
T *ancestorOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (T *found = qobject_cast<T *>(w))
            return found;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

// A pop-up list or a modal dialog has the keys, or a popup of the kit covers the window.
bool somethingIsUp(QWidget *window)
{
    return QApplication::activePopupWidget() || QApplication::activeModalWidget() || PopupView::isShownOver(window);
}

bool isBackKey(const QKeyEvent *key, Qt::KeyboardModifiers modifiers)
{
    return (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
           || (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier);
}

bool isReturnKey(const QKeyEvent *key, Qt::KeyboardModifiers modifiers)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// The back arrow of the stack in front, when the user can press it now.
QAbstractButton *backArrow(QWidget *window)
{
    if (somethingIsUp(window))
        return nullptr;
    NavigationController *stack = DesktopKeys::frontStack(window);
    if (!stack || stack->viewControllers().size() < 2)
        return nullptr;
    QAbstractButton *back = stack->navigationBar()->backButton();
    return back->isVisible() && back->isEnabled() ? back : nullptr;
}

// A button that Return presses: one that does something (not a check box or a radio
// button), outside popups and dialogs, which answer Return themselves.
bool returnPresses(QAbstractButton *button)
{
    if (!button->isVisible() || !button->isEnabled())
        return false;
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
        return false;
    if (ancestorOf<PopupView>(button) || qobject_cast<QDialog *>(button->window()))
        return false;
    if (auto *push = qobject_cast<QPushButton *>(button); push && (push->autoDefault() || push->isDefault()))
        return false;
    return true;
}

bool isTextInput(QWidget *w)
{
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly();
    if (auto *text = qobject_cast<QTextEdit *>(w))
        return !text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return !plain->isReadOnly();
    return false;
}

// The button that sends the one-field form holding field: the only push button of a
// screen whose only text input is field. Null when the screen has more, or answers
// the field's Return itself.
QAbstractButton *formButton(QLineEdit *field)
{
    if (!field->isVisible() || !field->isEnabled() || field->isReadOnly())
        return nullptr;
    if (SignalProbe::isConnected(field, QMetaMethod::fromSignal(&QLineEdit::returnPressed)))
        return nullptr;
    ViewController *screen = ancestorOf<ViewController>(field);
    if (!screen)
        return nullptr;
    for (QWidget *w : screen->findChildren<QWidget *>()) {
        if (w != field && w->isVisible() && w->isEnabled() && isTextInput(w))
            return nullptr;
    }
    QAbstractButton *only = nullptr;
    for (QPushButton *b : screen->findChildren<QPushButton *>()) {
        if (!b->isVisible() || !b->isEnabled())
            continue;
        if (only)
            return nullptr;
        only = b;
    }
    return only && returnPresses(only) ? only : nullptr;
}

class KeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        QWidget *focus = QApplication::focusWidget();
        // Qt offers a key to the widget with the focus and then to each parent that
        // leaves it, up to the window; this filter sees every step.
        const bool first = widget == focus || (widget->isWindow() && (!focus || focus->window() != widget));
        const bool last = widget->isWindow();

        if (isBackKey(key, modifiers)) {
            // Escape once no widget took it; Alt+Left before a widget does.
            const bool now = key->key() == Qt::Key_Escape ? last : first;
            if (!now || key->isAutoRepeat())
                return false;
            QAbstractButton *back = backArrow(widget->window());
            if (!back)
                return false;
            back->click();
            return true;
        }
        if (isReturnKey(key, modifiers)) {
            if (first && widget == focus) {
                auto *button = qobject_cast<QAbstractButton *>(widget);
                if (button && returnPresses(button)) {
                    // Held down, the key presses once.
                    if (!key->isAutoRepeat())
                        button->click();
                    return true;
                }
            }
            // A text field has had the key (and said so through returnPressed).
            if (last && !key->isAutoRepeat() && !somethingIsUp(widget)) {
                auto *field = qobject_cast<QLineEdit *>(focus);
                if (field && field->window() == widget) {
                    if (QAbstractButton *send = formButton(field)) {
                        send->click();
                        return true;
                    }
                }
            }
        }
        return false;
    }
};

QPointer<KeyFilter> g_filter;

} // namespace

void DesktopKeys::install()
{
    if (g_filter || !qApp)
        return;
    g_filter = new KeyFilter(qApp);
    qApp->installEventFilter(g_filter);
}

NavigationController *DesktopKeys::frontStack(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    ViewController *vc = nullptr;
    if (auto *w = qobject_cast<Window *>(window))
        vc = w->rootViewController();
    else
        vc = qobject_cast<ViewController *>(window);
    NavigationController *found = nullptr;
    while (vc) {
        // A screen presented over a stack is in front of it.
        while (ViewController *presented = vc->presentedViewController()) {
            vc = presented;
            found = nullptr;
        }
        if (auto *stack = qobject_cast<NavigationController *>(vc)) {
            found = stack;
            vc = stack->topViewController();
        } else if (auto *tabs = qobject_cast<TabBarController *>(vc)) {
            vc = tabs->selectedViewController();
        } else {
            break;
        }
    }
    return found;
}
