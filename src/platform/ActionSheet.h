#pragma once

#include "platform/PopupView.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ActionSheet;
#include <QAbstractButton>
class QLabel;

class ActionSheetDelegate
{
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) = 0;
};

// A sheet of buttons sliding up from the bottom of the window, with an optional
// title. Button indices: the destructive button first (0) when there is one, then
// the other buttons in their order, then the cancel button last. Never blocks; a
// tap on the dimmed area counts as the cancel button when there is one.
class ActionSheet : public PopupView
{
    Q_OBJECT
public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                const QString &destructiveButtonTitle, const QStringList &otherButtonTitles = {});

    void setClickedHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }

    QString title() const { return m_title; }
    int numberOfButtons() const { return m_buttons.size(); }
    QString buttonTitleAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    QAbstractButton *buttonAtIndex(int index) const;

    // Shows the sheet over the window of the view (the tab bar, a screen's view).
    void showInView(QWidget *view);
    void clickButtonAtIndex(int index);

    static QList<ActionSheet *> visibleSheets();
    static ActionSheet *topSheet();

signals:
    void clickedButtonAtIndex(int index);

protected:
    QRect boxRect() const override;
    void veilTapped() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutSheet();

    QString m_title;
    QStringList m_titles;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    ActionSheetDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    std::function<void(int)> m_handler;
    QLabel *m_titleLabel = nullptr;
    QList<QAbstractButton *> m_buttons;
    bool m_clicked = false;
};
