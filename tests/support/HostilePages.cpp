/*
 * Builds a catalogue of hostile HTML pages and checks how one is shown. Each Page holds a name,
 * markup, optional picture bytes and their type, the number of pictures, the words that must show,
 * a height limit and, optionally, the whole text. Shown serves one page from a ScriptedHttpPeer
 * and opens an article or explanation screen that fetches it. checkBounded() then waits for the
 * screen's WebView and measures its text, layout height, block count, downloads and held pictures
 * against the HtmlSafety and WebView limits. The caller reads the loader's download counter before
 * making Shown and passes it to checkBounded().
 */
#include "support/HostilePages.h"

#include "support/TestPictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>

namespace HostilePages {

namespace {
QString repeated(const QString &part, int times)
{
    QString s;
    // Reserves the full length at once; the product is computed in qsizetype.
    s.reserve(part.size() * qsizetype(times));
    for (int i = 0; i < times; ++i)
        s += part;
    return s;
}

// A JPEG of noise of 1400 x 1400 pixels, which packs badly: about 4.7 MB. Light,
// 700 x 700 pixels of one colour: still larger than the view, a few kilobytes.
QByteArray largeJpeg(bool noise)
{
    QImage image(noise ? QSize(1400, 1400) : QSize(700, 700), QImage::Format_RGB32);
    image.fill(QColor(200, 90, 60));
    // A fixed seed gives the same noise, and so the same file size, on every run.
    QRandomGenerator random(38);
    // The noise test is part of the loop condition, so the light picture skips the loop and stays
    // one colour.
    for (int y = 0; noise && y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // Quality 100 keeps the noise from compressing, which makes the file large.
    writer.setQuality(100);
    writer.write(image);
    return bytes;
}

QString pictures(const QString &base, int count, const QString &pattern)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += pattern.arg(base + QStringLiteral("p%1").arg(i));
    return s;
}
} // namespace

QList<Page> pages(const QString &pictureBase, bool heavy)
{
    QList<Page> list;
    // Each page's body sits between these two words. They must both show, which proves the text
    // before and after the hostile part is laid out.
    const QStringList ends {QStringLiteral("开头"), QStringLiteral("结尾")};
    const auto framed = [&ends](const QString &body) {
        return QStringLiteral("<p>%1</p>%2<p>%3</p>").arg(ends.first(), body, ends.last());
    };
    // The height limit is 2,000 px against margins of 9,000,000 px, so this page passes only if
    // the view caps margins.
    list.append({QStringLiteral("two paragraphs of margin 9,000,000 px"),
                 framed(repeated(QStringLiteral("<p style=\"margin-top:9000000px\">a</p>"), 2)), {}, {}, 0, ends, 2'000});
    list.append({QStringLiteral("ten paragraphs of line height 100000"),
                 framed(repeated(QStringLiteral("<p style=\"line-height:100000\">a</p>"), 10)), {}, {}, 0, ends, 2'000});
    list.append({QStringLiteral("three pictures 5,000,000 px high"),
                 framed(repeated(QStringLiteral("<p><img width=1 height=5000000></p>"), 3)), {}, {}, 0, ends, 10'000});
    // The words inside the innermost cell and after the rules are added to the required words.
    list.append({QStringLiteral("eight nested tables around 40,000 <hr>"),
                 framed(repeated(QStringLiteral("<table><tr><td>"), 8) + QStringLiteral("内")
                        + repeated(QStringLiteral("<hr>"), 40000) + QStringLiteral("底")
                        + repeated(QStringLiteral("</td></tr></table>"), 8)),
                 {},
                 {},
                 0,
                 ends + QStringList {QStringLiteral("内"), QStringLiteral("底")},
                 20'000});
    QString items = QStringLiteral("<ol>");
    for (int i = 0; i < 38000; ++i)
        items += i % 1000 ? QStringLiteral("<li>i") : QStringLiteral("<li>项%1").arg(i / 1000);
    QStringList itemWords = ends;
    for (int i = 0; i < 38; ++i)
        itemWords.append(QStringLiteral("项%1").arg(i));
    list.append({QStringLiteral("a flat list of 38,000 items"), framed(items + QStringLiteral("</ol>")), {}, {}, 0,
                 itemWords, 200'000});
    QString marks = QStringLiteral("a");
    // Adds 199,000 combining acute accents, all stacked on a single letter.
    marks += QString(199000, QChar(0x0301));
    list.append({QStringLiteral("one letter under 199,000 accents"), framed(marks), {}, {}, 0, ends, 2'000});

    // The width of the line taken by margins, indents or the columns of a table, under
    // a font of 1 px and lines of 200 px: a line for every word.
    const QString words = repeated(QStringLiteral("a "), 60000);
    const QString tiny = QStringLiteral("font-size:1px;line-height:200px");
    // The words string is also the whole text, so every word must show, in order.
    list.append({QStringLiteral("margins taking the width under a font of 1 px"),
                 framed(QStringLiteral("<p style=\"margin-left:200px;margin-right:200px;%1\">%2</p>").arg(tiny, words)),
                 {}, {}, 0, ends, 400'000, words});
    list.append({QStringLiteral("8 nested lists with indents taking the width"),
                 framed(repeated(QStringLiteral("<ul><li>"), 8)
                        + QStringLiteral("<p style=\"margin-left:200px;text-indent:200px;%1\">%2</p>").arg(tiny, words)
                        + repeated(QStringLiteral("</li></ul>"), 8)),
                 {}, {}, 0, ends, 400'000, words});
    list.append({QStringLiteral("the last cell of 50 columns"),
                 framed(QStringLiteral("<table><tr>") + repeated(QStringLiteral("<td>|</td>"), 49)
                        + QStringLiteral("<td><p style=\"%1\">%2</p></td></tr></table>").arg(tiny, words)),
                 {}, {}, 0, ends, 1'000'000, words});
    list.append({QStringLiteral("<pre> of 99,000 lines"),
                 framed(QStringLiteral("<pre style=\"%1\">%2</pre>").arg(tiny, repeated(QStringLiteral("a\n"), 99000))),
                 {}, {}, 0, ends, 400'000, repeated(QStringLiteral("a"), 99000)});
    list.append({QStringLiteral("<pre> of 199,000 newlines"),
                 framed(QStringLiteral("<pre>") + QString(199000, u'\n') + QStringLiteral("</pre>")), {}, {}, 0, ends,
                 400'000});
    // Right-to-left isolate, a Latin and a Hebrew letter, then pop isolate. The check strips the
    // isolate controls, so only the two letters are expected.
    const QString isolate = QString(QChar(0x2067)) + u'a' + QChar(0x05D0) + QChar(0x2069);
    list.append({QStringLiteral("49,000 bidirectional isolates"), framed(repeated(isolate, 49000)), {}, {}, 0, ends,
                 400'000, repeated(QStringLiteral("a") + QChar(0x05D0), 49000)});
    // Sixty overrides and sixty pops around "ab". The check strips these controls as well.
    const QString embeddings = QString(60, QChar(0x202E)) + QStringLiteral("ab") + QString(60, QChar(0x202C));
    list.append({QStringLiteral("60 nested embeddings x 1,500"), framed(repeated(embeddings, 1500)), {}, {}, 0, ends,
                 400'000, repeated(QStringLiteral("ab"), 1500)});
    const QString jamo(199000, QChar(0x1100));
    list.append({QStringLiteral("199,000 leading jamo in one cluster"), framed(jamo), {}, {}, 0, ends, 400'000,
                 jamo});
    // Tag characters lie outside the BMP, so each one takes a surrogate pair.
    const QString tags = QStringLiteral("a") + repeated(QString::fromUcs4(U"\U000E0061"), 99000);
    list.append({QStringLiteral("a letter and 99,000 tag characters"), framed(tags), {}, {}, 0, ends, 400'000,
                 tags});
    const QString spaced(198000, u'a');
    list.append({QStringLiteral("letter spacing 50 px under a font of 1 px"),
                 framed(QStringLiteral("<p style=\"letter-spacing:50px;font-size:1px\">%1</p>").arg(spaced)), {}, {},
                 0, ends, 400'000, spaced});
    const QString word(199900, u'x');
    list.append({QStringLiteral("one word of 199,900 letters"), framed(word), {}, {}, 0, ends, 400'000,
                 word});
    const QString flags = repeated(QString::fromUcs4(U"\U0001F1E8\U0001F1F3"), 49000);
    list.append({QStringLiteral("49,000 flags"), framed(flags), {}, {}, 0, ends, 400'000, flags});

    // This 12 × 12 icon becomes the peer's default reply, so every picture URL on this page gets
    // it.
    const QByteArray icon = TestPictures::png(Qt::darkGreen, QSize(12, 12));
    QString table = QStringLiteral("<table>");
    for (int r = 0; r < 20; ++r) {
        table += QStringLiteral("<tr>");
        for (int c = 0; c < 25; ++c)
            table += QStringLiteral("<td><img src=\"%1p%2\"></td>").arg(pictureBase).arg(r * 25 + c);
        table += QStringLiteral("</tr>");
    }
    list.append({QStringLiteral("a 25 x 20 table of icons"), framed(table + QStringLiteral("</table>")), icon,
                 "image/png", 500, ends, 2'000});
    // These images have no source and the page expects no pictures, so nothing should be fetched.
    list.append({QStringLiteral("5,500 paragraphs of a picture"), framed(repeated(QStringLiteral("<p><img>"), 5500)),
                 {}, {}, 0, ends, 100'000});
    list.append({QStringLiteral("3,200 floated pictures"),
                 framed(pictures(pictureBase, 3200, QStringLiteral("<img style=\"float:left\" src=\"%1\">"))), icon,
                 "image/png", 3200, ends, 20'000});
    // With heavy, the pictures are the large noise JPEG; otherwise they are the light one-colour
    // JPEG.
    list.append({QStringLiteral("600 pictures of 4.7 MB"),
                 framed(pictures(pictureBase, 600, QStringLiteral("<p><img src=\"%1\"></p>"))), largeJpeg(heavy),
                 "image/jpeg", 600, ends, 400'000});
    // The pictures are 4,000 px high with heavy and 2,400 px high without.
    list.append({QStringLiteral("2,500 tall pictures"),
                 framed(pictures(pictureBase, 2500, QStringLiteral("<img src=\"%1\">"))),
                 TestPictures::png(Qt::darkBlue, QSize(300, heavy ? 4000 : 2400)), "image/png", 2500, ends, 400'000});
    return list;
}

} // namespace HostilePages

#include "home/InformationDetailViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "results/DetectInstructionViewController.h"
#include "support/ScriptedHttpPeer.h"
#include "util/ServerConfig.h"

#include <QCoreApplication>

namespace HostilePages {

Shown::Shown(Screen screen, ScriptedHttpPeer &peer, const Page &page)
    : m_kind(screen)
{
    // Both paths get the same page, whichever screen makes the request.
    const auto html = ScriptedHttpPeer::Reply::make(200, "text/html; charset=utf-8", page.html.toUtf8());
    peer.setDefaultReplyFor(QStringLiteral("/news/showNews"), html);
    peer.setDefaultReplyFor(QStringLiteral("/index/FindTestNotes"), html);
    // A default reply for every other path serves the page's picture; it is set only when the page
    // has one.
    if (!page.picture.isEmpty())
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, page.pictureType, page.picture));
    // Both addresses point at the peer, so the screen fetches from it.
    ServerConfig::setDetectServer(peer.baseUrl());
    ServerConfig::setAccountServer(peer.baseUrl());
    m_window = new Window;
    m_window->resize(375, 667);
    auto *root = new ViewController;
    auto *nav = new NavigationController(root);
    m_window->setRootViewController(nav);
    m_window->show();
    // The article screen fetches its page itself. The explanation screen is built and pushed
    // without animation.
    if (screen == Article) {
        InformationDetailViewController::pushArticle(root, 38);
    } else {
        auto *explanation = new DetectInstructionViewController;
        explanation->setItemType(9);
        explanation->setItemState(3);
        nav->pushViewController(explanation, false);
    }
    // The pushed screen is on top of the stack; webView() searches it.
    m_screen = nav->topViewController();
    // Lets the window show and the push start before the caller begins to wait.
    QCoreApplication::processEvents();
}

Shown::~Shown()
{
    delete m_window;
    // Runs the deferred deletions now, so the screens are gone before the next test begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

WebView *Shown::webView() const
{
    // Null when no screen is shown or the screen has no child named "webView".
    return m_screen ? m_screen->findChild<WebView *>(QStringLiteral("webView")) : nullptr;
}

bool Shown::textShown() const
{
    WebView *view = webView();
    return view && !view->plainText().trimmed().isEmpty();
}

QString Shown::nameOf(Screen screen)
{
    return screen == Article ? QStringLiteral("article") : QStringLiteral("explanation");
}

} // namespace HostilePages

#include "platform/HtmlSafety.h"
#include "platform/ImageLoader.h"
#include "support/TestWaits.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace HostilePages {

QString Shown::checkBounded(const Page &page, int downloadsBefore) const
{
    if (!TestWaits::waitFor([this] { return textShown(); }))
        return QStringLiteral("the page's text never showed");
    WebView *view = webView();
    // Every picture it fetched, arrived and shown (or failed). Hundreds of pictures take
    // minutes on a sanitized build beside the whole suite with every core busy.
    if (page.pictures > 0 && !TestWaits::waitFor([view] { return view->pendingImageCount() == 0; }, 400'000))
        return QStringLiteral("%1 pictures still pending").arg(view->pendingImageCount());
    QString text = view->plainText();
    // Zero-width spaces are break opportunities, not text, so they are removed before the words
    // are searched.
    text.remove(QChar(0x200B));
    for (const QString &word : page.words)
        if (!text.contains(word))
            return QStringLiteral("the word %1 is not shown").arg(word);
    // Its whole text, white space, break opportunities and bidirectional controls
    // aside.
    const auto bare = [](QString s) {
        s.removeIf([](QChar c) {
            const char16_t u = c.unicode();
            return c.isSpace() || u == 0x200B || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        });
        return s;
    };
    if (!page.whole.isEmpty()) {
        // Where its beginning shows (a search for the whole text at once is slow
        // on text that repeats itself).
        const QString shown = bare(text);
        const QString whole = bare(page.whole);
        const QString beginning = whole.left(64);
        // Looks for the first 64 characters and, at each hit, compares a slice as long as the
        // whole text. For 99,000 "a"s the first hit at 0 already matches.
        qsizetype at = shown.indexOf(beginning);
        while (at >= 0 && QStringView(shown).mid(at, whole.size()) != whole)
            at = shown.indexOf(beginning, at + 1);
        if (at < 0)
            return QStringLiteral("the page's text is not shown whole");
    }
    QTextDocument *document = view->document();
    // Laid out to its end.
    if (!TestWaits::waitFor([document] {
            const QTextBlock last = document->lastBlock();
            return last.layout() && last.layout()->lineCount() > 0;
        }))
        return QStringLiteral("the layout never reached the page's end");
    const qreal height = document->size().height();
    if (height > page.maxHeight)
        return QStringLiteral("the document is %1 px high").arg(height);
    const int maxBlocks = HtmlSafety::kMaxBlocks + HtmlSafety::kMaxLineBreaks + HtmlSafety::kMaxTableCells + 16;
    if (document->blockCount() > maxBlocks)
        return QStringLiteral("the document has %1 blocks").arg(document->blockCount());
    // Counts only the downloads started since the caller read the counter.
    const int downloads = ImageLoader::sharedLoader()->downloadsStarted() - downloadsBefore;
    if (downloads > HtmlSafety::kMaxPictures)
        return QStringLiteral("%1 pictures fetched").arg(downloads);
    // Held pictures may exceed neither the page's own count nor the HtmlSafety cap, whichever is
    // smaller.
    if (view->picturesHeld() > std::min(page.pictures, HtmlSafety::kMaxPictures))
        return QStringLiteral("%1 pictures held").arg(view->picturesHeld());
    if (view->pictureBytes() > WebView::kMaxPictureBytes)
        return QStringLiteral("%1 bytes of pictures held").arg(view->pictureBytes());
    // Each batch of arriving pictures may trigger at most one layout.
    if (view->pictureLayouts() > view->pictureBatches())
        return QStringLiteral("%1 layouts for %2 batches of pictures")
            .arg(view->pictureLayouts())
            .arg(view->pictureBatches());
    // A page with pictures must show at least one of them.
    if (page.pictures > 0 && view->picturesHeld() == 0)
        return QStringLiteral("no picture shown");
    // An empty string means the page passed every check.
    return QString();
}

} // namespace HostilePages
