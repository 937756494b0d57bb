#include "home/ADBannerTableViewCell.h"

ADBannerTableViewCell::ADBannerTableViewCell(QWidget *parent)
    : BannerTableViewCell(reuseID(), QStringLiteral("bannerScrollView"), parent)
{ }

void ADBannerTableViewCell::setBannerImages(const QVariantList &images)
{
    if (!showImages(images) || !banner())
        return;
    banner()->setPageControlAlignment(BannerView::PageControlAlignmentRight);
    banner()->setPageControlStyle(BannerView::PageControlStyleAnimated);
}

void ADBannerTableViewCell::setBannerTitles(const QStringList &titles)
{
    m_bannerTitles = titles;
    if (banner())
        banner()->setTitlesGroup(titles);
}
