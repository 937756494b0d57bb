#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

// A progress overlay over one view: a spinner with a text ("正在加载"), or a text
// only notice. It covers the view (taps on the view are held off while it shows)
// and there is at most one per view: showing another one on the same view hands
// back the one that is there. A hidden overlay is deleted.
class ProgressHUD : public QWidget
{
    Q_OBJECT
public:
    enum Mode { Indeterminate, Text };

    // yOffset at or above this puts the box at the bottom edge of the view.
    static constexpr qreal kMaxOffset = 1000000.0;

    static ProgressHUD *showHUDAddedTo(QWidget *view, bool animated);
    // Hides the overlay of the view; false when there was none.
    static bool hideHUDForView(QWidget *view, bool animated);
    static ProgressHUD *HUDForView(QWidget *view);
    // A text-only notice, hidden after ms (2 s by default).
    static ProgressHUD *showText(QWidget *view, const QString &text, int ms = 2000, qreal yOffset = 0);

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    QString labelText() const { return m_text; }
    void setLabelText(const QString &text);
    // Vertical shift of the box from the centre of the view, in points.
    void setYOffset(qreal offset);
    qreal yOffset() const { return m_yOffset; }

    void hide(bool animated);
    // Hides after the delay (shortened while animations are off).
    void hide(bool animated, int delayMs);

    // The box's rectangle inside the overlay.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    explicit ProgressHUD(QWidget *view);
    void reset();

    QPointer<QWidget> m_view;
    Mode m_mode = Indeterminate;
    QString m_text;
    qreal m_yOffset = 0;
    QTimer m_spin;
    QTimer m_hideTimer;
    int m_angle = 0;
    bool m_hiding = false;
};
