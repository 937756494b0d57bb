#include "util/ui/ServerPageLoad.h"

#include "platform/Reachability.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"

#include <QPointer>
#include <QUrl>

void ServerPageLoad::start(QWidget *view, WebView *webView, const Fetch &fetch)
{
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(view, true);
    hud->setLabelText(QStringLiteral("正在加载"));
    QPointer<QWidget> self(view);
    QPointer<WebView> web(webView);
    fetch(
        [self, web](const QString &html) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            if (web)
                web->loadHTMLString(html, QUrl());
        },
        [self](const QString &) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            if (Reachability::sharedInstance()->status() <= Reachability::NotReachable)
                ProgressHUD::showText(self, QStringLiteral("无网络访问"), 2000);
        });
}
