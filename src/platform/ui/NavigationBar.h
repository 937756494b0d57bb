#pragma once

#include "platform/SystemColors.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

class NavigationItem;
class QLabel;
class QToolButton;

// The bar at the top of a navigation stack: a status strip and a 44-point row with
// the back arrow or left button, the title (plain text) or title view, and the right
// button. Its look comes from the process-wide appearance unless the bar sets its own.
//
// A bar that is translucent and has its own background picture is transparent
// where the picture is (an empty picture: entirely), and the screen reaches under
// it; otherwise the bar is filled with its tint colour and the screen starts below it.
class NavigationBar : public QWidget
{
    Q_OBJECT
public:
    struct Appearance
    {
        std::optional<QColor> barTintColor; // fill of the bar; white when absent
        QColor titleColor = Qt::black;
        QFont titleFont;                            // the application font at 17 points by default
        QColor tintColor = SystemColors::barBlue(); // back arrow and bar buttons without a look of their own
        std::optional<QImage> backgroundImage;      // an empty picture: no background
        std::optional<QImage> shadowImage;          // an empty picture: no line under the bar
        QImage backIndicatorImage;                  // the back arrow; a drawn chevron when null
        bool backButtonTitleVisible = true;         // the previous screen's title beside the arrow
    };
    static Appearance &appearance();

    static constexpr int kStatusBarHeight = 20;
    static constexpr int kBarHeight = 44;

    explicit NavigationBar(QWidget *parent = nullptr);

    void setBarTintColor(const std::optional<QColor> &color);
    void setBackgroundImage(const std::optional<QImage> &image);
    void setShadowImage(const std::optional<QImage> &image);
    void setTranslucent(bool translucent);
    bool isTranslucent() const { return m_translucent; }
    // True while the screen reaches under the bar (see the class comment).
    bool isTransparent() const;

    QColor effectiveBarTintColor() const;
    std::optional<QImage> effectiveBackgroundImage() const;
    std::optional<QImage> effectiveShadowImage() const;

    // Shows the item of the screen on top; backTitle is the title of the screen
    // below it, or null when it is the root (no back arrow).
    void setItem(NavigationItem *item, const QString &fallbackTitle, const QString &backTitle);

    QString titleText() const;
    QToolButton *backButton() const { return m_back; }

    QSize sizeHint() const override;

signals:
    void backRequested();
    void lookChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshItem();
    void layoutContent();
    void updateBackButton();

    std::optional<QColor> m_barTint;
    std::optional<QImage> m_background;
    std::optional<QImage> m_shadow;
    bool m_translucent = true;

    QPointer<NavigationItem> m_item;
    QPointer<QWidget> m_shownLeft;
    QPointer<QWidget> m_shownRight;
    QPointer<QWidget> m_shownTitleView;
    QLabel *m_title = nullptr;
    QToolButton *m_back = nullptr;
    QString m_backTitle;
    QString m_fallbackTitle;
};
