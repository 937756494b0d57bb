#include "platform/ui/TabBarController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarItem.h"

TabBarController::TabBarController(QWidget *parent)
    : ViewController(parent)
{
    m_tabBar = new TabBar(this);
    connect(m_tabBar, &TabBar::tapped, this, &TabBarController::setSelectedIndex);
}

QList<ViewController *> TabBarController::viewControllers() const
{
    QList<ViewController *> out;
    for (const auto &p : m_controllers)
        if (p)
            out.append(p);
    return out;
}

ViewController *TabBarController::selectedViewController() const
{
    return m_selected >= 0 && m_selected < m_controllers.size() ? m_controllers.at(m_selected).data() : nullptr;
}

QList<ViewController *> TabBarController::childrenForAppearance() const
{
    ViewController *vc = selectedViewController();
    return vc ? QList<ViewController *> {vc} : QList<ViewController *> {};
}

void TabBarController::setViewControllers(const QList<ViewController *> &controllers)
{
    ViewController *old = selectedViewController();
    const bool drive = isAppearingOrOnScreen();
    if (old && drive) {
        old->beginAppearanceTransition(false, false);
        old->endAppearanceTransition();
    }
    for (const auto &vc : std::as_const(m_controllers))
        if (vc && !controllers.contains(vc)) {
            vc->removeFromParentViewController();
            vc->deleteLater();
        }
    m_controllers.clear();
    QList<TabBarItem *> items;
    for (ViewController *vc : controllers) {
        addChildViewController(vc);
        vc->hide();
        m_controllers.append(vc);
        items.append(vc->tabBarItem());
        if (auto *nav = qobject_cast<NavigationController *>(vc))
            connect(nav, &NavigationController::stackChanged, this, &TabBarController::relayout, Qt::UniqueConnection);
    }
    m_tabBar->setItems(items);
    m_selected = -1;
    if (!m_controllers.isEmpty()) {
        m_selected = 0;
        ViewController *first = m_controllers.first();
        if (drive)
            first->beginAppearanceTransition(true, false);
        first->show();
        if (drive)
            first->endAppearanceTransition();
    }
    m_tabBar->setSelectedIndex(m_selected);
    relayout();
}

void TabBarController::setSelectedIndex(int index)
{
    if (index < 0 || index >= m_controllers.size() || !m_controllers.at(index))
        return;
    if (index == m_selected)
        return;
    ViewController *from = selectedViewController();
    ViewController *to = m_controllers.at(index);
    const bool drive = isAppearingOrOnScreen();
    if (drive && from)
        from->beginAppearanceTransition(false, false);
    // Selected before it is told: a screen that presents another one while it
    // appears must be the one that disappears behind it.
    m_selected = index;
    if (drive)
        to->beginAppearanceTransition(true, false);
    m_tabBar->setSelectedIndex(index);
    relayout();
    to->show();
    // The keys go on in the tab in front, where the user left them there.
    handFocusOver(from, to, this);
    if (from)
        from->hide();
    if (drive) {
        if (from)
            from->endAppearanceTransition();
        to->endAppearanceTransition();
    }
    emit selectedIndexChanged(index);
}

bool TabBarController::isTabBarHidden() const
{
    auto *nav = qobject_cast<NavigationController *>(selectedViewController());
    if (!nav)
        return false;
    const QList<ViewController *> stack = nav->viewControllers();
    for (int i = 1; i < stack.size(); ++i)
        if (stack.at(i)->hidesBottomBarWhenPushed())
            return true;
    return false;
}

void TabBarController::relayout()
{
    const bool hidden = isTabBarHidden();
    const int barH = hidden ? 0 : TabBar::kHeight;
    m_tabBar->setVisible(!hidden);
    m_tabBar->setGeometry(0, height() - TabBar::kHeight, width(), TabBar::kHeight);
    m_tabBar->raise();
    for (const auto &vc : std::as_const(m_controllers))
        if (vc)
            vc->setGeometry(0, 0, width(), std::max(0, height() - barH));
}

void TabBarController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    relayout();
}
