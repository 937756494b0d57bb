#include "home/BannerTableViewCell.h"

#include "platform/BundleImage.h"

#include <QVBoxLayout>

BannerTableViewCell::BannerTableViewCell(const QString &reuseIdentifier, const QString &bannerName, QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseIdentifier, parent)
{
    setSelectionStyle(SelectionStyleNone);
    auto *banner = new BannerView(contentView());
    banner->setObjectName(bannerName);
    banner->setPlaceholderImage(BundleImage::image(QStringLiteral("empty_image"), QSize(), 2.0));
    auto *layout = new QVBoxLayout(contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    m_banner = banner;
}

bool BannerTableViewCell::showImages(const QVariantList &images)
{
    if (m_imagesSet && images == m_images)
        return false;
    m_imagesSet = true;
    m_images = images;
    if (m_banner)
        m_banner->setImagesGroup(images);
    return true;
}
