#pragma once

#include "platform/ui/BannerView.h"
#include "platform/ui/TableViewCell.h"

#include <QPointer>
#include <QVariantList>

// A table row that is one auto-scrolling banner across the whole cell (the picture
// "empty_image" until a picture arrives), never highlighted. The banner rows of both
// home pages are made of it.
class BannerTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    // The list last handed to the banner.
    QVariantList images() const { return m_images; }

protected:
    BannerTableViewCell(const QString &reuseIdentifier, const QString &bannerName, QWidget *parent);

    BannerView *banner() const { return m_banner; }

    // Hands a list to the banner: a list whose first element is a text as remote
    // picture addresses, any other list (also an empty one) as local pictures. The
    // same list again (each reload of the table) leaves the banner where it is and
    // returns false.
    bool showImages(const QVariantList &images);

private:
    QVariantList m_images;
    QPointer<BannerView> m_banner;
    bool m_imagesSet = false;
};
