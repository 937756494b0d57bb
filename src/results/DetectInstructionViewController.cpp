#include "results/DetectInstructionViewController.h"

#include "net/KXNetworkManager.h"
#include "platform/ui/WebView.h"
#include "util/ui/ServerPageLoad.h"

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

    const qint32 type = m_itemType;
    const qint32 state = m_itemState;
    ServerPageLoad::start(this, m_webView, [type, state](auto success, auto failure) {
        KXNetworkManager::showDetectionInstruction(type, state, success, failure);
    });
}

void DetectInstructionViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    if (m_webView)
        m_webView->setGeometry(rect());
}
