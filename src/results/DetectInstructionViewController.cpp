#include "results/DetectInstructionViewController.h"

#include "net/KXNetworkManager.h"
#include "platform/Reachability.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"

#include <QPointer>

DetectInstructionViewController::DetectInstructionViewController(QWidget *parent)
    : ViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void DetectInstructionViewController::viewDidLoad()
{
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setGeometry(rect());
    m_webView->show();

    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(this, true);
    hud->setLabelText(QStringLiteral("正在加载"));

    QPointer<DetectInstructionViewController> self(this);
    KXNetworkManager::showDetectionInstruction(
        m_itemType, m_itemState,
        [self](const QString &html) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            self->m_webView->loadHTMLString(html);
        },
        [self](const QString &) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            if (Reachability::sharedInstance()->status() <= Reachability::NotReachable)
                ProgressHUD::showText(self, QStringLiteral("无网络访问"), 2000);
        });
}

void DetectInstructionViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}
