#pragma once

#include <QStringList>

#include <optional>

// The banner-address caches in the preferences (AppKeys::kTopBannerImageKey and
// kBottomBannerImageKey), so that the home pages can show their banners before the
// server answers. Each entry is written whole and read whole; an entry that was never
// written reads as none.
class KXCacheManager
{
public:
    static void setTopBannerImage(const QStringList &addresses);
    static std::optional<QStringList> getTopBannerImage();

    static void setBottomBannerImage(const QStringList &addresses);
    static std::optional<QStringList> getBottomBannerImage();
};
