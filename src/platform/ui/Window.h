#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/ViewController.h"

// The application's window: it shows one root screen filling it (and the screens
// presented over it) and drives the root's appearance from its own visibility.
// It reports when it stops being the active window and when it becomes active
// again afterwards; the first activation after it is shown is not a return.
class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    // The key window: the last one made key and visible that still exists.
    static Window *keyWindow();

    ViewController *rootViewController() const { return m_root; }
    // Replaces the root screen; the previous root disappears and is deleted later.
    void setRootViewController(ViewController *controller);

    void makeKeyAndVisible();

    bool isActive() const { return m_active; }

signals:
    void rootViewControllerChanged(ViewController *controller);
    void didResignActive();
    // returning is false for the first activation after the window was shown.
    void didBecomeActive(bool returning);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<ViewController> m_root;
    bool m_active = false;
    bool m_everActive = false;
};
