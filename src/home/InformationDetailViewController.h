#pragma once

#include "platform/ShareService.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class WebView;

// The article page: the page that the customer/detection server renders for an
// article ("/news/showNews?id=N") in a web view, and a share button that offers
// the link to that page through the sharing service's sheet. The article is loaded
// when the view loads; a failure shows its notice for 2 s ("无网络访问" while the
// network is not reachable or not known yet, else the failure's text) and leaves
// that text on the page with a button that loads the article again.
class InformationDetailViewController : public ViewController
{
    Q_OBJECT
public:
    explicit InformationDetailViewController(QWidget *parent = nullptr);

    qint64 articleID() const { return m_articleID; }
    void setArticleID(qint64 articleID) { m_articleID = articleID; }
    WebView *webView() const { return m_webView; }

    // The share sheet with the article's link, title and the picture "logo".
    void shareArticle();
    // What shareArticle() shares.
    ShareService::ShareContent shareContent() const;

    // Creates the page of the scene "InformationDetailViewController" for the article
    // and pushes it on the navigation stack of from.
    static void pushArticle(ViewController *from, qint64 articleID);

protected:
    void viewDidLoad() override;

private:
    void setupRightItem();
    void shareStateChanged(int platformType, ShareService::ResponseState state, const QString &error);

    qint64 m_articleID = 0;
    WebView *m_webView = nullptr;
};
