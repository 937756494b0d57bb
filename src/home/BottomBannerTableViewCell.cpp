#include "home/BottomBannerTableViewCell.h"

#include "platform/BundleImage.h"
#include "platform/ui/BannerView.h"

#include <QVBoxLayout>

BottomBannerTableViewCell::BottomBannerTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    setSelectionStyle(SelectionStyleNone);
    auto *banner = new BannerView(contentView());
    banner->setObjectName(QStringLiteral("scrollView"));
    banner->setPlaceholderImage(BundleImage::image(QStringLiteral("empty_image"), QSize(), 2.0));
    banner->setPageControlStyle(BannerView::PageControlStyleNone);
    auto *layout = new QVBoxLayout(contentView());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(banner);
    m_scrollView = banner;
}

void BottomBannerTableViewCell::setImages(const QVariantList &images)
{
    if (m_imagesSet && images == m_images)
        return;
    m_imagesSet = true;
    m_images = images;
    if (m_scrollView)
        m_scrollView->setImagesGroup(images);
}
