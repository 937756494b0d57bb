#include "home/ADBannerTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/ui/BannerView.h"

#include <QVBoxLayout>

ADBannerTableViewCell::ADBannerTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    setSelectionStyle(SelectionStyleNone);
    auto *banner = new BannerView(contentView());
    banner->setObjectName(QStringLiteral("bannerScrollView"));
    banner->setPlaceholderImage(BundleImage::image(QStringLiteral("empty_image"), QSize(), 2.0));
    auto *layout = new QVBoxLayout(contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    m_bannerScrollView = banner;
}

void ADBannerTableViewCell::setBannerImages(const QVariantList &images)
{
    // The same list again (each reload of the table) leaves the banner where it is.
    if (m_imagesSet && images == m_bannerImages)
        return;
    m_imagesSet = true;
    m_bannerImages = images;
    if (!m_bannerScrollView)
        return;
    if (!images.isEmpty() && images.first().userType() == QMetaType::QString) {
        QStringList addresses;
        for (const QVariant &item : images)
            addresses.append(item.toString());
        m_bannerScrollView->setImageURLStringsGroup(addresses);
    } else {
        m_bannerScrollView->setLocalizationImagesGroup(images);
    }
    m_bannerScrollView->setPageControlAlignment(BannerView::PageControlAlignmentRight);
    m_bannerScrollView->setPageControlStyle(BannerView::PageControlStyleAnimated);
}

void ADBannerTableViewCell::setBannerTitles(const QStringList &titles)
{
    m_bannerTitles = titles;
    if (m_bannerScrollView)
        m_bannerScrollView->setTitlesGroup(titles);
}
