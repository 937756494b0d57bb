#include "util/ui/ServerPageLoad.h"

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "util/ui/FailureNotice.h"
#include "util/ui/LoadFailureView.h"

#include <QPointer>
#include <QUrl>

void ServerPageLoad::start(QWidget *view, WebView *webView, const Fetch &fetch)
{
    if (webView)
        LoadFailureView::remove(webView);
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
        [self, web, fetch](const QString &failure) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            FailureNotice::show(self, failure);
            if (web) {
                const QPointer<QWidget> screen(self);
                LoadFailureView::show(web, FailureNotice::textFor(failure), [screen, web, fetch] {
                    if (screen && web)
                        start(screen, web, fetch);
                });
            }
        });
}
