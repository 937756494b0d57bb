#pragma once

#include "platform/SystemColors.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class TabBarItem;
class QToolButton;

// The bar of tab buttons at the bottom of a TabBarController: one button per item,
// picture above title, the selected one in the selected title colour.
class TabBar : public QWidget
{
    Q_OBJECT
public:
    struct Appearance
    {
        QColor titleColor = SystemColors::secondaryTextGray(); // normal state
        QColor selectedTitleColor = SystemColors::barBlue();   // selected state
        QColor barTintColor = SystemColors::barBackgroundGray();
        std::optional<QImage> backgroundImage; // an empty picture: no default background
        std::optional<QImage> shadowImage;     // line above the bar; a thin grey line when absent
    };
    static Appearance &appearance();

    static constexpr int kHeight = 49;

    explicit TabBar(QWidget *parent = nullptr);

    void setItems(const QList<TabBarItem *> &items);
    int count() const { return m_buttons.size(); }
    int selectedIndex() const { return m_selected; }
    void setSelectedIndex(int index);
    QToolButton *buttonAt(int index) const;

    void setTranslucent(bool translucent);
    bool isTranslucent() const { return m_translucent; }

    QSize sizeHint() const override;

signals:
    void tapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    QList<QPointer<TabBarItem>> m_items;
    QList<QToolButton *> m_buttons;
    int m_selected = -1;
    bool m_translucent = true;
};
