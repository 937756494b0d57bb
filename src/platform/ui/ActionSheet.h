#pragma once

#include "platform/ui/PopupView.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QStringList>

class ActionSheet;
class QLabel;

class ActionSheetDelegate
{
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) = 0;
};

// A sheet of buttons sliding up from the bottom of the window, with an optional
// title. Button indices: the destructive button first (0) when there is one, then
// the other buttons in their order, then the cancel button last. Never blocks.
// Escape and a tap on the dimmed area leave every sheet as its cancel button does;
// a sheet without one closes and reports -1 (no button chosen), so no sheet keeps
// a user who only wanted to look.
class ActionSheet : public PopupView
{
    Q_OBJECT
public:
    ActionSheet(const QString &title, ActionSheetDelegate *delegate, const QString &cancelButtonTitle,
                const QString &destructiveButtonTitle, const QStringList &otherButtonTitles = {});

    QString title() const { return m_title; }
    int destructiveButtonIndex() const { return m_destructiveIndex; }

    // Shows the sheet over the window of the view (the tab bar, a screen's view).
    void showInView(QWidget *view);

    static QList<ActionSheet *> visibleSheets();
    static ActionSheet *topSheet();

protected:
    QRect boxRect() const override;
    void reportToDelegate(int index) override;
    void veilTapped() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void layoutSheet();

    QString m_title;
    int m_destructiveIndex = -1;
    ActionSheetDelegate *m_delegate = nullptr;
    QLabel *m_titleLabel = nullptr;
};
