#pragma once

#include "home/BannerTableViewCell.h"

#include <QStringList>
#include <QVariantList>

// The second home page's top banner row ("ScrollBanner"): the auto-scrolling banner
// across the cell, with a title for every picture (empty ones added where titles are
// missing), page dots at the right in the sliding style.
class TopBannerTableViewCell : public BannerTableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("ScrollBanner"); }

    explicit TopBannerTableViewCell(QWidget *parent = nullptr);

    QVariantList bannerImages() const { return images(); }
    // A first element that is a text: remote addresses; otherwise local pictures.
    void setBannerImages(const QVariantList &images);
    QStringList bannerTitles() const { return m_bannerTitles; }
    void setBannerTitles(const QStringList &titles);

    BannerView *cycleScrollView() const { return banner(); }

private:
    QStringList m_bannerTitles;
};
