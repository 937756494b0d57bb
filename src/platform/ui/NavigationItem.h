#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include <QAbstractButton>

// What a screen shows in the navigation bar while it is on top of its stack:
// a title (or a title view in its place) and optional left and right buttons.
// Buttons and the title view are owned by the item; the bar only hosts them.
class NavigationItem : public QObject
{
    Q_OBJECT
public:
    explicit NavigationItem(QObject *parent = nullptr);
    ~NavigationItem() override;

    // The title shown in the bar; an absent title falls back to the screen's title.
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    QWidget *titleView() const { return m_titleView; }
    void setTitleView(QWidget *view);

    QWidget *leftBarButtonItem() const { return m_left; }
    void setLeftBarButtonItem(QWidget *button);
    QWidget *rightBarButtonItem() const { return m_right; }
    void setRightBarButtonItem(QWidget *button);

    // The back arrow is shown when the screen is not the root of its stack and has
    // no left button, unless this is set.
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

    // Bar buttons in the bar's style: a text, or a picture of the application package.
    static QAbstractButton *textButton(const QString &text, const std::function<void()> &action);
    static QAbstractButton *imageButton(const QIcon &icon, const std::function<void()> &action);

signals:
    void changed();

private:
    void replace(QPointer<QWidget> &slot, QWidget *widget);

    QString m_title;
    QPointer<QWidget> m_titleView;
    QPointer<QWidget> m_left;
    QPointer<QWidget> m_right;
    bool m_hidesBackButton = false;
};
