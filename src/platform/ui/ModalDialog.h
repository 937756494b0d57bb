#pragma once

#include "platform/ui/PopupView.h"

#include <QPointer>
#include <QStringList>

class ModalDialog;

class ModalDialogDelegate
{
public:
    virtual ~ModalDialogDelegate() = default;
    // A button of the dialog was tapped; the dialog has closed already.
    virtual void modalDialogButtonTouchUpInside(ModalDialog *dialog, int buttonIndex) = 0;
};

// A centred white box over the dimmed window that hosts any view of the caller
// (its container view) above a row of buttons. The dialog does not own the
// container view: it borrows it while shown and gives it back to the parent it had
// (hidden) when it closes, so a screen can keep one view, such as a date picker,
// for all the dialogs it shows. A tap on a button closes the dialog and reports the
// button's index. A dialog with a cancel button can be left the usual ways: a tap on
// the veil and Escape press the cancel button; without one a tap on the veil does
// nothing. Never blocks.
//
// The keyboard reaches what the container view shows: the dialog opens with the
// focus on the container's first control (where the container sends its own focus,
// such as a date picker's chosen day), and Tab goes round its controls, in their
// order, and then the buttons.
class ModalDialog : public PopupView
{
    Q_OBJECT
public:
    explicit ModalDialog(QWidget *containerView = nullptr);
    ~ModalDialog() override;

    QWidget *containerView() const { return m_container; }
    void setContainerView(QWidget *view);

    // Set before show(); at least one title gives a button row.
    QStringList buttonTitles() const { return m_titles; }
    void setButtonTitles(const QStringList &titles);
    // Set before show(): the index of the button that leaves the dialog unchanged,
    // -1 (the default) for none.
    void setCancelButtonIndex(int index) { m_cancelIndex = index; }

    // The delegate is not owned; one that is a QObject is not called after its end.
    void setDelegate(ModalDialogDelegate *delegate);

    // The phone tilts the dialog with the device; kept for callers, no effect here.
    void setUseMotionEffects(bool use) { m_motionEffects = use; }
    bool useMotionEffects() const { return m_motionEffects; }

    // Shows the dialog over the key window (or host's window when given).
    void show(QWidget *host = nullptr);
    // Closes it without reporting a button.
    void close();

    static QList<ModalDialog *> visibleDialogs();
    static ModalDialog *topDialog();

protected:
    QRect boxRect() const override;
    bool focusNextPrevChild(bool next) override;
    void reportToDelegate(int index) override;
    void veilTapped() override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBox();
    void giveBackContainer();
    // The container's controls in the window's focus order, then the buttons.
    QList<QWidget *> keyStops() const;

    QPointer<QWidget> m_container;
    QPointer<QWidget> m_containerParent;
    bool m_containerHadParent = false;
    QStringList m_titles;
    ModalDialogDelegate *m_delegate = nullptr;
    bool m_motionEffects = false;
    int m_cancelIndex = -1;
};
