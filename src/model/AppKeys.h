#pragma once

#include <QLatin1String>

// The preference keys and notification names of the application, each written once.
// The reachability change notification belongs to the platform:
// Reachability::ReachabilityDidChangeNotification.
namespace AppKeys {

// Preferences (UserDefaults).
// Set ("YES") once the intro pages were left: later launches skip them.
inline constexpr QLatin1String kHideInforViewKey {"hideInforView"};
// The banner-address caches of the home pages (KXCacheManager).
inline constexpr QLatin1String kTopBannerImageKey {"kTopBannerImageKey"};
inline constexpr QLatin1String kBottomBannerImageKey {"kBottomBannerImageKey"};

// Notifications (NotificationCenter).
inline constexpr QLatin1String kUserLoginNotification {"kUserLoginNotification"};
inline constexpr QLatin1String kUserInfoUpdateNotification {"kUserInfoUpdateNotification"};
inline constexpr QLatin1String kNewDetectResultNotification {"kNewDetectResultNotification"};
// The application came back to the foreground (posted by AppDelegate).
inline constexpr QLatin1String kEnterForegroundNotification {"EnterForeground"};

} // namespace AppKeys
