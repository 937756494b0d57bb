#include "platform/ui/ViewController.h"

#include "platform/UIAnimations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QResizeEvent>

namespace {
constexpr int kModalDurationMs = 300;

// A presented screen keeps the keys (Tab goes round its own controls only: it is a
// sub-window of the window it covers). It opens with the focus where it has set it,
// else in its first text field (typing at once is not lost), else on itself; when it
// goes, the focus goes back where it was when it came.
QHash<const ViewController *, QPointer<QWidget>> &focusBeforePresentation()
{
    static QHash<const ViewController *, QPointer<QWidget>> saved;
    return saved;
}

void takeFocusOnPresentation(ViewController *screen)
{
    const auto usable = [screen](QWidget *w) {
        return w && w != screen && screen->isAncestorOf(w) && w->isVisible() && w->isEnabled()
               && (w->focusPolicy() & Qt::TabFocus);
    };
    // Where the screen has put it.
    if (QWidget *own = screen->focusWidget(); usable(own)) {
        own->setFocus(Qt::OtherFocusReason);
        return;
    }
    for (QWidget *w = screen->nextInFocusChain(); w && w != screen; w = w->nextInFocusChain()) {
        auto *field = qobject_cast<QLineEdit *>(w);
        if (field && !field->isReadOnly() && usable(field)) {
            field->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    screen->setFocus(Qt::OtherFocusReason);
}

void giveFocusBack(ViewController *screen)
{
    const QPointer<QWidget> back = focusBeforePresentation().take(screen);
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != screen && !screen->isAncestorOf(focus))
        return; // the focus has gone elsewhere meanwhile
    if (back && back->window() == screen->window() && back->isVisible() && back->isEnabled()
        && !screen->isAncestorOf(back)) {
        // As a closed popup gives it back: its ring shows while the keyboard is in use.
        back->setFocus(Qt::PopupFocusReason);
    } else if (focus) {
        // It was nowhere: it goes nowhere, not to whatever Qt would pass it to.
        focus->clearFocus();
    }
}
} // namespace

ViewController::ViewController(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

ViewController::~ViewController()
{
    focusBeforePresentation().remove(this);
    // The children are deleted later by QWidget; by then this part of us is gone.
    for (ViewController *child : std::as_const(m_children))
        if (child)
            child->m_parentVC = nullptr;
    m_children.clear();
    if (m_parentVC)
        m_parentVC->m_children.removeAll(this);
    if (m_presenting && m_presenting->m_presented == this)
        m_presenting->m_presented = nullptr;
    if (m_presented) {
        m_presented->m_presenting = nullptr;
        delete m_presented.data();
    }
}

void ViewController::setTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
    emit titleChanged(title);
    if (m_navigationItem)
        emit m_navigationItem->changed();
}

NavigationItem *ViewController::navigationItem()
{
    if (!m_navigationItem)
        m_navigationItem = new NavigationItem(this);
    return m_navigationItem;
}

TabBarItem *ViewController::tabBarItem()
{
    if (!m_tabBarItem) {
        m_tabBarItem = new TabBarItem(this);
        m_tabBarItem->setTitle(m_title);
    }
    return m_tabBarItem;
}

void ViewController::setExtendsUnderTopBar(bool extends)
{
    m_extendsUnderTopBar = extends;
    if (auto *nav = navigationController())
        nav->relayout();
}

void ViewController::loadViewIfNeeded()
{
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    viewDidLoad();
    m_loading = false;
    m_loaded = true;
}

NavigationController *ViewController::navigationController() const
{
    for (ViewController *p = m_parentVC; p; p = p->m_parentVC)
        if (auto *nav = qobject_cast<NavigationController *>(p))
            return nav;
    return nullptr;
}

TabBarController *ViewController::tabBarController() const
{
    for (ViewController *p = m_parentVC; p; p = p->m_parentVC)
        if (auto *tab = qobject_cast<TabBarController *>(p))
            return tab;
    return nullptr;
}

void ViewController::addChildViewController(ViewController *child)
{
    if (!child || child == this || child->m_parentVC == this)
        return;
    child->removeFromParentViewController();
    child->m_parentVC = this;
    m_children.append(child);
    if (child->parentWidget() != this)
        child->setParent(this);
}

void ViewController::removeFromParentViewController()
{
    if (!m_parentVC)
        return;
    m_parentVC->m_children.removeAll(this);
    m_parentVC = nullptr;
}

ViewController *ViewController::outermost()
{
    ViewController *vc = this;
    while (vc->m_parentVC)
        vc = vc->m_parentVC;
    return vc;
}

ViewController *ViewController::presentingViewController() const
{
    const ViewController *vc = this;
    while (vc->m_parentVC)
        vc = vc->m_parentVC;
    return vc->m_presenting;
}

ViewController *ViewController::presentedViewController() const
{
    const ViewController *vc = this;
    while (vc->m_parentVC)
        vc = vc->m_parentVC;
    return vc->m_presented;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    if (appearing) {
        if (m_state == State::Appearing || m_state == State::Appeared)
            return;
        loadViewIfNeeded();
        m_state = State::Appearing;
        m_transitionAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_state == State::Disappearing || m_state == State::Disappeared)
            return;
        m_state = State::Disappearing;
        m_transitionAnimated = animated;
        viewWillDisappear(animated);
    }
    const QList<ViewController *> kids = childrenForAppearance();
    for (ViewController *child : kids)
        if (child)
            child->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition()
{
    if (m_state == State::Appearing) {
        m_state = State::Appeared;
        viewDidAppear(m_transitionAnimated);
    } else if (m_state == State::Disappearing) {
        m_state = State::Disappeared;
        viewDidDisappear(m_transitionAnimated);
    } else {
        return;
    }
    const QList<ViewController *> kids = childrenForAppearance();
    for (ViewController *child : kids)
        if (child)
            child->endAppearanceTransition();
}

bool ViewController::drivesOwnAppearance() const
{
    return isWindow() && !m_parentVC && !m_presenting;
}

void ViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (drivesOwnAppearance()) {
        beginAppearanceTransition(true, false);
        endAppearanceTransition();
    }
}

void ViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (drivesOwnAppearance() && !event->spontaneous()) {
        beginAppearanceTransition(false, false);
        endAppearanceTransition();
    }
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_modalHost && event->type() == QEvent::Resize && m_presenting)
        setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->size()));
    return QWidget::eventFilter(watched, event);
}

void ViewController::presentViewController(ViewController *controller, bool animated,
                                           const std::function<void()> &completion)
{
    if (!controller)
        return;
    ViewController *host = outermost();
    if (host->m_presented) {
        qWarning("ViewController: %s is already presenting a screen; the new one is not shown",
                 host->metaObject()->className());
        return;
    }
    if (controller->m_parentVC || controller->m_presenting) {
        qWarning("ViewController: the screen to present is already shown elsewhere");
        return;
    }
    // The presented screen covers the top-level widget that shows the host. As a
    // sub-window it keeps Tab among its own controls.
    QWidget *stage = host->isWindow() ? host : host->window();
    host->m_presented = controller;
    controller->m_presenting = host;
    controller->m_modalHost = stage;
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == stage)
        focusBeforePresentation()[controller] = focus;
    controller->setParent(stage, Qt::SubWindow);
    stage->installEventFilter(controller);
    const QRect full(QPoint(0, 0), stage->size());

    const bool anim = animated && UIAnimations::enabled();
    host->beginAppearanceTransition(false, anim);
    controller->beginAppearanceTransition(true, anim);
    controller->setGeometry(anim ? full.translated(0, full.height()) : full);
    controller->show();
    controller->raise();
    takeFocusOnPresentation(controller);

    QPointer<ViewController> hostGuard(host);
    QPointer<ViewController> guard(controller);
    auto finish = [hostGuard, guard, completion] {
        if (hostGuard)
            hostGuard->endAppearanceTransition();
        if (guard)
            guard->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (!anim) {
        finish();
        return;
    }
    auto *a = new QPropertyAnimation(controller, "pos", controller);
    a->setDuration(UIAnimations::duration(kModalDurationMs));
    a->setStartValue(full.translated(0, full.height()).topLeft());
    a->setEndValue(QPoint(0, 0));
    a->setEasingCurve(QEasingCurve::OutCubic);
    controller->m_presentationFinish = finish;
    controller->m_presentationAnimation = a;
    connect(a, &QPropertyAnimation::finished, controller, [controller] { controller->finishPresentation(); });
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewController::finishPresentation()
{
    const std::function<void()> finish = std::move(m_presentationFinish);
    m_presentationFinish = nullptr;
    if (QAbstractAnimation *running = m_presentationAnimation) {
        m_presentationAnimation = nullptr;
        running->disconnect(this);
        running->stop(); // deletes it
        move(0, 0);
    }
    if (finish)
        finish();
}

void ViewController::dismissViewController(bool animated, const std::function<void()> &completion)
{
    ViewController *self = outermost();
    ViewController *target = self->m_presented ? self->m_presented.data() : self;
    // Presentations still sliding in end first (their completions run).
    for (ViewController *p = target; p; p = p->m_presented)
        p->finishPresentation();
    ViewController *presenter = target->m_presenting;
    if (!presenter) {
        if (completion)
            completion();
        return;
    }
    // Screens presented in turn by the target go first, without a transition.
    QList<ViewController *> above;
    for (ViewController *p = target->m_presented; p; p = p->m_presented)
        above.append(p);
    for (int i = above.size() - 1; i >= 0; --i) {
        ViewController *p = above.at(i);
        p->beginAppearanceTransition(false, false);
        p->hide();
        p->endAppearanceTransition();
        if (p->m_presenting)
            p->m_presenting->m_presented = nullptr;
        p->m_presenting = nullptr;
        p->deleteLater();
    }
    if (!above.isEmpty()) {
        // The target was hidden behind them; it counts as shown again for a moment.
        target->beginAppearanceTransition(true, false);
        target->endAppearanceTransition();
    }

    const bool anim = animated && UIAnimations::enabled();
    target->beginAppearanceTransition(false, anim);
    presenter->beginAppearanceTransition(true, anim);

    QPointer<ViewController> targetGuard(target);
    QPointer<ViewController> presenterGuard(presenter);
    auto finish = [targetGuard, presenterGuard, completion] {
        if (targetGuard) {
            giveFocusBack(targetGuard);
            targetGuard->hide();
            if (targetGuard->m_modalHost)
                targetGuard->m_modalHost->removeEventFilter(targetGuard);
            targetGuard->endAppearanceTransition();
            if (targetGuard->m_presenting)
                targetGuard->m_presenting->m_presented = nullptr;
            targetGuard->m_presenting = nullptr;
            targetGuard->deleteLater();
        }
        if (presenterGuard)
            presenterGuard->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (!anim) {
        finish();
        return;
    }
    auto *a = new QPropertyAnimation(target, "pos", target);
    a->setDuration(UIAnimations::duration(kModalDurationMs));
    a->setStartValue(target->pos());
    a->setEndValue(QPoint(0, target->height()));
    a->setEasingCurve(QEasingCurve::InCubic);
    connect(a, &QPropertyAnimation::finished, target, finish);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewController::handFocusOver(ViewController *from, ViewController *to, QWidget *scope)
{
    if (!to)
        return;
    const auto within = [](const QWidget *outer, const QWidget *w) {
        return outer && (w == outer || outer->isAncestorOf(w));
    };
    QWidget *focus = QApplication::focusWidget();
    if (focus) {
        if (focus->window() != to->window() || within(to, focus))
            return;
        const bool inFrom = within(from, focus);
        if (!inFrom && !within(scope, focus))
            return;
        if (inFrom)
            from->m_focusWhenLeft = focus;
    }
    const auto usable = [to](QWidget *w) {
        return w && w != to && to->isAncestorOf(w) && w->isVisibleTo(to) && w->isEnabled();
    };
    if (usable(to->m_focusWhenLeft)) {
        // Back as it came from the keys or a click: its ring shows while the keys are in use.
        to->m_focusWhenLeft->setFocus(Qt::PopupFocusReason);
    } else if (QWidget *own = to->focusWidget(); usable(own)) {
        own->setFocus(Qt::OtherFocusReason);
    } else {
        to->setFocus(Qt::OtherFocusReason);
    }
}
