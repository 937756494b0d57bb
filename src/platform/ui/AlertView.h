#pragma once

#include "platform/ui/PopupView.h"

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QStringList>

class AlertView;
class QLabel;

class AlertViewDelegate
{
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) = 0;
};

// A centred alert with a title, a message (plain text) and buttons. It never
// blocks: show() returns at once and a tap on a button closes the alert and
// reports the button's index to the delegate and the handler. The cancel button
// has index 0 when there is one; the other buttons follow in their order.
class AlertView : public PopupView
{
    Q_OBJECT
public:
    // The delegate is not owned; one that is a QObject is not called after its end.
    AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
              const QString &cancelButtonTitle, const QStringList &otherButtonTitles = {});

    QString title() const { return m_title; }
    QString message() const { return m_message; }

    // Shows the alert over the key window (or host's window when given).
    void show(QWidget *host = nullptr);

    // Alerts on screen, oldest first (for tests and for dismissing them all).
    static QList<AlertView *> visibleAlerts();
    static AlertView *topAlert();

protected:
    QRect boxRect() const override;
    void reportToDelegate(int index) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutBox();

    QString m_title;
    QString m_message;
    AlertViewDelegate *m_delegate = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
};
