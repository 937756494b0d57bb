// The article page: the server's page in the web view, the overlays of a failed
// load, and sharing the article's link through the share sheet.
#include "app/AppScenes.h"
#include "home/InformationDetailViewController.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "platform/ImageLoader.h"
#include "platform/Reachability.h"
#include "platform/ShareService.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "support/HostilePages.h"
#include "support/NobodyListens.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Returns the label of the progress HUD on view, or a null string when there is none. A comparison
// with a message then fails instead of dereferencing null.
QString hudText(QWidget *view)
{
    ProgressHUD *hud = ProgressHUD::HUDForView(view);
    return hud ? hud->labelText() : QString();
}

// The share button is the right bar item, cast to a button. The result is null if that item is not
// a QAbstractButton.
QAbstractButton *shareButton(InformationDetailViewController *page)
{
    return qobject_cast<QAbstractButton *>(page->navigationItem()->rightBarButtonItem());
}
} // namespace

class TestArticle : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // The test owns the window so that cleanup can destroy it between tests. m_nav points into it
    // and is valid only while this window lives.
    std::unique_ptr<Window> m_window;
    NavigationController *m_nav = nullptr;

    // The article page pushed over a root screen, as the lists push it.
    InformationDetailViewController *open(qint64 articleID)
    {
        // Each call replaces the window, and destroying the previous one ends its screens.
        m_window = std::make_unique<Window>();
        m_window->resize(375, 667);
        auto *root = new ViewController;
        m_nav = new NavigationController(root);
        m_window->setRootViewController(m_nav);
        m_window->show();
        // The article page is pushed over root the way the lists push it. The cast gives null when
        // the top screen is something else, which callers check with QVERIFY.
        InformationDetailViewController::pushArticle(root, articleID);
        return qobject_cast<InformationDetailViewController *>(m_nav->topViewController());
    }

private Q_SLOTS:
    // Animations are off so pushes finish at once. The scenes are registered for the controllers
    // the pages build.
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        AppScenes::registerAll();
    }
    // Before each test the loader's memory is cleared so pictures are fetched again. Sharing and
    // the clipboard are reset, and reachability starts at WiFi; rows that need another status set
    // it after this.
    void init()
    {
        m_home = std::make_unique<TestHome>();
        ImageLoader::sharedLoader()->clearMemory();
        ShareService::reset();
        QGuiApplication::clipboard()->clear();
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
    }
    // Open alerts are answered and sheets cancelled before the window goes. Deferred deletes are
    // then delivered so the screens end before TestHome. Finally the client time-out goes back to
    // 0 and the detect server is cleared.
    void cleanup()
    {
        for (AlertView *a : AlertView::visibleAlerts())
            a->clickButtonAtIndex(0);
        for (ActionSheet *s : ActionSheet::visibleSheets())
            s->clickButtonAtIndex(s->cancelButtonIndex());
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_home.reset();
        HttpClient::setDefaultTimeout(0);
        ServerConfig::setDetectServer(QString());
    }

    void showsTheServersPage()
    {
        StandinServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        ServerConfig::setDetectServer(server.detectBase());
        const auto list = StandinServer::get(server.detectBase() + QStringLiteral("/news/getNews"),
                                             {{QStringLiteral("classid"), QStringLiteral("103")}});
        const QJsonObject first = list.json()
                                      .value(QStringLiteral("result"))
                                      .toObject()
                                      .value(QStringLiteral("news.list"))
                                      .toArray()
                                      .first()
                                      .toObject();
        const qint64 id = first.value(QStringLiteral("id")).toInteger();
        InformationDetailViewController *page = open(id);
        QVERIFY(page);
        QSignalSpy pictures(page->webView(), &WebView::imageLoaded);
        QCOMPARE(page->articleID(), id);
        // The loading HUD is present right after the push, before any reply has come.
        QCOMPARE(hudText(page), QStringLiteral("正在加载"));
        QTRY_VERIFY(!page->webView()->plainText().trimmed().isEmpty());
        // Once the article's text shows, the loading HUD must already be gone.
        QVERIFY(!ProgressHUD::HUDForView(page));
        // Its picture comes from the server's media folder.
        QTRY_COMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().at(1).toBool(), true);
    }

    void failedLoadOverlays_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        // A network that is not reachable and one not yet determined both show "无网络访问". Only a
        // reachable network shows the HTTP client's own description of the time-out.
        QTest::newRow("flight mode") << int(Reachability::NotReachable) << QStringLiteral("无网络访问");
        QTest::newRow("not yet determined") << int(Reachability::NotDetermined) << QStringLiteral("无网络访问");
        QTest::newRow("reachable: the failure's own text")
            << int(Reachability::ReachableViaWiFi) << HttpClient::describe(HttpError::TimedOut);
    }
    void failedLoadOverlays()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        Reachability::sharedInstance()->setStatus(status);
        ScriptedHttpPeer peer;
        // The peer never answers and the time-out is 400 ms, so every row fails by time-out and
        // not by a reply.
        peer.setDefaultReply(ScriptedHttpPeer::Reply::neverAnswer());
        ServerConfig::setDetectServer(peer.baseUrl());
        HttpClient::setDefaultTimeout(400);
        InformationDetailViewController *page = open(7);
        QCOMPARE(hudText(page), QStringLiteral("正在加载"));
        // Waiting for the loading text to change before comparing keeps the check from racing the
        // failure.
        QTRY_VERIFY(hudText(page) != QStringLiteral("正在加载"));
        QCOMPARE(hudText(page), notice);
        // The failure shows in text mode, and the HUD then goes away by itself.
        QCOMPARE(ProgressHUD::HUDForView(page)->mode(), ProgressHUD::Text);
        QTRY_VERIFY(!ProgressHUD::HUDForView(page));
        QVERIFY(page->webView()->plainText().trimmed().isEmpty());
        // The page says so, and offers to load the article again.
        auto *failure = page->findChild<QLabel *>(QStringLiteral("pageFailureText"));
        // The failure label must be visible and repeat the same notice the HUD gave.
        QVERIFY(failure && failure->isVisible());
        QCOMPARE(failure->text(), notice);
        QVERIFY(page->findChild<QAbstractButton *>(QStringLiteral("retryButton")));
        // The share button still works.
        shareButton(page)->click();
        // One share sheet opens even though the page failed.
        QCOMPARE(ActionSheet::visibleSheets().size(), 1);
    }

    // The server is down while the network is up: the page says the server could not
    // be reached; once it is back, the button on the page loads the article, and the
    // back keys leave it as the back arrow does.
    void articleOfAServerThatIsDownLoadsAgainFromThePage()
    {
        // No one listens at this base, so connecting fails. The 20-second wait leaves room for a
        // slow refusal.
        const NobodyListens nobody;
        ServerConfig::setDetectServer(nobody.baseUrl());
        InformationDetailViewController *page = open(7);
        QTRY_COMPARE_WITH_TIMEOUT(hudText(page), HttpClient::describe(HttpError::CannotConnect), 20000);
        auto *retry = page->findChild<QAbstractButton *>(QStringLiteral("retryButton"));
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("重新加载"));
        QTRY_VERIFY(!ProgressHUD::HUDForView(page));

        // The detect server is switched to a peer that serves a page before the retry. The retry's
        // single request therefore reaches the new server.
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, "text/html", "<p>文章正文</p>"));
        ServerConfig::setDetectServer(peer.baseUrl());
        QTest::mouseClick(retry, Qt::LeftButton);
        // The retry shows the loading HUD again at once.
        QCOMPARE(hudText(page), QStringLiteral("正在加载"));
        QTRY_COMPARE_WITH_TIMEOUT(page->webView()->plainText().trimmed(), QStringLiteral("文章正文"), 20000);
        QCOMPARE(peer.requests().size(), 1);
        // After a successful load the failure overlay is removed from the page, not just hidden.
        QTRY_VERIFY(!page->findChild<QWidget *>(QStringLiteral("pageFailure")));

        // Reading the page (the focus in it), Alt+Left goes back to the list.
        m_window->activateWindow();
        // Key events reach the focused widget only in an active window, so the window is activated
        // and waited for.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), TestWaits::kMinimumTryMs));
        QTest::mouseClick(page->webView()->viewport(), Qt::LeftButton);
        QTRY_VERIFY(page->webView()->hasFocus());
        // Alt+Left pops the article, which leaves only the root screen on the stack.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(m_nav->viewControllers().size(), 1);
    }

    // A page that never ends is cut off at the page limit and fails as a transport
    // failure does: "无网络访问" while the network is not reachable, an empty page.
    // The client closes the connection (the peer stops sending) and keeps no more
    // than the limit.
    void endlessPageFailsAsATransportFailure()
    {
        Reachability::sharedInstance()->setStatus(Reachability::NotReachable);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::endless("text/html", "<html><body>", "<p>正文</p>"));
        ServerConfig::setDetectServer(peer.baseUrl());
        // Only the size limit can end the request: no time-out comes first.
        HttpClient::setDefaultTimeout(10 * 60 * 1000);
        // Memory is sampled before the page opens, and the growth is checked only where the
        // platform can measure it.
        const qint64 startMb = Responsiveness::residentMegabytes();
        InformationDetailViewController *page = open(7);
        QCOMPARE(hudText(page), QStringLiteral("正在加载"));
        QTRY_COMPARE_WITH_TIMEOUT(hudText(page), QStringLiteral("无网络访问"), 60000);
        QVERIFY(page->webView()->plainText().trimmed().isEmpty());
        // Waits until the peer stops writing its endless reply, which shows that the client closed
        // the connection.
        QTRY_COMPARE_WITH_TIMEOUT(peer.endlessRepliesRunning(), 0, 20000);
        if (Responsiveness::memoryMeasured()) {
            const qint64 grownMb = Responsiveness::residentMegabytes() - startMb;
            // The page must leave resident memory less than 100 MB above where it started.
            QVERIFY2(grownMb < 100, qPrintable(QString::number(grownMb)));
        }
    }

    // An article with a very long word and sixty pictures shows whole: its text at
    // once, every picture as it comes.
    void longWordAndManyPicturesShowWhileTheScreenAnswers()
    {
        ScriptedHttpPeer peer;
        const int pictures = 60;
        // A single 150,000-character word, far wider than the window.
        const QString word(150'000, QLatin1Char('a'));
        QString html = QStringLiteral("<html><body><p>开头</p>");
        // Each picture has its own address, /media/p0.png to /media/p59.png, so each one is a
        // separate download.
        for (int i = 0; i < pictures; ++i)
            html += QStringLiteral("<p><img src=\"%1\"></p><p>第%2段</p>")
                        .arg(peer.url(QStringLiteral("/media/p%1.png").arg(i)))
                        .arg(i);
        html += QStringLiteral("<p>%1</p><p>结尾</p></body></html>").arg(word);
        // The page stays below WebView::kMaxPageLength, so it is not cut off and "结尾" must show.
        QVERIFY(html.size() < WebView::kMaxPageLength);
        // Only the article path gets the HTML. Every other path, including the pictures, gets a
        // 400 by 300 red PNG.
        peer.setDefaultReplyFor(QStringLiteral("/news/showNews"),
                                ScriptedHttpPeer::Reply::make(200, "text/html; charset=utf-8", html.toUtf8()));
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, "image/png", TestPictures::png(Qt::red, {400, 300})));
        ServerConfig::setDetectServer(peer.baseUrl());

        const qint64 startMb = Responsiveness::residentMegabytes();
        InformationDetailViewController *page = open(11);
        QSignalSpy arrived(page->webView(), &WebView::imageLoaded);
        QTRY_VERIFY_WITH_TIMEOUT(page->webView()->plainText().contains(QStringLiteral("结尾")), 20000);
        // There is one imageLoaded signal per picture, and every one must report true.
        QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), pictures, 20000);
        for (const QList<QVariant> &signal : arrived)
            QVERIFY(signal.at(1).toBool());
        // When all sixty have arrived, no picture may still be pending.
        QCOMPARE(page->webView()->pendingImageCount(), 0);
        QString text = page->webView()->plainText();
        text.remove(QChar(0x200B)); // the word's invisible break opportunities
        QVERIFY(text.contains(word));
        QVERIFY(text.contains(QStringLiteral("第59段")));
        // The first picture is drawn below the first line.
        const QImage shot = page->webView()->grab().toImage();
        // One pixel in every 4 by 4 block is sampled, so 500 red samples stand for about 8,000 red
        // pixels.
        int red = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                red += shot.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        QVERIFY2(red > 500, qPrintable(QString::number(red)));
        if (Responsiveness::memoryMeasured()) {
            const qint64 grownMb = Responsiveness::residentMegabytes() - startMb;
            // This page may grow resident memory by up to 300 MB.
            QVERIFY2(grownMb < 300, qPrintable(QString::number(grownMb)));
        }
    }

    // Pages of a hostile content server, each small and within the page length, that
    // asked the layout for millions of pixels, tens of thousands of blocks or list
    // items, or gigabytes of pictures: the page shows with every word, no taller than
    // its content, its pictures within the page's share and laid out once a batch.
    void hostilePagesShowBounded_data()
    {
        QTest::addColumn<int>("index");
        const QList<HostilePages::Page> pages = HostilePages::pages(QStringLiteral("http://x/"), false);
        for (int i = 0; i < pages.size(); ++i)
            QTest::newRow(qPrintable(pages.at(i).name)) << i;
    }
    void hostilePagesShowBounded()
    {
        QFETCH(int, index);
        ScriptedHttpPeer peer;
        const HostilePages::Page page =
            HostilePages::pages(peer.url(QStringLiteral("/m/")), false).at(index);
        // The loader's count before the page is given to checkBounded along with the page.
        const int downloads = ImageLoader::sharedLoader()->downloadsStarted();
        HostilePages::Shown shown(HostilePages::Shown::Article, peer, page);
        QVERIFY(qobject_cast<InformationDetailViewController *>(shown.screen()));
        // checkBounded returns an empty string when every bound holds, and otherwise a description
        // of the failure.
        const QString failure = shown.checkBounded(page, downloads);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void hostileArticleShowsNothingLocal()
    {
        // A red 80 by 80 PNG is written into the test home. The page refers to it by absolute
        // path, and also refers to /etc/passwd and to a relative name.
        const QString local = m_home->path() + QStringLiteral("/secret.png");
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(TestPictures::png(Qt::red, QSize(80, 80)));
        file.close();
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(
            200, "text/html; charset=utf-8",
            QStringLiteral("<html><body><p>正文</p><script>document.body.innerHTML='HACKED'</script>"
                           "<img src=\"%1\"><img src=\"file:///etc/passwd\"><img src=\"secret.png\">"
                           "<a href=\"file:///etc/passwd\">链接</a></body></html>")
                .arg(local)
                .toUtf8()));
        ServerConfig::setDetectServer(peer.baseUrl());
        InformationDetailViewController *page = open(5);
        QTRY_VERIFY(page->webView()->plainText().contains(QStringLiteral("正文")));
        // The article is asked for at /news/showNews with its id as the query.
        QCOMPARE(query(peer), QStringLiteral("/news/showNews?id=5"));
        QVERIFY(!page->webView()->plainText().contains(QStringLiteral("HACKED")));
        QVERIFY(!page->webView()->plainText().contains(QStringLiteral("root:")));
        // refusedResources must count exactly three.
        QCOMPARE(page->webView()->refusedResources().size(), 3);
        // Not one red pixel of the local picture.
        const QImage shot = page->webView()->grab().toImage();
        // One pixel in every 2 by 2 block is sampled.
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 2)
                QVERIFY(shot.pixelColor(x, y) != QColor(Qt::red));
    }

    void sharingCopiesTheLink()
    {
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, "text/html", "<p>x</p>"));
        ServerConfig::setDetectServer(peer.baseUrl());
        InformationDetailViewController *page = open(1234);
        const ShareService::ShareContent content = page->shareContent();
        // The shared link is the detect server's base joined to the article's showNews path with
        // its id.
        QCOMPARE(content.url.toString(), peer.baseUrl() + QStringLiteral("/news/showNews?id=1234"));
        QCOMPARE(content.text, QStringLiteral("分享内容"));
        QCOMPARE(content.title, QStringLiteral("分享标题"));
        QCOMPARE(content.images.size(), 1);
        QVERIFY(!content.images.first().isNull());

        shareButton(page)->click();
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        // The copy button is found by its title, not by its position; if several match, the last
        // one is kept.
        int copy = -1;
        for (int i = 0; i < sheet->numberOfButtons(); ++i)
            if (sheet->buttonTitleAtIndex(i) == QStringLiteral("复制链接"))
                copy = i;
        QVERIFY(copy >= 0);
        sheet->buttonAtIndex(copy)->click();
        // Copying puts the share link on the clipboard and opens one alert with an empty message.
        QCOMPARE(QGuiApplication::clipboard()->text(), content.url.toString());
        AlertView *alert = AlertView::topAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("链接已复制"));
        QVERIFY(alert->message().isEmpty());
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
    }

    void cancellingShowsNothingAndPlatformsFail()
    {
        // Only WeChat is registered, so "微信" must be the sheet's first button.
        ShareService::registerApp(QStringLiteral("k"), {ShareService::WeChat}, {}, {});
        ScriptedHttpPeer peer;
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, "text/html", "<p>x</p>"));
        ServerConfig::setDetectServer(peer.baseUrl());
        InformationDetailViewController *page = open(3);
        shareButton(page)->click();
        ActionSheet *sheet = ActionSheet::topSheet();
        // Cancelling the sheet shows no alert at all.
        sheet->clickButtonAtIndex(sheet->cancelButtonIndex());
        QVERIFY(AlertView::visibleAlerts().isEmpty());

        shareButton(page)->click();
        sheet = ActionSheet::topSheet();
        QCOMPARE(sheet->buttonTitleAtIndex(0), QStringLiteral("微信"));
        sheet->buttonAtIndex(0)->click();
        AlertView *alert = AlertView::topAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("分享失败"));
        // The failure message comes from ShareService::unavailableText for WeChat.
        QCOMPARE(alert->message(), ShareService::unavailableText(ShareService::WeChat));
        // In Chinese, as every other dialog's button.
        QCOMPARE(alert->buttonTitleAtIndex(0), QStringLiteral("确定"));
    }

    void pageArrivingAfterCloseIsDropped()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReply(ScriptedHttpPeer::Reply::neverAnswer());
        InformationDetailViewController *page = open(9);
        // The QPointer becomes null once the page is destroyed.
        QPointer<InformationDetailViewController> guard(page);
        QTRY_COMPARE(peer.requests().size(), 1);
        m_nav->popViewController(false);
        // Delivering deferred deletes lets the popped page be destroyed, and QTRY waits until it
        // is.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!guard);
        // The peer closes the connection now: the late failure finds no page.
        peer.close();
        // The 50 ms leave time for the late failure to be delivered after the page is gone.
        QTest::qWait(50);
    }

private:
    // Returns the target of the first request the peer saw, or a null string when there was none.
    static QString query(const ScriptedHttpPeer &peer)
    {
        return peer.requests().isEmpty() ? QString() : QString::fromUtf8(peer.requests().first().target);
    }
};

QTEST_MAIN(TestArticle)
#include "tst_article.moc"
