// The web view: server HTML with pictures over http only, nothing from this machine,
// no scripts, links that do not navigate.
#include "platform/ImageLoader.h"
#include "platform/ui/WebView.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <memory>

namespace {
using TestPictures::png;

// How many pixels of the view are (nearly) the colour.
int pixelsOf(QWidget *view, const QColor &color)
{
    const QImage shot = view->grab().toImage();
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) < 8 && qAbs(c.green() - color.green()) < 8
                && qAbs(c.blue() - color.blue()) < 8)
                ++n;
        }
    return n;
}
} // namespace

class TestWebView : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        ImageLoader::sharedLoader()->clearMemory();
    }
    void cleanup() { m_home.reset(); }

    void remotePictureShowsAfterTheText()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/png", png(Qt::red, QSize(60, 40))));
        WebView view;
        view.resize(300, 300);
        view.show();
        QSignalSpy loaded(&view, &WebView::imageLoaded);
        view.loadHTMLString(QStringLiteral("<p>文章</p><img src=\"%1\" width=\"60\" height=\"40\">")
                                .arg(peer.url(QStringLiteral("/media/a.png"))));
        QVERIFY(view.plainText().contains(QStringLiteral("文章")));
        QCOMPARE(pixelsOf(&view, Qt::red), 0);
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().at(1).toBool(), true);
        QTRY_VERIFY(pixelsOf(&view, Qt::red) > 1000);
        QCOMPARE(view.pendingImageCount(), 0);
    }

    void nothingFromThisMachine_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("file image") << QStringLiteral("<img src=\"file://PICTURE\" width=50 height=50>");
        QTest::newRow("absolute path") << QStringLiteral("<img src=\"PICTURE\" width=50 height=50>");
        QTest::newRow("plain path") << QStringLiteral("<img src=\"PICTURE\">");
        QTest::newRow("relative") << QStringLiteral("<img src=\"local.png\" width=50 height=50>");
        QTest::newRow("passwd") << QStringLiteral("<img src=\"file:///etc/passwd\">");
        QTest::newRow("background") << QStringLiteral("<table background=\"PICTURE\" width=200 height=200>"
                                                      "<tr><td>x</td></tr></table>");
        QTest::newRow("style sheet") << QStringLiteral("<link rel=\"stylesheet\" href=\"file://STYLE\"><p>x</p>");
        QTest::newRow("css background") << QStringLiteral(
            "<div style=\"background-image:url(PICTURE)\">xxxxxxxxxxxx<br>xxxxxxxx</div>");
    }
    void nothingFromThisMachine()
    {
        QFETCH(QString, html);
        const QString picture = m_home->path() + QStringLiteral("/local.png");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(Qt::red, QSize(50, 50)));
        file.close();
        // Relative names must not reach the working folder either.
        QDir::setCurrent(m_home->path());
        const QString style = m_home->path() + QStringLiteral("/evil.css");
        QFile css(style);
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write("p { background-color: #ff0000; color: #ff0000; font-size: 80px }");
        css.close();
        html.replace(QStringLiteral("PICTURE"), picture).replace(QStringLiteral("STYLE"), style);

        const int downloads = ImageLoader::sharedLoader()->downloadsStarted();
        WebView view;
        view.resize(300, 300);
        view.show();
        view.loadHTMLString(html);
        QTest::qWait(50);
        QCOMPARE(pixelsOf(&view, Qt::red), 0);
        QCOMPARE(view.pendingImageCount(), 0);
        QCOMPARE(ImageLoader::sharedLoader()->downloadsStarted(), downloads);
    }

    void passwdTextNeverShows()
    {
        WebView view;
        view.resize(300, 300);
        view.show();
        view.loadHTMLString(QStringLiteral("<img src=\"file:///etc/passwd\"><img src=\"/etc/passwd\">"
                                           "<a href=\"file:///etc/passwd\">link</a>"));
        QSignalSpy clicked(&view, &WebView::linkClicked);
        QVERIFY(!view.plainText().contains(QStringLiteral("root")));
        QVERIFY(!view.refusedResources().isEmpty());
        // A click on the link does not navigate: the page stays.
        const QPoint link = view.cursorRect(view.document()->find(QStringLiteral("link"))).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, link);
        QCOMPARE(clicked.size(), 1);
        QVERIFY(view.plainText().contains(QStringLiteral("link")));
        QVERIFY(!view.plainText().contains(QStringLiteral("root")));
    }

    void scriptsAreNotRunOrShown()
    {
        WebView view;
        view.loadHTMLString(QStringLiteral("<p>前</p><script>document.write('SCRIPTTEXT');</script>"
                                           "<SCRIPT type=\"text/javascript\">alert(1)</SCRIPT><p>后</p>"
                                           "<script>unterminated"));
        const QString text = view.plainText();
        QVERIFY(text.contains(QStringLiteral("前")));
        QVERIFY(text.contains(QStringLiteral("后")));
        QVERIFY(!text.contains(QStringLiteral("SCRIPTTEXT")));
        QVERIFY(!text.contains(QStringLiteral("alert")));
        QVERIFY(!text.contains(QStringLiteral("unterminated")));
    }

    void hugePicturesFitTheView()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/png", png(Qt::blue, QSize(3000, 300))));
        WebView view;
        view.resize(300, 400);
        view.show();
        QSignalSpy loaded(&view, &WebView::imageLoaded);
        view.loadHTMLString(QStringLiteral("<img src=\"%1\"><img src=\"%1\" width=\"9000\" height=\"900\">")
                                .arg(peer.url(QStringLiteral("/huge.png"))));
        QTRY_COMPARE(loaded.size(), 1);
        QTest::qWait(20);
        // Nothing wider than the view: no sideways scrolling.
        QVERIFY(view.document()->idealWidth() <= view.viewport()->width());
        QVERIFY(pixelsOf(&view, Qt::blue) > 1000);
    }

    void pictureThatIsNotAPictureShowsNothing()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/png", "<html>not a picture</html>"));
        WebView view;
        view.resize(300, 300);
        view.show();
        QSignalSpy loaded(&view, &WebView::imageLoaded);
        view.loadHTMLString(
            QStringLiteral("<p>text</p><img src=\"%1\" width=80 height=80>").arg(peer.url(QStringLiteral("/bad.png"))));
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().at(1).toBool(), false);
        QVERIFY(view.plainText().contains(QStringLiteral("text")));
        QVERIFY(!view.plainText().contains(QStringLiteral("not a picture")));
    }

    // A page is shown up to its first kMaxPageLength characters; a very long word
    // (of letters, or of characters outside the basic plane) keeps every character
    // and wraps within the view.
    void longPagesAreCutAndLongWordsWrap_data()
    {
        QTest::addColumn<QString>("word");
        QTest::newRow("letters") << QString(5000, QLatin1Char('x'));
        QString faces;
        for (int i = 0; i < 3000; ++i)
            faces += QString::fromUcs4(U"\U0001F600");
        QTest::newRow("faces") << faces;
    }
    void longPagesAreCutAndLongWordsWrap()
    {
        QFETCH(QString, word);
        WebView view;
        view.resize(300, 400);
        view.show();
        QString html = QStringLiteral("<p>%1</p>").arg(word);
        while (html.size() <= WebView::kMaxPageLength)
            html += QStringLiteral("<p>填充的段落</p>");
        html += QStringLiteral("<p>末尾</p>");
        view.loadHTMLString(html);
        QString text = view.plainText();
        QVERIFY(text.contains(QStringLiteral("填充的段落")));
        QVERIFY(!text.contains(QStringLiteral("末尾")));
        for (qsizetype i = text.indexOf(QChar(0x200B)); i > 0; i = text.indexOf(QChar(0x200B), i + 1))
            QVERIFY(!text.at(i - 1).isHighSurrogate());
        text.remove(QChar(0x200B));
        QVERIFY(text.contains(word));
        QVERIFY(view.document()->size().width() <= view.viewport()->width() + 1);
    }
};

QTEST_MAIN(TestWebView)
#include "tst_webview.moc"
