#pragma once

#include "platform/ui/ViewController.h"

#include <QList>
#include <functional>

class NavigationBar;
class QVariantAnimation;

// A stack of screens under a navigation bar. Pushing shows a new screen on top;
// popping removes the top screen (and deletes it later). Only the top screen is
// visible and takes part in appearance transitions. A pop of the root, or a pop to
// a screen that is not on the stack, does nothing.
class NavigationController : public ViewController
{
    Q_OBJECT
public:
    explicit NavigationController(ViewController *root = nullptr, QWidget *parent = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController *controller, bool animated);
    // Returns the popped screen (deleted later), or null when only the root is left.
    ViewController *popViewController(bool animated);
    // Pops every screen above controller; nothing when it is not on the stack.
    QList<ViewController *> popToViewController(ViewController *controller, bool animated);
    QList<ViewController *> popToRootViewController(bool animated);
    // Pops every screen above the one at index (0 is the root); nothing when out of range.
    QList<ViewController *> popToIndex(int index, bool animated);
    // Replaces the whole stack without a transition.
    void setViewControllers(const QList<ViewController *> &controllers);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    ViewController *rootViewController() const;

    NavigationBar *navigationBar() const { return m_bar; }
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, bool animated = false);

    // True while a push or pop transition runs.
    bool isTransitioning() const;

    // Places bar and top screen again (after a look or size change).
    void relayout();

signals:
    void stackChanged();

protected:
    QList<ViewController *> childrenForAppearance() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void finishTransition();
    void updateBar();
    QRect contentRectFor(ViewController *controller) const;
    void transition(ViewController *from, ViewController *to, bool forward, bool animated,
                    const QList<ViewController *> &removed);

    NavigationBar *m_bar = nullptr;
    QList<QPointer<ViewController>> m_stack;
    bool m_barHidden = false;
    QVariantAnimation *m_animation = nullptr;
    std::function<void()> m_finish;
};
