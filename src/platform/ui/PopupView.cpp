#include "platform/ui/PopupView.h"

#include "platform/ui/Window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
// Popups shown and not yet closed, oldest first.
QList<QPointer<PopupView>> &registry()
{
    static QList<QPointer<PopupView>> list;
    return list;
}

// The widget that had the focus last (rememberFocus).
QPointer<QWidget> &lastFocus()
{
    static QPointer<QWidget> widget;
    return widget;
}
} // namespace

void PopupView::rememberFocus()
{
    static bool installed = false;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget *, QWidget *now) {
        // A popup's own focus is not a screen's.
        for (QWidget *w = now; w; w = w->parentWidget())
            if (qobject_cast<PopupView *>(w))
                return;
        if (now)
            lastFocus() = now;
    });
}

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

bool PopupView::isShownOver(const QWidget *window)
{
    for (PopupView *popup : shownPopupViews())
        if (popup->window() == window)
            return true;
    return false;
}

void PopupView::addButtons(const QStringList &titles, int cancelIndex, const QString &namePrefix,
                           const std::function<QString(int)> &styleSheetOf)
{
    m_buttonTitles = titles;
    m_cancelIndex = cancelIndex;
    for (int i = 0; i < titles.size(); ++i) {
        auto *b = new QPushButton(titles.at(i), this);
        b->setObjectName(namePrefix + QString::number(i));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(styleSheetOf(i));
        // The buttons fill the box to its rounded edges: their focus shows inside.
        b->setProperty("focusRingInside", true);
        b->setProperty("focusRingRadius", 10.0);
        connect(b, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        m_buttons.append(b);
    }
}

void PopupView::watchDelegate(QObject *delegateObject)
{
    m_delegateGuard = delegateObject;
    m_delegateIsObject = delegateObject != nullptr;
}

QString PopupView::buttonTitleAtIndex(int index) const
{
    return m_buttonTitles.value(index);
}

QAbstractButton *PopupView::buttonAtIndex(int index) const
{
    return m_buttons.value(index);
}

void PopupView::clickButtonAtIndex(int index)
{
    if (index >= 0 && index < m_buttons.size())
        finish(index);
}

void PopupView::cancel()
{
    if (m_cancelIndex >= 0)
        clickButtonAtIndex(m_cancelIndex);
    else if (m_leavableWithoutChoice)
        finish(-1);
}

void PopupView::finish(int index)
{
    if (m_clicked)
        return;
    m_clicked = true;
    close();
    emit clickedButtonAtIndex(index);
    reportToDelegate(index);
    if (m_handler)
        m_handler(index);
}

int PopupView::defaultButtonIndex() const
{
    if (m_buttons.size() == 1)
        return 0;
    if (m_buttons.size() == 2 && m_cancelIndex >= 0)
        return 1 - m_cancelIndex;
    return -1;
}

QList<PopupView *> PopupView::shownPopupViews()
{
    QList<PopupView *> out;
    for (const auto &popup : std::as_const(registry()))
        if (popup && popup->isShown())
            out.append(popup);
    return out;
}

void PopupView::showOver(QWidget *host)
{
    registry().append(this);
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
    m_focusBefore = QApplication::focusWidget();
    if (!m_focusBefore) {
        // Given up just before (a form sent on Return): the field it left.
        QWidget *last = lastFocus();
        if (last && last->window() == target && last->isVisible() && last->isEnabled())
            m_focusBefore = last;
    }
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

void PopupView::close()
{
    registry().removeAll(this);
    if (!m_shown)
        return;
    m_shown = false;
    if (m_host)
        m_host->removeEventFilter(this);
    // The focus goes back before the popup hides, so that Qt does not pass it on to
    // whatever widget comes next.
    if (QWidget *focus = QApplication::focusWidget(); focus && (focus == this || isAncestorOf(focus))) {
        if (m_focusBefore && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::PopupFocusReason);
        else
            focus->clearFocus();
    }
    hide();
    deleteLater();
}

bool PopupView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    if (watched == m_host && event->type() == QEvent::ChildAdded && m_shown) {
        // Stay above screens presented after the popup was shown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_shown)
                    raise();
            },
            Qt::QueuedConnection);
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

void PopupView::keyPressEvent(QKeyEvent *event)
{
    int index = -1;
    // A popup keeps its keys: they never reach the screens below it.
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        cancel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        auto *focused = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        index = m_buttons.indexOf(focused);
        if (index < 0 && focused && isAncestorOf(focused) && focused->isEnabled()) {
            // A control of what the popup shows (a calendar's month) is pressed as by Space.
            event->accept();
            if (!event->isAutoRepeat())
                focused->click();
            return;
        }
        if (index < 0)
            index = defaultButtonIndex();
        break;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (index >= 0)
        clickButtonAtIndex(index);
}

bool PopupView::focusNextPrevChild(bool next)
{
    QList<QAbstractButton *> order;
    for (QAbstractButton *b : std::as_const(m_buttons))
        if (b->isVisible() && b->isEnabled())
            order.append(b);
    if (order.isEmpty())
        return true;
    const qsizetype at = order.indexOf(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    qsizetype to;
    if (at < 0)
        to = next ? 0 : order.size() - 1;
    else
        to = (at + (next ? 1 : -1) + order.size()) % order.size();
    order.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}
