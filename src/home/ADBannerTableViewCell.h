#pragma once

#include "home/BannerTableViewCell.h"

#include <QStringList>
#include <QVariantList>

// The home page's banner row ("BannerCell"): the auto-scrolling banner across the
// whole cell. A list whose first element is a text is shown as remote picture
// addresses, any other list (also an empty one) as local pictures; the page dots
// sit at the right in the sliding style.
class ADBannerTableViewCell : public BannerTableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("BannerCell"); }

    explicit ADBannerTableViewCell(QWidget *parent = nullptr);

    QVariantList bannerImages() const { return images(); }
    void setBannerImages(const QVariantList &images);
    QStringList bannerTitles() const { return m_bannerTitles; }
    void setBannerTitles(const QStringList &titles);

    BannerView *bannerScrollView() const { return banner(); }

private:
    QStringList m_bannerTitles;
};
