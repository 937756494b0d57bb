#include "home/BottomBannerTableViewCell.h"

BottomBannerTableViewCell::BottomBannerTableViewCell(QWidget *parent)
    : BannerTableViewCell(reuseID(), QStringLiteral("scrollView"), parent)
{
    banner()->setPageControlStyle(BannerView::PageControlStyleNone);
}
