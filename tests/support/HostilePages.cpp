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
    QRandomGenerator random(38);
    for (int y = 0; noise && y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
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
    const QStringList ends {QStringLiteral("开头"), QStringLiteral("结尾")};
    const auto framed = [&ends](const QString &body) {
        return QStringLiteral("<p>%1</p>%2<p>%3</p>").arg(ends.first(), body, ends.last());
    };
    list.append({QStringLiteral("two paragraphs of margin 9,000,000 px"),
                 framed(repeated(QStringLiteral("<p style=\"margin-top:9000000px\">a</p>"), 2)), {}, {}, 0, ends, 2'000});
    list.append({QStringLiteral("ten paragraphs of line height 100000"),
                 framed(repeated(QStringLiteral("<p style=\"line-height:100000\">a</p>"), 10)), {}, {}, 0, ends, 2'000});
    list.append({QStringLiteral("three pictures 5,000,000 px high"),
                 framed(repeated(QStringLiteral("<p><img width=1 height=5000000></p>"), 3)), {}, {}, 0, ends, 10'000});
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
    marks += QString(199000, QChar(0x0301));
    list.append({QStringLiteral("one letter under 199,000 accents"), framed(marks), {}, {}, 0, ends, 2'000});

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
    list.append({QStringLiteral("5,500 paragraphs of a picture"), framed(repeated(QStringLiteral("<p><img>"), 5500)),
                 {}, {}, 0, ends, 100'000});
    list.append({QStringLiteral("3,200 floated pictures"),
                 framed(pictures(pictureBase, 3200, QStringLiteral("<img style=\"float:left\" src=\"%1\">"))), icon,
                 "image/png", 3200, ends, 20'000});
    list.append({QStringLiteral("600 pictures of 4.7 MB"),
                 framed(pictures(pictureBase, 600, QStringLiteral("<p><img src=\"%1\"></p>"))), largeJpeg(heavy),
                 "image/jpeg", 600, ends, 400'000});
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
    const auto html = ScriptedHttpPeer::Reply::make(200, "text/html; charset=utf-8", page.html.toUtf8());
    peer.setDefaultReplyFor(QStringLiteral("/news/showNews"), html);
    peer.setDefaultReplyFor(QStringLiteral("/index/FindTestNotes"), html);
    if (!page.picture.isEmpty())
        peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, page.pictureType, page.picture));
    ServerConfig::setDetectServer(peer.baseUrl());
    ServerConfig::setAccountServer(peer.baseUrl());
    m_window = new Window;
    m_window->resize(375, 667);
    auto *root = new ViewController;
    auto *nav = new NavigationController(root);
    m_window->setRootViewController(nav);
    m_window->show();
    if (screen == Article) {
        InformationDetailViewController::pushArticle(root, 38);
    } else {
        auto *explanation = new DetectInstructionViewController;
        explanation->setItemType(9);
        explanation->setItemState(3);
        nav->pushViewController(explanation, false);
    }
    m_screen = nav->topViewController();
    QCoreApplication::processEvents();
}

Shown::~Shown()
{
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

WebView *Shown::webView() const
{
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

#include <QTextDocument>

namespace HostilePages {

QString Shown::checkBounded(const Page &page, int downloadsBefore) const
{
    if (!TestWaits::waitFor([this] { return textShown(); }))
        return QStringLiteral("the page's text never showed");
    WebView *view = webView();
    // Every picture it fetched, arrived and shown (or failed).
    if (page.pictures > 0 && !TestWaits::waitFor([view] { return view->pendingImageCount() == 0; }, 120'000))
        return QStringLiteral("%1 pictures still pending").arg(view->pendingImageCount());
    QString text = view->plainText();
    text.remove(QChar(0x200B));
    for (const QString &word : page.words)
        if (!text.contains(word))
            return QStringLiteral("the word %1 is not shown").arg(word);
    QTextDocument *document = view->document();
    const qreal height = document->size().height();
    if (height > page.maxHeight)
        return QStringLiteral("the document is %1 px high").arg(height);
    const int maxBlocks = HtmlSafety::kMaxBlocks + HtmlSafety::kMaxTableCells + 16;
    if (document->blockCount() > maxBlocks)
        return QStringLiteral("the document has %1 blocks").arg(document->blockCount());
    const int downloads = ImageLoader::sharedLoader()->downloadsStarted() - downloadsBefore;
    if (downloads > HtmlSafety::kMaxPictures)
        return QStringLiteral("%1 pictures fetched").arg(downloads);
    if (view->picturesHeld() > std::min(page.pictures, HtmlSafety::kMaxPictures))
        return QStringLiteral("%1 pictures held").arg(view->picturesHeld());
    if (view->pictureBytes() > WebView::kMaxPictureBytes)
        return QStringLiteral("%1 bytes of pictures held").arg(view->pictureBytes());
    if (view->pictureLayouts() > view->pictureBatches())
        return QStringLiteral("%1 layouts for %2 batches of pictures")
            .arg(view->pictureLayouts())
            .arg(view->pictureBatches());
    if (page.pictures > 0 && view->picturesHeld() == 0)
        return QStringLiteral("no picture shown");
    return QString();
}

} // namespace HostilePages
