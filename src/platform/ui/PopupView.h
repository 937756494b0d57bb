#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QAbstractButton;

// Base of the views shown over a whole window (alerts, action sheets): it covers
// the window of its host, dims it, follows its size and never blocks the caller.
// Without any window to cover it is shown as a phone-sized window of its own.
//
// A popup holds a row of titled buttons; the first tap on one closes the popup and
// reports the button's index (the signal, the subclass's delegate, then the handler).
//
// It answers the keyboard too: while shown it holds the focus, Escape leaves it as
// cancel() does and Return or Enter presses the button with the focus, else the
// default button; Tab moves among the buttons and stays inside the popup. Once
// closed it gives the focus back to the widget that had it, or, where none had it
// when the popup came, to the one that had it last in that window.
class PopupView : public QWidget
{
    Q_OBJECT
public:
    // The widget a popup covers when nothing better is given: the key window, else
    // the active window, else the first visible top-level widget; may be null.
    static QWidget *defaultHost();
    // Whether a popup is shown over that window (or as that window).
    static bool isShownOver(const QWidget *window);
    // From now on the widget that had the focus last is remembered, so that a popup
    // shown after a screen took the focus away (a form's last field sends its request
    // on Return and gives the focus up, as a phone's keyboard goes away) still gives
    // it back there. The kit's window calls it; later calls do nothing.
    static void rememberFocus();

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isShown() const { return m_shown; }

    void setClickedHandler(std::function<void(int)> handler) { m_handler = std::move(handler); }
    int numberOfButtons() const { return m_buttons.size(); }
    QString buttonTitleAtIndex(int index) const;
    QAbstractButton *buttonAtIndex(int index) const;
    int cancelButtonIndex() const { return m_cancelIndex; }
    // The button that Return chooses: the only one, else the only one besides the
    // cancel button; -1 when that leaves a choice.
    int defaultButtonIndex() const;
    // Closes the popup as a tap on that button would.
    void clickButtonAtIndex(int index);
    // Leaves the popup as its cancel button does: presses it when there is one. A
    // popup that can be left without a choice (a sheet) and has no cancel button
    // closes and reports -1, a choice of none; any other stays.
    void cancel();

signals:
    void clickedButtonAtIndex(int index);

protected:
    explicit PopupView(QWidget *parent = nullptr);

    // One flat button per title, named namePrefix + index, styled by styleSheetOf(index);
    // cancelIndex is the cancel button's index or -1.
    void addButtons(const QStringList &titles, int cancelIndex, const QString &namePrefix,
                    const std::function<QString(int)> &styleSheetOf);
    // Whether cancel() closes a popup without a cancel button (false by default: an
    // alert without one waits for its answer).
    void setLeavableWithoutChoice(bool leavable) { m_leavableWithoutChoice = leavable; }
    // The delegate is not owned; one that is a QObject is not called after its end.
    void watchDelegate(QObject *delegateObject);
    bool delegateAlive() const { return !m_delegateIsObject || m_delegateGuard; }
    // Tells the subclass's delegate about a tapped button.
    virtual void reportToDelegate(int index) = 0;

    // Popups of type T on screen, oldest first.
    template<class T>
    static QList<T *> shownPopups()
    {
        QList<T *> out;
        for (PopupView *popup : shownPopupViews())
            if (T *typed = qobject_cast<T *>(popup))
                out.append(typed);
        return out;
    }

    // Shows the popup over the window of host (or the default host).
    void showOver(QWidget *host);
    // Hides it and deletes it later.
    void close();
    // The rectangle of the content box; the rest is the dimmed veil.
    virtual QRect boxRect() const = 0;
    virtual void veilTapped() { }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QList<PopupView *> shownPopupViews();
    // Closes the popup and reports the index (-1: none), once.
    void finish(int index);

    QPointer<QWidget> m_host;
    QPointer<QWidget> m_focusBefore;
    QStringList m_buttonTitles;
    QList<QAbstractButton *> m_buttons;
    int m_cancelIndex = -1;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    std::function<void(int)> m_handler;
    bool m_clicked = false;
    bool m_leavableWithoutChoice = false;
    int m_tag = 0;
    bool m_shown = false;
};
