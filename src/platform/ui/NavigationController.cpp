#include "platform/ui/NavigationController.h"

#include "platform/UIAnimations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"

#include <QResizeEvent>
#include <QVariantAnimation>

namespace {
constexpr int kPushDurationMs = 300;
}

NavigationController::NavigationController(ViewController *root, QWidget *parent)
    : ViewController(parent)
{
    m_bar = new NavigationBar(this);
    connect(m_bar, &NavigationBar::backRequested, this, [this] { popViewController(true); });
    connect(m_bar, &NavigationBar::lookChanged, this, &NavigationController::relayout);
    if (root)
        pushViewController(root, false);
}

NavigationController::~NavigationController()
{
    if (m_animation)
        m_animation->stop();
}

QList<ViewController *> NavigationController::viewControllers() const
{
    QList<ViewController *> out;
    for (const auto &p : m_stack)
        if (p)
            out.append(p);
    return out;
}

ViewController *NavigationController::topViewController() const
{
    for (int i = m_stack.size() - 1; i >= 0; --i)
        if (m_stack.at(i))
            return m_stack.at(i);
    return nullptr;
}

ViewController *NavigationController::rootViewController() const
{
    const QList<ViewController *> list = viewControllers();
    return list.isEmpty() ? nullptr : list.first();
}

QList<ViewController *> NavigationController::childrenForAppearance() const
{
    ViewController *top = topViewController();
    return top ? QList<ViewController *> {top} : QList<ViewController *> {};
}

bool NavigationController::isTransitioning() const
{
    return static_cast<bool>(m_finish);
}

void NavigationController::finishTransition()
{
    if (!m_finish)
        return;
    auto f = std::move(m_finish);
    m_finish = nullptr;
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
    f();
}

QRect NavigationController::contentRectFor(ViewController *controller) const
{
    const int barH = m_bar->height();
    if (m_barHidden || (controller && controller->extendsUnderTopBar() && m_bar->isTransparent()))
        return rect();
    return QRect(0, barH, width(), std::max(0, height() - barH));
}

void NavigationController::relayout()
{
    m_bar->setGeometry(0, 0, width(), m_bar->height());
    m_bar->setVisible(!m_barHidden);
    m_bar->raise();
    if (isTransitioning())
        return;
    if (ViewController *top = topViewController())
        top->setGeometry(contentRectFor(top));
}

void NavigationController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    finishTransition();
    relayout();
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated)
{
    Q_UNUSED(animated)
    m_barHidden = hidden;
    relayout();
}

void NavigationController::updateBar()
{
    const QList<ViewController *> list = viewControllers();
    ViewController *top = list.isEmpty() ? nullptr : list.last();
    QString backTitle;
    if (list.size() > 1)
        backTitle = list.at(list.size() - 2)->title().isNull() ? QStringLiteral("") : list.at(list.size() - 2)->title();
    m_bar->setItem(top ? top->navigationItem() : nullptr, top ? top->title() : QString(), backTitle);
}

void NavigationController::pushViewController(ViewController *controller, bool animated)
{
    if (!controller || viewControllers().contains(controller)) {
        qWarning("NavigationController: a screen can be pushed only once");
        return;
    }
    finishTransition();
    ViewController *from = topViewController();
    addChildViewController(controller);
    controller->hide();
    m_stack.append(controller);
    connect(controller, &ViewController::titleChanged, this, [this, controller] {
        if (controller == topViewController())
            updateBar();
    });
    // A stack that is not on screen loads the screen when it appears.
    if (isAppearingOrOnScreen())
        controller->loadViewIfNeeded();
    transition(from, controller, true, animated && from != nullptr, {});
    emit stackChanged();
}

ViewController *NavigationController::popViewController(bool animated)
{
    finishTransition();
    const QList<ViewController *> list = viewControllers();
    if (list.size() < 2)
        return nullptr;
    const QList<ViewController *> removed = popToIndex(list.size() - 2, animated);
    return removed.isEmpty() ? nullptr : removed.first();
}

QList<ViewController *> NavigationController::popToViewController(ViewController *controller, bool animated)
{
    const int index = viewControllers().indexOf(controller);
    if (index < 0)
        return {};
    return popToIndex(index, animated);
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated)
{
    return popToIndex(0, animated);
}

QList<ViewController *> NavigationController::popToIndex(int index, bool animated)
{
    finishTransition();
    const QList<ViewController *> list = viewControllers();
    if (index < 0 || index >= list.size() - 1)
        return {};
    ViewController *from = list.last();
    ViewController *to = list.at(index);
    const QList<ViewController *> removed = list.mid(index + 1);
    m_stack.clear();
    for (int i = 0; i <= index; ++i)
        m_stack.append(list.at(i));
    transition(from, to, false, animated, removed);
    emit stackChanged();
    return removed;
}

void NavigationController::setViewControllers(const QList<ViewController *> &controllers)
{
    finishTransition();
    const QList<ViewController *> old = viewControllers();
    ViewController *from = old.isEmpty() ? nullptr : old.last();
    QList<ViewController *> removed;
    for (ViewController *vc : old)
        if (!controllers.contains(vc))
            removed.append(vc);
    m_stack.clear();
    for (ViewController *vc : controllers) {
        if (!vc)
            continue;
        if (vc->parentViewController() != this) {
            addChildViewController(vc);
            vc->hide();
            connect(vc, &ViewController::titleChanged, this, [this, vc] {
                if (vc == topViewController())
                    updateBar();
            });
        }
        m_stack.append(vc);
    }
    ViewController *to = topViewController();
    if (from == to) {
        for (ViewController *vc : removed) {
            vc->removeFromParentViewController();
            vc->deleteLater();
        }
        updateBar();
        relayout();
    } else {
        transition(from, to, true, false, removed);
    }
    emit stackChanged();
}

void NavigationController::transition(ViewController *from, ViewController *to, bool forward, bool animated,
                                      const QList<ViewController *> &removed)
{
    const bool onScreen = isOnScreen() || isVisible();
    const bool anim = animated && onScreen && UIAnimations::enabled() && from && to && width() > 0;
    // Also while the stack itself is still coming on screen (a screen pushed during the
    // stack's own presentation must load and appear like any other).
    const bool drive = isAppearingOrOnScreen();
    if (drive) {
        if (from)
            from->beginAppearanceTransition(false, anim);
        if (to)
            to->beginAppearanceTransition(true, anim);
    }
    updateBar();
    relayout();
    if (to) {
        to->setGeometry(contentRectFor(to));
        to->show();
        to->raise();
        // The keys go on in the screen in front (back where they were, after a pop).
        if (from != to)
            handFocusOver(from, to, this);
    }
    m_bar->raise();

    QPointer<ViewController> fromGuard(from);
    QPointer<ViewController> toGuard(to);
    QList<QPointer<ViewController>> removedGuards;
    for (ViewController *vc : removed)
        removedGuards.append(vc);
    m_finish = [this, fromGuard, toGuard, removedGuards, drive] {
        if (fromGuard && fromGuard != toGuard)
            fromGuard->hide();
        if (drive) {
            if (fromGuard)
                fromGuard->endAppearanceTransition();
            if (toGuard)
                toGuard->endAppearanceTransition();
        }
        for (const auto &vc : removedGuards) {
            if (!vc)
                continue;
            vc->hide();
            vc->removeFromParentViewController();
            vc->deleteLater();
        }
        relayout();
    };
    if (!anim) {
        finishTransition();
        return;
    }
    const QRect target = contentRectFor(to);
    const int w = width();
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(UIAnimations::duration(kPushDurationMs));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    const QRect fromRect = from->geometry();
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [fromGuard, toGuard, target, fromRect, w, forward](const QVariant &v) {
                const qreal t = v.toReal();
                if (forward) {
                    if (toGuard)
                        toGuard->move(target.x() + int((1 - t) * w), target.y());
                    if (fromGuard)
                        fromGuard->move(fromRect.x() - int(t * w / 3), fromRect.y());
                } else {
                    if (toGuard)
                        toGuard->move(target.x() - int((1 - t) * w / 3), target.y());
                    if (fromGuard) {
                        fromGuard->raise();
                        fromGuard->move(fromRect.x() + int(t * w), fromRect.y());
                    }
                }
            });
    connect(m_animation, &QVariantAnimation::finished, this, &NavigationController::finishTransition);
    m_animation->start();
}
