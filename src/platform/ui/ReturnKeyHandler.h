#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QLineEdit;
class QWidget;

// Return-key handling of one screen: return in a text field moves the focus to the
// next visible field of the screen in its tab order; return in
// the last one takes the focus away and runs the done action, if any.
class ReturnKeyHandler : public QObject
{
    Q_OBJECT
public:
    explicit ReturnKeyHandler(QWidget *screen, QObject *parent = nullptr);

    // Finds the screen's text fields again (after fields were added).
    void refresh();
    QList<QLineEdit *> fields() const;
    void setDoneAction(std::function<void()> action) { m_done = std::move(action); }

private:
    void returnPressed(QLineEdit *field);

    QPointer<QWidget> m_screen;
    QList<QPointer<QLineEdit>> m_fields;
    std::function<void()> m_done;
};
