#pragma once

#include <QPointer>
#include <QWidget>

// Base of the views shown over a whole window (alerts, action sheets): it covers
// the window of its host, dims it, follows its size and never blocks the caller.
// Without any window to cover it is shown as a phone-sized window of its own.
class PopupView : public QWidget
{
    Q_OBJECT
public:
    // The widget a popup covers when nothing better is given: the key window, else
    // the active window, else the first visible top-level widget; may be null.
    static QWidget *defaultHost();

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isShown() const { return m_shown; }

protected:
    explicit PopupView(QWidget *parent = nullptr);

    // Shows the popup over the window of host (or the default host).
    void showOver(QWidget *host);
    // Hides it and deletes it later.
    void close();
    // The rectangle of the content box; the rest is the dimmed veil.
    virtual QRect boxRect() const = 0;
    virtual void veilTapped() {}

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_host;
    int m_tag = 0;
    bool m_shown = false;
};
