// The item explanation screen: the page of the item type and state from the
// account/content server, the loading overlay, "无网络访问" when the fetch fails
// while the network is not reachable, and no local file shown whatever the page asks.
#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "results/DetectInstructionViewController.h"
#include "results/ResultScreens.h"
#include "platform/ImageLoader.h"
#include "support/HostilePages.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using ResultScreens::Phone;

namespace {
DetectInstructionViewController *explanation(qint32 type, qint32 state)
{
    auto *screen = new DetectInstructionViewController;
    screen->setItemType(type);
    screen->setItemState(state);
    screen->setTitle(QStringLiteral("葡萄糖(重症)"));
    return screen;
}
} // namespace

class TestDetectInstruction : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void initTestCase() { ResultScreens::setUp(); }
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup()
    {
        m_home.reset();
        ServerConfig::setAccountServer(QString());
        HttpClient::setDefaultTimeout(0);
        Reachability::sharedInstance()->setStatus(Reachability::ReachableViaWiFi);
    }

    // Against the stand-in: the request names the type and state, "正在加载" shows
    // until the page arrives, then the page.
    void showsThePageOfTheItemAndState()
    {
        StandinServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
        ServerConfig::setAccountServer(server.accountBase());
        Phone phone;
        auto *screen = phone.push(explanation(9, 3));
        ProgressHUD *hud = ProgressHUD::HUDForView(screen);
        QVERIFY(hud);
        QCOMPARE(hud->labelText(), QStringLiteral("正在加载"));
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        QVERIFY(screen->webView()->plainText().contains(QStringLiteral("葡萄糖")));
        QVERIFY(screen->webView()->plainText().contains(QStringLiteral("重症")));
        QCOMPARE(screen->webView()->geometry(), screen->rect());
    }

    void requestParameters()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "text/html", "<p>说明</p>"));
        ServerConfig::setAccountServer(peer.baseUrl());
        Phone phone;
        auto *screen = phone.push(explanation(-1, 1));
        QTRY_COMPARE(screen->webView()->plainText(), QStringLiteral("说明"));
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().first().path, QStringLiteral("/index/FindTestNotes"));
        const QVariantMap query = peer.requests().first().queryItems();
        QCOMPARE(query.value("type").toString(), QStringLiteral("-1"));
        QCOMPARE(query.value("state").toString(), QStringLiteral("1"));
    }

    // A page that asks for local files shows nothing of them.
    void noLocalFileIsShown()
    {
        QTemporaryDir dir;
        const QString secret = dir.filePath(QStringLiteral("secret.html"));
        QFile file(secret);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("TOP-SECRET-CONTENT");
        file.close();
        const QByteArray html = "<p>说明</p><img src=\"file:///etc/passwd\"><img src=\"../../etc/passwd\">"
                                "<img src=\"secret.html\"><link rel=\"stylesheet\" href=\"file://"
                                + secret.toUtf8() + "\"><iframe src=\"file://" + secret.toUtf8()
                                + "\"></iframe><script>document.write('SCRIPT-RAN')</script>";
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "text/html", html));
        ServerConfig::setAccountServer(peer.baseUrl());
        Phone phone;
        auto *screen = phone.push(explanation(0, 3));
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen));
        QCoreApplication::processEvents();
        const QString text = screen->webView()->plainText();
        QVERIFY(text.contains(QStringLiteral("说明")));
        QVERIFY(!text.contains(QStringLiteral("root:")));
        QVERIFY(!text.contains(QStringLiteral("TOP-SECRET")));
        QVERIFY(!text.contains(QStringLiteral("SCRIPT-RAN")));
        const QList<QUrl> refused = screen->webView()->refusedResources();
        QVERIFY(refused.contains(QUrl(QStringLiteral("file:///etc/passwd"))));
        QVERIFY(refused.contains(QUrl(QStringLiteral("../../etc/passwd"))));
        // Nothing was asked of the peer but the page itself.
        QCOMPARE(peer.requests().size(), 1);
    }

    // The pages of a hostile content server, shown as the item's explanation: every
    // word, no taller than its content, its pictures within the page's share and
    // laid out once a batch (the article page's test says more).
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
        const int downloads = ImageLoader::sharedLoader()->downloadsStarted();
        HostilePages::Shown shown(HostilePages::Shown::Explanation, peer, page);
        QVERIFY(qobject_cast<DetectInstructionViewController *>(shown.screen()));
        const QString failure = shown.checkBounded(page, downloads);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // A failed fetch: "无网络访问" for 2 s when the network is not reachable or not
    // yet known; nothing when it is reachable. The page stays empty.
    void failedFetch_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("notice");
        QTest::newRow("not reachable") << int(Reachability::NotReachable) << true;
        QTest::newRow("not determined") << int(Reachability::NotDetermined) << true;
        QTest::newRow("reachable") << int(Reachability::ReachableViaWiFi) << false;
    }

    void failedFetch()
    {
        QFETCH(int, status);
        QFETCH(bool, notice);
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(500, "text/html", "<p>broken</p>"));
        ServerConfig::setAccountServer(peer.baseUrl());
        Reachability::sharedInstance()->setStatus(status);
        Phone phone;
        auto *screen = phone.push(explanation(3, 2));
        QTRY_COMPARE(peer.requests().size(), 1);
        QTRY_VERIFY(!ProgressHUD::HUDForView(screen)
                    || ProgressHUD::HUDForView(screen)->labelText() == QStringLiteral("无网络访问"));
        ProgressHUD *hud = ProgressHUD::HUDForView(screen);
        QCOMPARE(hud != nullptr, notice);
        if (hud) {
            QCOMPARE(hud->mode(), ProgressHUD::Text);
            QTRY_VERIFY(!ProgressHUD::HUDForView(screen)); // gone after its time
        }
        QCOMPARE(screen->webView()->plainText(), QString());
    }

    // Closed before the reply: nothing happens to the gone screen.
    void closedBeforeTheReply()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "text/html", "<p>说明</p>"));
        ServerConfig::setAccountServer(peer.baseUrl());
        Phone phone;
        phone.push(explanation(0, 1));
        phone.pop();
        QTRY_COMPARE(peer.requests().size(), 1);
        QTest::qWait(100);
        QCOMPARE(phone.nav()->viewControllers().size(), 1);
    }
};

QTEST_MAIN(TestDetectInstruction)
#include "tst_detectinstruction.moc"
