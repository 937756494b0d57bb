#pragma once

#include "home/HomeAreaCell.h"
#include "platform/WeakDelegate.h"

class NewsTableViewCell;

class NewsCellDelegate
{
public:
    virtual ~NewsCellDelegate() = default;
    // index: the page of the information pager (0, 1 or 2).
    virtual void newsTableViewCellDidClickedAtIndex(NewsTableViewCell *cell, qint64 index) = 0;
};

// The second home page's row "NewsCell": one area for each page of the information
// pager, left to right (tags 11, 22, 33; indices 0, 1, 2).
class NewsTableViewCell : public HomeAreaCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("NewsCell"); }

    explicit NewsTableViewCell(QWidget *parent = nullptr);

    NewsCellDelegate *delegate() const { return m_delegate.get(); }
    // Not owned; a delegate that is a QObject is dropped when it is destroyed.
    void setDelegate(NewsCellDelegate *delegate) { m_delegate.set(delegate); }

    QWidget *leftView() const { return m_leftView; }
    QWidget *middleView() const { return m_middleView; }
    QWidget *rightView() const { return m_rightView; }

protected:
    void areaClicked(qint64 index) override;

private:
    void awakeFromNib();

    WeakDelegate<NewsCellDelegate> m_delegate;
    QWidget *m_leftView = nullptr;
    QWidget *m_middleView = nullptr;
    QWidget *m_rightView = nullptr;
};
