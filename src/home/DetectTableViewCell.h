#pragma once

#include "home/HomeAreaCell.h"
#include "platform/WeakDelegate.h"

class DetectTableViewCell;

class DetectCellDelegate
{
public:
    virtual ~DetectCellDelegate() = default;
    // index 0 the latest result, 1 the history, 2 the information pager.
    virtual void detectTableViewCellDidClickedAtIndex(DetectTableViewCell *cell, qint64 index) = 0;
};

// The second home page's shortcut row "DetectCell": the latest result at the left
// (tag 77, index 0), the history at the right top (tag 88, index 1) and the
// information pager at the right bottom (tag 99, index 2).
class DetectTableViewCell : public HomeAreaCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("DetectCell"); }

    explicit DetectTableViewCell(QWidget *parent = nullptr);

    DetectCellDelegate *delegate() const { return m_delegate.get(); }
    // Not owned; a delegate that is a QObject is dropped when it is destroyed.
    void setDelegate(DetectCellDelegate *delegate) { m_delegate.set(delegate); }

    QWidget *leftView() const { return m_leftView; }
    QWidget *rightTopView() const { return m_rightTopView; }
    QWidget *rightBottomView() const { return m_rightBottomView; }

protected:
    void areaClicked(qint64 index) override;

private:
    void awakeFromNib();

    WeakDelegate<DetectCellDelegate> m_delegate;
    QWidget *m_leftView = nullptr;
    QWidget *m_rightTopView = nullptr;
    QWidget *m_rightBottomView = nullptr;
};
