#pragma once

#include "platform/WeakDelegate.h"

#include <QWidget>

class BottomView;
class DashLine;
class QLabel;

class BottomViewDelegate
{
public:
    virtual ~BottomViewDelegate() = default;
    virtual void bottomViewClickedOnCancelButton(BottomView *view) = 0;
    virtual void bottomViewClickedOnCallButton(BottomView *view) = 0;
};

// The second home page's call-us overlay: a dimmed background (blackView) over the
// whole screen and, at the bottom, a box with a heading between two dashed lines and
// the call area that offers the service hotline. A tap on the dimmed background asks
// the delegate to close the overlay, a tap on the call area to place the call; the
// box itself does nothing. Its owner places and slides it.
class BottomView : public QWidget
{
    Q_OBJECT
public:
    // A new overlay as its layout makes it.
    static BottomView *loadViewFromNib();

    BottomViewDelegate *delegate() const { return m_delegate.get(); }
    // Not owned; a delegate that is a QObject is dropped when it is destroyed.
    void setDelegate(BottomViewDelegate *delegate) { m_delegate.set(delegate); }

    QWidget *blackView() const { return m_blackView; }
    QWidget *boxView() const { return m_boxView; }
    DashLine *leftLine() const { return m_leftLine; }
    DashLine *rightLine() const { return m_rightLine; }
    QWidget *callButtonView() const { return m_callButtonView; }
    // The hotline as the call area shows it.
    QLabel *numberLabel() const { return m_numberLabel; }

    // The service hotline of this deployment (KELVURA_SERVICE_HOTLINE).
    static QString hotline();

    void cancelButtonTouched();
    void callButtonTouched();

protected:
    explicit BottomView(QWidget *parent = nullptr);
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void layoutBox();

    WeakDelegate<BottomViewDelegate> m_delegate;
    QWidget *m_blackView = nullptr;
    QWidget *m_boxView = nullptr;
    DashLine *m_leftLine = nullptr;
    DashLine *m_rightLine = nullptr;
    QWidget *m_callButtonView = nullptr;
    QLabel *m_numberLabel = nullptr;
    QLabel *m_headingLabel = nullptr;
};
