// The web view: server HTML with pictures over http only, nothing from this machine,
// no scripts, links that do not navigate.
#include "platform/HtmlSafety.h"
#include "platform/ImageLoader.h"
#include "platform/ui/WebView.h"
#include "support/HostilePages.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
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

QString repeated(const QString &part, int times)
{
    QString s;
    s.reserve(part.size() * times);
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

// The words 甲0, 甲1, ... that a hostile page carries, so that a test can see that
// every one of them still shows.
QString word(int i)
{
    return QStringLiteral("甲%1").arg(i);
}

// What the layout was handed: how deep its tables nest, how many grid cells they
// have in all, the widest span of a cell, and how deep its lists nest.
struct Structure
{
    int tableDepth = 0;
    qint64 cells = 0;
    int widestSpan = 0;
    int listDepth = 0;
    qint64 tableText = 0; // characters in table cells, twice for every table around
};

void walk(QTextFrame *frame, int depth, Structure &s)
{
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        ++depth;
        s.tableDepth = std::max(s.tableDepth, depth);
        s.cells += qint64(table->rows()) * table->columns();
        for (int r = 0; r < table->rows(); ++r)
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                s.widestSpan = std::max({s.widestSpan, cell.columnSpan(), cell.rowSpan()});
            }
    }
    for (QTextFrame *child : frame->childFrames())
        walk(child, depth, s);
}

Structure structureOf(QTextDocument *document)
{
    Structure s;
    walk(document->rootFrame(), 0, s);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (QTextList *list = block.textList())
            s.listDepth = std::max(s.listDepth, list->format().indent());
        int tables = 0;
        for (QTextFrame *f = QTextCursor(block).currentFrame(); f; f = f->parentFrame())
            tables += qobject_cast<QTextTable *>(f) ? 1 : 0;
        if (tables > 0)
            s.tableText += qint64(block.length()) << (tables - 1);
    }
    return s;
}

// How deep elements of the name nest in the HTML text (every opening tag nests,
// every closing tag ends the innermost one of its name).
int nestingOf(const QString &html, const QString &name)
{
    int depth = 0;
    int deepest = 0;
    const QString open = QLatin1Char('<') + name;
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    for (qsizetype i = html.indexOf(u'<'); i >= 0; i = html.indexOf(u'<', i + 1)) {
        const QStringView rest = QStringView(html).mid(i);
        if (rest.startsWith(close, Qt::CaseInsensitive)) {
            depth = std::max(0, depth - 1);
        } else if (rest.startsWith(open, Qt::CaseInsensitive) && rest.size() > open.size()
                   && !rest.at(open.size()).isLetterOrNumber()) {
            deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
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

    // Pages built to hold the layout for minutes or to overflow its stack: what the
    // layout gets nests no deeper than HtmlSafety::kMaxNesting and has no more than
    // HtmlSafety::kMaxTableCells cells, and every word of the page still shows.
    void hostilePagesReachTheLayoutBounded_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("words");
        QTest::addColumn<QString>("tag"); // the element whose nesting is counted in the text

        // A word in every level, or in every hundredth of a page near the page limit.
        const auto nestedTables = [](int levels, int every) {
            QString html;
            for (int i = 0; i < levels; ++i)
                html += QStringLiteral("<table><tr><td>") + (i % every ? QString() : word(i / every));
            return html + repeated(QStringLiteral("</td></tr></table>"), levels);
        };
        QTest::newRow("22 nested tables") << nestedTables(22, 1) << 22 << QStringLiteral("table");
        QTest::newRow("6000 nested tables") << nestedTables(6000, 100) << 60 << QStringLiteral("table");
        QTest::newRow("5000 nested tables, a word in each")
            << repeated(QStringLiteral("<table><tr><td>x"), 4999) + QStringLiteral("<table><tr><td>") + word(0) << 1
            << QStringLiteral("table");
        QString wide = QStringLiteral("<table>");
        for (int i = 0; i < 1000; ++i)
            wide += QStringLiteral("<tr><td colspan=\"100000\">%1</td></tr>").arg(word(i));
        QTest::newRow("colspan 100000 x 1000 rows")
            << wide + QStringLiteral("</table>") << 1000 << QStringLiteral("td");
        QString flat = QStringLiteral("<table><tr>");
        for (int i = 0; i < 20000; ++i)
            flat += QStringLiteral("<td>") + (i % 100 ? QStringLiteral("x") : word(i / 100));
        QTest::newRow("20000 cells") << flat + QStringLiteral("</table>") << 200 << QStringLiteral("td");
        QString rows = QStringLiteral("<table><tr><td colspan=50>");
        for (int i = 0; i < 10000; ++i)
            rows += QStringLiteral("<tr><td>") + (i % 100 ? QStringLiteral("x") : word(i / 100));
        QTest::newRow("a wide first row, then 10000 rows") << rows << 100 << QStringLiteral("td");
        for (const char *tag : {"ol", "ul"}) {
            QString lists;
            for (int i = 0; i < 3000; ++i)
                lists += QStringLiteral("<%1><li>%2").arg(QLatin1String(tag), word(i));
            lists += repeated(QStringLiteral("</li></%1>").arg(QLatin1String(tag)), 3000);
            QTest::addRow("3000 nested %s", tag) << lists << 3000 << QString::fromLatin1(tag);
        }
        for (const char *tag : {"b", "div", "span", "font", "x-unknown"}) {
            QString nested;
            for (int i = 0; i < 5000; ++i)
                nested += QStringLiteral("<%1>%2").arg(QLatin1String(tag), word(i));
            nested += repeated(QStringLiteral("</%1>").arg(QLatin1String(tag)), 5000);
            QTest::addRow("5000 nested %s", tag) << nested << 5000 << QString::fromLatin1(tag);
        }
        // Tables written as the layout's reader also reads them.
        const QStringList openings {QStringLiteral("< table><tr><td>"),
                                    QStringLiteral("<TABLE><TR><TD>"),
                                    QStringLiteral("<\"table\"><tr><td>"),
                                    QStringLiteral("<table/><tr><td>"),
                                    QStringLiteral("<table title=\"a>b\"><tr><td>"),
                                    QStringLiteral("<table title='a\\'>b'><tr><td>"),
                                    QStringLiteral("<tr><td>"),
                                    QStringLiteral("<td><td>")};
        for (const QString &opening : openings) {
            QString html;
            for (int i = 0; i < 40; ++i)
                html += opening + word(i);
            QTest::addRow("40 x %s", qPrintable(opening)) << html << 40 << QString();
        }
        QString spans = QStringLiteral("<table>");
        for (int i = 0; i < 300; ++i)
            spans +=
                QStringLiteral("<tr><td col&#115;pan=100000 rowspan=' 99999 ' colspan=\"1&#48;0000\">%1").arg(word(i));
        QTest::newRow("spans in disguise") << spans << 300 << QString();
    }
    void hostilePagesReachTheLayoutBounded()
    {
        QFETCH(QString, html);
        QFETCH(int, words);
        QFETCH(QString, tag);
        QVERIFY(html.size() <= WebView::kMaxPageLength);
        if (!tag.isEmpty())
            QVERIFY(nestingOf(html, tag) > HtmlSafety::kMaxNesting || tag == u"td");

        const QString safe = HtmlSafety::sanitizeHtmlForLayout(html);
        if (!tag.isEmpty() && tag != u"td")
            QVERIFY2(nestingOf(safe, tag) <= HtmlSafety::kMaxNesting,
                     qPrintable(QString::number(nestingOf(safe, tag))));

        WebView view;
        view.resize(375, 600);
        view.show();
        view.loadHTMLString(html);
        const Structure s = structureOf(view.document());
        QVERIFY2(s.tableDepth <= HtmlSafety::kMaxNesting, qPrintable(QString::number(s.tableDepth)));
        QVERIFY2(s.cells <= HtmlSafety::kMaxTableCells, qPrintable(QString::number(s.cells)));
        QVERIFY2(s.widestSpan <= HtmlSafety::kMaxSpan, qPrintable(QString::number(s.widestSpan)));
        QVERIFY2(s.listDepth <= HtmlSafety::kMaxNesting, qPrintable(QString::number(s.listDepth)));
        QVERIFY2(s.tableText <= HtmlSafety::kMaxTableText + 1000, qPrintable(QString::number(s.tableText)));
        // Laid out and drawn, and every word still there, in the page's order.
        QVERIFY(!view.grab().isNull());
        const QString text = view.plainText();
        qsizetype at = 0;
        for (int i = 0; i < words; ++i) {
            at = text.indexOf(word(i), at);
            QVERIFY2(at >= 0, qPrintable(word(i)));
        }
    }

    // An ordinary article (a few levels of tables, lists and emphasis, spans within
    // the bound) reaches the layout as it is.
    void ordinaryPagesPassUnchanged_data()
    {
        QTest::addColumn<QString>("html");
        QTest::newRow("article") << QStringLiteral(
            "<html><head><style>p { line-height: 1.7 }</style></head><body>"
            "<h2>标题</h2><p>第一段<b>加粗<i>斜体</i></b>&amp;<a href=\"http://x/a\">链接</a></p>"
            "<table border=1 width=\"100%\"><tr><th colspan=2>表头</th></tr>"
            "<tr><td rowspan=\"2\">左</td><td><table><tr><td>内</td></tr></table></td></tr><tr><td>右</td></tr></table>"
            "<ol><li>一<ul><li>甲</li><li>乙</li></ul></li><li>二</li></ol>"
            "<div><div><p>嵌套<span style=\"color:red\">红</span></p></div></div>"
            "<!-- a comment with <table> inside --><img src=\"http://x/p.png\" width=100><br/>"
            "<script>var a = '<table>';</script></body></html>");
        QTest::newRow("sloppy paragraphs and items")
            << QStringLiteral("<p>一<p>二<p>三<p>四<p>五<p>六<p>七<p>八<p>九<p>十"
                              "<ul><li>a<li>b<li>c<li>d<li>e<li>f<li>g<li>h<li>i<li>j</ul>");
    }
    void ordinaryPagesPassUnchanged()
    {
        QFETCH(QString, html);
        QCOMPARE(HtmlSafety::sanitizeHtmlForLayout(html), html);
    }

    // Pages that take the line's width with margins, indents or columns under a tiny
    // font and tall lines, or hold long clusters and many bidirectional controls:
    // what the layout gets leaves every line half the view's width at least, no font
    // under the smallest, no line taller than three single lines of its font, no
    // cluster longer than the bound, no more bidirectional levels than the bound;
    // and it lays the page out to its end.
    void pagesReachTheLayoutWithinTheView_data()
    {
        QTest::addColumn<int>("index");
        const QList<HostilePages::Page> pages = HostilePages::pages(QStringLiteral("http://x/"), false);
        for (int i = 0; i < pages.size(); ++i)
            if (pages.at(i).picture.isEmpty())
                QTest::newRow(qPrintable(pages.at(i).name)) << i;
    }
    void pagesReachTheLayoutWithinTheView()
    {
        QFETCH(int, index);
        const HostilePages::Page page = HostilePages::pages(QStringLiteral("http://x/"), false).at(index);
        WebView view;
        view.resize(375, 600);
        view.show();
        view.loadHTMLString(page.html);
        QTextDocument *document = view.document();
        // The view's width as the page came, before its scroll bar showed.
        const qreal width = view.width() - 2 * document->documentMargin();
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            const QTextBlockFormat format = block.blockFormat();
            qreal taken = format.leftMargin() + format.rightMargin() + std::max<qreal>(format.textIndent(), 0)
                          + document->indentWidth() * format.indent();
            if (QTextList *list = block.textList())
                taken += document->indentWidth() * list->format().indent();
            QVERIFY2(taken <= width / 2 + 1, qPrintable(QString::number(taken)));
            qreal largest = 0;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat chars = it.fragment().charFormat();
                const QFontInfo font(chars.font());
                QVERIFY2(font.pixelSize() >= WebView::kMinFontPixels, qPrintable(QString::number(font.pixelSize())));
                largest = std::max<qreal>(largest, font.pixelSize());
            }
            if (format.lineHeightType() == QTextBlockFormat::FixedHeight
                || format.lineHeightType() == QTextBlockFormat::MinimumHeight)
                QVERIFY(format.lineHeight() <= largest * 1.25 * WebView::kMaxLineHeightPercent / 100 + 1);
            // Clusters and bidirectional levels.
            const QString text = block.text();
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
            for (qsizetype from = 0, to = clusters.toNextBoundary(); to > 0; from = to, to = clusters.toNextBoundary())
                QVERIFY2(to - from <= 2 * WebView::kMaxClusterLength, qPrintable(QString::number(to - from)));
            int depth = 0;
            int deepest = 0;
            int opened = 0;
            for (QChar c : text) {
                const char16_t u = c.unicode();
                if ((u >= 0x202A && u <= 0x202E && u != 0x202C) || (u >= 0x2066 && u <= 0x2068)) {
                    deepest = std::max(deepest, ++depth);
                    ++opened;
                } else if (u == 0x202C || u == 0x2069) {
                    --depth;
                }
            }
            QVERIFY2(deepest <= WebView::kMaxBidiDepth, qPrintable(QString::number(deepest)));
            QVERIFY2(opened <= WebView::kMaxBidiControls, qPrintable(QString::number(opened)));
        }
        QVERIFY(QTest::qWaitFor(
            [document] {
                const QTextLayout *last = document->lastBlock().layout();
                return last && last->lineCount() > 0;
            },
            60'000));
        QVERIFY2(document->size().height() <= page.maxHeight, qPrintable(QString::number(document->size().height())));
        QVERIFY(document->blockCount()
                <= HtmlSafety::kMaxBlocks + HtmlSafety::kMaxLineBreaks + HtmlSafety::kMaxTableCells + 16);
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
