#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// A tap recognizer on one view: a press and a release of the left button inside the
// view is a tap, which runs the action with the view. The view's own press and
// release handling (and its parents') does not see the taps. The recognizer belongs
// to the view and ends with it.
class TapGestureRecognizer : public QObject
{
    Q_OBJECT
public:
    using Action = std::function<void(QWidget *view)>;

    // Attaches a new recognizer to the view and returns it.
    static TapGestureRecognizer *attach(QWidget *view, Action action);

    QWidget *view() const { return m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TapGestureRecognizer(QWidget *view, Action action);

    QPointer<QWidget> m_view;
    Action m_action;
    bool m_pressed = false;
};
