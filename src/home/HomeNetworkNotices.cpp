#include "home/HomeNetworkNotices.h"

#include "platform/Reachability.h"
#include "platform/ui/ProgressHUD.h"
#include "util/QWUtils.h"

void HomeNetworkNotices::handleNetworkChange(QWidget *page, const Notification &notification, bool hasNews,
                                             const std::function<void()> &loadNews)
{
    const int status = notification.userInfo.value(Reachability::StatusKey, Reachability::NotDetermined).toInt();
    if (status == Reachability::NotReachable) {
        ProgressHUD::showText(page, QStringLiteral("网络连接丢失"), 2000, ProgressHUD::kMaxOffset);
    } else if (status >= Reachability::ReachableViaWWAN) {
        if (!hasNews && loadNews)
            loadNews();
    }
}

void HomeNetworkNotices::newsRequestFailed(bool hasNews)
{
    if (!hasNews && Reachability::sharedInstance()->status() <= Reachability::NotReachable)
        QWUtils::showErrorMessage(QStringLiteral("无网络访问"));
}
