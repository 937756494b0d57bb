#pragma once

#include "home/BannerTableViewCell.h"

#include <QVariantList>

// The second home page's bottom banner row ("BottomBanner"): a slim auto-scrolling
// banner without page dots.
class BottomBannerTableViewCell : public BannerTableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("BottomBanner"); }

    explicit BottomBannerTableViewCell(QWidget *parent = nullptr);

    // A first element that is a text: remote addresses; otherwise local pictures.
    void setImages(const QVariantList &images) { showImages(images); }

    BannerView *scrollView() const { return banner(); }
};
