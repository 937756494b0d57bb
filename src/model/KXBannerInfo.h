#pragma once

#include "model/KXBannerImageModel.h"

#include <QJsonValue>
#include <QList>

// Banner reply of the account/content server: the two banner groups of the home pages.
class KXBannerInfo
{
public:
    QList<KXBannerImageModel> topBanner;    // JSON "IndexAdvert"
    QList<KXBannerImageModel> bottomBanner; // JSON "LtAdvert"

    // From a JSON object; each list from an array of objects (other elements are
    // skipped). A missing key or anything but an array gives an empty list.
    static KXBannerInfo fromJson(const QJsonValue &json);
};
