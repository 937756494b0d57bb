#pragma once

#include "platform/ui/ViewController.h"

#include <QList>

class TabBar;

// Screens side by side behind a tab bar; the selected one is shown. The bar is
// hidden while the selected tab is a navigation stack holding, above its root, a
// screen that hides the bottom bar when pushed.
class TabBarController : public ViewController
{
    Q_OBJECT
public:
    explicit TabBarController(QWidget *parent = nullptr);

    void setViewControllers(const QList<ViewController *> &controllers);
    QList<ViewController *> viewControllers() const;

    int selectedIndex() const { return m_selected; }
    // Selects a tab; an index out of range does nothing.
    void setSelectedIndex(int index);
    ViewController *selectedViewController() const;

    TabBar *tabBar() const { return m_tabBar; }
    bool isTabBarHidden() const;

signals:
    void selectedIndexChanged(int index);

protected:
    QList<ViewController *> childrenForAppearance() const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    TabBar *m_tabBar = nullptr;
    QList<QPointer<ViewController>> m_controllers;
    int m_selected = -1;
};
