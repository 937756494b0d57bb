#pragma once

#include "platform/NotificationCenter.h"

#include <functional>

class QWidget;

// What both home pages tell the user about the network.
namespace HomeNetworkNotices {

// A change of reachability: lost (status 0), the notice "网络连接丢失" at the bottom of
// the page for 2 s; regained (1 or more) while the page has no news, loadNews runs;
// anything else (not yet determined) does nothing.
void handleNetworkChange(QWidget *page, const Notification &notification, bool hasNews,
                         const std::function<void()> &loadNews);

// A failed news request: the error alert "无网络访问" while the page has no news and
// the network is not reachable or not yet known; nothing otherwise.
void newsRequestFailed(bool hasNews);

} // namespace HomeNetworkNotices
