#pragma once

#include "platform/ui/BannerView.h"
#include "platform/ui/TableViewCell.h"

#include <QPointer>
#include <QVariantList>

// The second home page's bottom banner row ("BottomBanner"): a slim auto-scrolling
// banner without page dots.
class BottomBannerTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("BottomBanner"); }

    explicit BottomBannerTableViewCell(QWidget *parent = nullptr);

    QVariantList images() const { return m_images; }
    // A first element that is a text: remote addresses; otherwise local pictures.
    void setImages(const QVariantList &images);

    BannerView *scrollView() const { return m_scrollView; }

private:
    QVariantList m_images;
    QPointer<BannerView> m_scrollView;
    bool m_imagesSet = false;
};
