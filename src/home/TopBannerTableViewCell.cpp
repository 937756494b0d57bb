#include "home/TopBannerTableViewCell.h"

TopBannerTableViewCell::TopBannerTableViewCell(QWidget *parent)
    : BannerTableViewCell(reuseID(), QStringLiteral("cycleScrollView"), parent)
{ }

void TopBannerTableViewCell::setBannerImages(const QVariantList &images)
{
    if (!showImages(images) || !banner())
        return;
    if (m_bannerTitles.size() < images.size()) {
        QStringList titles = m_bannerTitles;
        while (titles.size() < images.size())
            titles.append(QStringLiteral(""));
        setBannerTitles(titles);
    }
    banner()->setPageControlAlignment(BannerView::PageControlAlignmentRight);
    banner()->setPageControlStyle(BannerView::PageControlStyleAnimated);
    banner()->setTitleLabelBackgroundColor(QColor(255, 255, 255, 77));
}

void TopBannerTableViewCell::setBannerTitles(const QStringList &titles)
{
    m_bannerTitles = titles;
    if (banner())
        banner()->setTitlesGroup(titles);
}
