#pragma once

#include "platform/ui/ViewController.h"

class WebView;

// The explanation of one test item in one state, built in code: the account/content
// server's HTML page for itemType (the item's number in the server's numbering, -1
// when unknown) and itemState (3 severe, 2 mild, 1 otherwise), fetched when the
// screen loads, shown in a web view that loads pictures only over http(s) and never
// a local file. "正在加载" shows while it loads. A failed fetch shows its notice for
// 2 s ("无网络访问" while the network is not reachable or not yet known, else the
// failure's text) and leaves it on the page with a button that loads it again
// (ServerPageLoad). The caller sets the title.
class DetectInstructionViewController : public ViewController
{
    Q_OBJECT
public:
    explicit DetectInstructionViewController(QWidget *parent = nullptr);

    qint32 itemType() const { return m_itemType; }
    void setItemType(qint32 type) { m_itemType = type; }
    qint32 itemState() const { return m_itemState; }
    void setItemState(qint32 state) { m_itemState = state; }

    WebView *webView() const { return m_webView; }

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qint32 m_itemType = 0;
    qint32 m_itemState = 0;
    WebView *m_webView = nullptr;
};
