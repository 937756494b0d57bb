#include "home/DetectTableViewCell.h"

#include <QGridLayout>

DetectTableViewCell::DetectTableViewCell(QWidget *parent)
    : HomeAreaCell(reuseID(), {77, 88, 99}, parent)
{
    awakeFromNib();
}

void DetectTableViewCell::awakeFromNib()
{
    m_leftView = makeArea(0, QStringLiteral("最新结果"), QStringLiteral("查看最近一次检测"), QColor(0x2e, 0x7d, 0x32));
    m_rightTopView = makeArea(1, QStringLiteral("历史记录"), QStringLiteral("每一次检测"), QColor(0x15, 0x65, 0xc0));
    m_rightBottomView = makeArea(2, QStringLiteral("健康资讯"), QStringLiteral("资讯与科普"), QColor(0xb4, 0x45, 0x00));
    m_leftView->setObjectName(QStringLiteral("leftView"));
    m_rightTopView->setObjectName(QStringLiteral("rightTopView"));
    m_rightBottomView->setObjectName(QStringLiteral("rightBottomView"));
    auto *grid = new QGridLayout(contentView());
    grid->setContentsMargins(10, 8, 10, 8);
    grid->setSpacing(8);
    grid->addWidget(m_leftView, 0, 0, 2, 1);
    grid->addWidget(m_rightTopView, 0, 1);
    grid->addWidget(m_rightBottomView, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    setTapGestureAction();
    setSelectionStyle(SelectionStyleNone);
}

void DetectTableViewCell::areaClicked(qint64 index)
{
    if (DetectCellDelegate *d = delegate())
        d->detectTableViewCellDidClickedAtIndex(this, index);
}
