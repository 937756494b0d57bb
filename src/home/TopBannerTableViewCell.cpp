#include "home/TopBannerTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/ui/BannerView.h"

#include <QVBoxLayout>

TopBannerTableViewCell::TopBannerTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    setSelectionStyle(SelectionStyleNone);
    auto *banner = new BannerView(contentView());
    banner->setObjectName(QStringLiteral("cycleScrollView"));
    banner->setPlaceholderImage(BundleImage::image(QStringLiteral("empty_image"), QSize(), 2.0));
    auto *layout = new QVBoxLayout(contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    m_cycleScrollView = banner;
}

void TopBannerTableViewCell::setBannerImages(const QVariantList &images)
{
    // The same list again (each reload of the table) leaves the banner where it is.
    if (m_imagesSet && images == m_bannerImages)
        return;
    m_imagesSet = true;
    m_bannerImages = images;
    if (!m_cycleScrollView)
        return;
    m_cycleScrollView->setImagesGroup(images);
    if (m_bannerTitles.size() < images.size()) {
        QStringList titles = m_bannerTitles;
        while (titles.size() < images.size())
            titles.append(QStringLiteral(""));
        setBannerTitles(titles);
    }
    m_cycleScrollView->setPageControlAlignment(BannerView::PageControlAlignmentRight);
    m_cycleScrollView->setPageControlStyle(BannerView::PageControlStyleAnimated);
    m_cycleScrollView->setTitleLabelBackgroundColor(QColor(255, 255, 255, 77));
}

void TopBannerTableViewCell::setBannerTitles(const QStringList &titles)
{
    m_bannerTitles = titles;
    if (m_cycleScrollView)
        m_cycleScrollView->setTitlesGroup(titles);
}
