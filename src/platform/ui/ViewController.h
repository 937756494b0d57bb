#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class NavigationController;
class QAbstractAnimation;
class NavigationItem;
class TabBarController;
class TabBarItem;

// A screen. The widget itself is the screen's view. Its lifecycle follows the
// phone's: viewDidLoad once, before the screen is first shown (or when
// loadViewIfNeeded() is called), then viewWillAppear / viewDidAppear each time it
// comes on screen and viewWillDisappear / viewDidDisappear each time it leaves.
// The containers (NavigationController, TabBarController, Window and modal
// presentation) drive these calls; a screen shown on its own as a top-level widget
// drives them from its show and hide events.
//
// Ownership: a container owns the screens it holds. A screen popped from a
// navigation stack or dismissed after a modal presentation is deleted later from
// the event loop; callers that keep a pointer use QPointer.
class ViewController : public QWidget
{
    Q_OBJECT
public:
    explicit ViewController(QWidget *parent = nullptr);
    ~ViewController() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);

    NavigationItem *navigationItem();
    TabBarItem *tabBarItem();

    // The tab bar is hidden while this screen is on a navigation stack above its root.
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // Whether the view reaches under a transparent navigation bar (true by default).
    bool extendsUnderTopBar() const { return m_extendsUnderTopBar; }
    void setExtendsUnderTopBar(bool extends);

    bool isViewLoaded() const { return m_loaded; }
    void loadViewIfNeeded();

    // Between viewDidAppear and viewWillDisappear.
    bool isOnScreen() const { return m_state == State::Appeared; }

    ViewController *parentViewController() const { return m_parentVC; }
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;

    // Modal presentation over the whole window. The presenting screen is the
    // outermost container of this one; it disappears while the presented screen
    // is shown. Presenting while already presenting does nothing (a warning is
    // logged). The completion runs when the transition has ended.
    void presentViewController(ViewController *controller, bool animated, const std::function<void()> &completion = {});
    // Dismisses the screen presented by this one (or, when it presents nothing,
    // this screen's own presentation, with everything it presents in turn).
    void dismissViewController(bool animated, const std::function<void()> &completion = {});
    ViewController *presentingViewController() const;
    ViewController *presentedViewController() const;

    virtual void didReceiveMemoryWarning() { }

    // Appearance transitions, for containers: begin calls viewWillAppear or
    // viewWillDisappear (loading the view first when it appears), end calls the
    // matching did-call. Calls that do not change the state are ignored; both are
    // passed on to the children that childrenForAppearance() names.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

    // Containers, when the screen in front changes from `from` to `to` (both shown):
    // the keyboard focus, when it is in `from`, elsewhere in the container `scope` (its
    // bar) or nowhere, goes to `to`, back where the user left it there, else where
    // `to` has set it, else to `to` itself, so that Tab begins in it. `from` keeps
    // where the focus was for its own return.
    static void handFocusOver(ViewController *from, ViewController *to, QWidget *scope);

    // Containers: adopt or release a child screen.
    void addChildViewController(ViewController *child);
    void removeFromParentViewController();
    QList<ViewController *> childViewControllers() const { return m_children; }

signals:
    void titleChanged(const QString &title);

protected:
    virtual void viewDidLoad() { }
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated) }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated) }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated) }

    // The children whose appearance follows this screen's (containers: the shown child).
    virtual QList<ViewController *> childrenForAppearance() const { return {}; }
    // From viewWillAppear to viewWillDisappear: on screen or coming on screen. A
    // container that changes its shown child in this time tells the children.
    bool isAppearingOrOnScreen() const { return m_state == State::Appearing || m_state == State::Appeared; }

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Disappeared, Appearing, Appeared, Disappearing };
    // Lands a presentation of this screen that is still sliding in and runs what its end
    // runs (appearance calls, the caller's completion), so that a dismissal during the
    // slide loses nothing.
    void finishPresentation();
    ViewController *outermost();
    bool drivesOwnAppearance() const;

    QString m_title;
    NavigationItem *m_navigationItem = nullptr;
    TabBarItem *m_tabBarItem = nullptr;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_extendsUnderTopBar = true;
    bool m_loaded = false;
    bool m_loading = false;
    State m_state = State::Disappeared;
    bool m_transitionAnimated = false;

    QPointer<ViewController> m_parentVC;
    QList<ViewController *> m_children;
    QPointer<ViewController> m_presenting;
    QPointer<ViewController> m_presented;
    QPointer<QWidget> m_modalHost;
    QPointer<QWidget> m_focusWhenLeft;
    std::function<void()> m_presentationFinish;
    QPointer<QAbstractAnimation> m_presentationAnimation;
};
