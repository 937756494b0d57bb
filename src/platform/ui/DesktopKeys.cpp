#include "platform/ui/DesktopKeys.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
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

// +1 for the next tab (Ctrl+Tab, Ctrl+PgDown), -1 for the one before (Ctrl+Shift+Tab,
// Ctrl+PgUp), 0 for any other key.
int tabStep(const QKeyEvent *key, Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return 0;
    const bool shift = modifiers & Qt::ShiftModifier;
    switch (key->key()) {
    case Qt::Key_Tab:
        return shift ? -1 : 1;
    case Qt::Key_Backtab:
        return -1;
    case Qt::Key_PageDown:
        return shift ? 0 : 1;
    case Qt::Key_PageUp:
        return shift ? 0 : -1;
    default:
        return 0;
    }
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

// The cancel button of the screen in front, when the user can press it now (Escape
// only: Alt+Left goes back, it does not cancel).
QAbstractButton *cancelButton(QWidget *window)
{
    if (somethingIsUp(window))
        return nullptr;
    NavigationController *stack = DesktopKeys::frontStack(window);
    ViewController *top = stack ? stack->topViewController() : nullptr;
    if (!top)
        return nullptr;
    for (QWidget *w : {top->navigationItem()->leftBarButtonItem(), top->navigationItem()->rightBarButtonItem()}) {
        auto *button = qobject_cast<QAbstractButton *>(w);
        if (button && button->property("cancelsScreen").toBool() && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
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

// The pull-to-refresh header of the list the user sees on the screen in front: the
// first table with a header that shows some of itself.
RefreshControl *frontRefreshHeader(QWidget *window)
{
    if (somethingIsUp(window))
        return nullptr;
    QWidget *front = window;
    if (NavigationController *stack = DesktopKeys::frontStack(window))
        if (ViewController *top = stack->topViewController())
            front = top;
    // A paged screen keeps its other pages beside the one in view.
    for (TableView *table : front->findChildren<TableView *>()) {
        if (!table->refreshHeader() || !table->isVisible())
            continue;
        const QRect shown(table->mapTo(front, QPoint(0, 0)), table->size());
        if (shown.intersected(front->rect()).width() > table->width() / 2)
            return table->refreshHeader();
    }
    return nullptr;
}

ViewController *rootScreenOf(QWidget *widget);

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

        if (const int step = tabStep(key, modifiers)) {
            if (!first || somethingIsUp(widget->window()))
                return false;
            TabBarController *tabs = DesktopKeys::frontTabs(widget->window());
            const int count = tabs ? tabs->tabBar()->count() : 0;
            if (count < 2)
                return false;
            if (QAbstractButton *button = tabs->tabBar()->buttonAt((tabs->selectedIndex() + step + count) % count))
                button->click();
            return true;
        }
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(modifiers & ~Qt::ShiftModifier)
            && first && (!focus || focus == widget->window()) && !somethingIsUp(widget->window())) {
            // No control has the focus while a screen is presented: Tab begins in that
            // screen, never in the ones it covers.
            ViewController *front = rootScreenOf(widget->window());
            while (front && front->presentedViewController())
                front = front->presentedViewController();
            if (front && front != rootScreenOf(widget->window())) {
                front->setFocus(Qt::OtherFocusReason);
                QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers());
                QApplication::sendEvent(front, &again);
                return true;
            }
        }
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && modifiers == Qt::NoModifier && first
            && !somethingIsUp(widget->window()) && (!focus || qobject_cast<ViewController *>(focus))) {
            // No control has the focus: the arrows begin where Tab would.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(focus ? focus : widget->window(), &tab);
            return true;
        }
        if (isBackKey(key, modifiers)) {
            // Escape once no widget took it; Alt+Left before a widget does.
            const bool now = key->key() == Qt::Key_Escape ? last : first;
            if (!now || key->isAutoRepeat())
                return false;
            QAbstractButton *back = backArrow(widget->window());
            if (!back && key->key() == Qt::Key_Escape)
                back = cancelButton(widget->window());
            if (!back)
                return false;
            back->click();
            return true;
        }
        if (key->matches(QKeySequence::Refresh) || (key->key() == Qt::Key_F5 && modifiers == Qt::NoModifier)) {
            // Reload: the list in front is pulled, once no widget took the key.
            if (!last || key->isAutoRepeat())
                return false;
            RefreshControl *header = frontRefreshHeader(widget->window());
            if (!header)
                return false;
            header->beginRefreshing();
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

// The screen at the root of the window of widget.
ViewController *rootScreenOf(QWidget *widget)
{
    QWidget *window = widget ? widget->window() : nullptr;
    if (auto *w = qobject_cast<Window *>(window))
        return w->rootViewController();
    return qobject_cast<ViewController *>(window);
}

} // namespace

void DesktopKeys::install()
{
    if (g_filter || !qApp)
        return;
    g_filter = new KeyFilter(qApp);
    qApp->installEventFilter(g_filter);
}

TabBarController *DesktopKeys::frontTabs(QWidget *widget)
{
    ViewController *vc = rootScreenOf(widget);
    TabBarController *found = nullptr;
    while (vc) {
        if (ViewController *presented = vc->presentedViewController()) {
            vc = presented;
            found = nullptr;
        } else if (auto *tabs = qobject_cast<TabBarController *>(vc)) {
            found = tabs;
            vc = tabs->selectedViewController();
        } else if (auto *stack = qobject_cast<NavigationController *>(vc)) {
            vc = stack->topViewController();
        } else {
            break;
        }
    }
    return found && !found->isTabBarHidden() ? found : nullptr;
}

NavigationController *DesktopKeys::frontStack(QWidget *widget)
{
    ViewController *vc = rootScreenOf(widget);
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
