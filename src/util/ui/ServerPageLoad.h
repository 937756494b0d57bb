#pragma once

#include <QString>
#include <functional>

class QWidget;
class WebView;

// A page of one of the servers shown in a web view, as the article and item
// explanation pages load it: "正在加载" over the view while it loads, then the page
// (no base address, so it reaches nothing but http(s) pictures). When the fetch
// fails, the failure's notice shows for 2 s ("无网络访问" while the network is not
// reachable or not yet known, the failure's text when a server failed while it is),
// and in place of the page the same text stays with a button "重新加载" that loads
// the page again. A reply that arrives after the view has gone is dropped.
class ServerPageLoad
{
public:
    using Success = std::function<void(const QString &html)>;
    using Failure = std::function<void(const QString &message)>;
    // Sends the request and hands its outcome to one of the two callbacks.
    using Fetch = std::function<void(Success success, Failure failure)>;

    static void start(QWidget *view, WebView *webView, const Fetch &fetch);
};
