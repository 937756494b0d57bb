#include "home/NewsTableViewCell.h"

#include <QHBoxLayout>

NewsTableViewCell::NewsTableViewCell(QWidget *parent)
    : HomeAreaCell(reuseID(), {11, 22, 33}, parent)
{
    awakeFromNib();
}

void NewsTableViewCell::awakeFromNib()
{
    // The pages of the information pager, in its order.
    m_leftView = makeArea(0, QStringLiteral("热门资讯"), QString(), QColor(0xc6, 0x28, 0x28));
    m_middleView = makeArea(1, QStringLiteral("医学科普"), QString(), QColor(0x15, 0x65, 0xc0));
    m_rightView = makeArea(2, QStringLiteral("健康养生"), QString(), QColor(0x2e, 0x7d, 0x32));
    m_leftView->setObjectName(QStringLiteral("leftView"));
    m_middleView->setObjectName(QStringLiteral("middleView"));
    m_rightView->setObjectName(QStringLiteral("rightView"));
    auto *row = new QHBoxLayout(contentView());
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(m_leftView, 1);
    row->addWidget(m_middleView, 1);
    row->addWidget(m_rightView, 1);
    setTapGestureAction();
    setSelectionStyle(SelectionStyleNone);
}

void NewsTableViewCell::areaClicked(qint64 index)
{
    if (NewsCellDelegate *d = delegate())
        d->newsTableViewCellDidClickedAtIndex(this, index);
}
