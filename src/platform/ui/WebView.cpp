#include "platform/ui/WebView.h"

#include "platform/HtmlSafety.h"
#include "platform/ImageLoader.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

// The document of a web view answers every resource request itself, so the
// document's own fallback (reading a file with the resource's name) never runs.
class WebDocument : public QTextDocument
{
public:
    explicit WebDocument(WebView *view)
        : QTextDocument(view)
        , m_view(view)
    { }

protected:
    QVariant loadResource(int type, const QUrl &name) override
    {
        return m_view ? m_view->resourceFor(type, name) : refused(type);
    }

public:
    // What a refused resource shows: a transparent dot for a picture, empty text
    // for anything else. Never an invalid value, which would let the text layout
    // look for a file of that name.
    static QVariant refused(int type)
    {
        if (type == QTextDocument::ImageResource) {
            QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
            dot.fill(Qt::transparent);
            return dot;
        }
        return QStringLiteral(" ");
    }

private:
    QPointer<WebView> m_view;
};

WebView::WebView(QWidget *parent)
    : QTextBrowser(parent)
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_document = new WebDocument(this);
    setDocument(m_document);
    m_pictureBatch.setSingleShot(true);
    m_pictureBatch.setInterval(kPictureBatchMs);
    connect(&m_pictureBatch, &QTimer::timeout, this, &WebView::showArrivedPictures);
    connect(this, &QTextBrowser::anchorClicked, this, &WebView::linkClicked);
}

WebView::~WebView() = default;

void WebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    ++m_generation;
    m_pending.clear();
    m_arrived.clear();
    m_pictureBatch.stop();
    m_failed.clear();
    m_refused.clear();
    m_refusedSet.clear();
    m_shared.clear();
    m_leftOut.clear();
    m_shownSize.clear();
    m_held.clear();
    m_heldBytes = 0;
    m_pictureBatches = 0;
    m_pictureLayouts = 0;
    m_base = ImageLoader::isLoadableURL(baseURL) ? baseURL : QUrl();
    // The page is read into a document of its own and made ready there, where
    // nothing lays it out; the view lays it out once, when it takes it.
    WebDocument *previous = m_document;
    m_document = new WebDocument(this);
    m_document->setDefaultFont(previous->defaultFont());
    m_document->setDefaultStyleSheet(previous->defaultStyleSheet());
    m_document->setDocumentMargin(previous->documentMargin());
    m_document->setUndoRedoEnabled(false);
    m_document->setBaseUrl(m_base);
    m_document->setHtml(
        HtmlSafety::sanitizeHtmlForLayout(html.size() > kMaxPageLength ? html.left(kMaxPageLength) : html));
    boundText();
    boundFrames(m_document->rootFrame());
    boundLayout();
    sharePictures();
    setDocument(m_document);
    delete previous;
    verticalScrollBar()->setValue(0);
}

void WebView::boundText()
{
    // A place to break a line: white space, or a character of the East Asian
    // scripts, which break between any two of them. Longer runs get a zero-width
    // space; never between the two halves of a surrogate pair.
    struct Edit
    {
        int position;
        int length;
        QString text;
        QTextCharFormat format;
    };
    // A letter's combining marks past kMaxCombiningMarks are left out: one letter
    // under thousands of them is a single cluster the layout shapes and measures
    // again and again.
    const auto isMark = [](char32_t c) {
        const QChar::Category category = QChar::category(c);
        return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
               || category == QChar::Mark_Enclosing;
    };
    // Embeddings, overrides and isolates open a level of the bidirectional
    // algorithm; their terminators close one.
    const auto opensLevel = [](char16_t c) {
        return (c >= 0x202A && c <= 0x202E && c != 0x202C) || (c >= 0x2066 && c <= 0x2068);
    };
    const auto closesLevel = [](char16_t c) { return c == 0x202C || c == 0x2069; };
    QList<Edit> edits;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        // Where the block's clusters are longer than kMaxClusterLength code points:
        // a break (a zero-width space, which ends a cluster) before every
        // kMaxClusterLength-th of their code points.
        const QString blockText = block.text();
        QList<int> clusterBreaks;
        if (blockText.size() > kMaxClusterLength) {
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, blockText);
            qsizetype from = 0;
            for (qsizetype to = finder.toNextBoundary(); to > 0; from = to, to = finder.toNextBoundary()) {
                if (to - from <= kMaxClusterLength)
                    continue;
                int points = 0;
                for (qsizetype i = from; i < to; ++i) {
                    if (blockText.at(i).isLowSurrogate())
                        continue;
                    if (points > 0 && points % kMaxClusterLength == 0)
                        clusterBreaks.append(int(i));
                    ++points;
                }
            }
        }
        auto nextBreak = clusterBreaks.cbegin();
        int run = 0;
        int marks = 0;
        QList<bool> levels; // the open levels: kept or not
        int levelsKept = 0;
        int controlsKept = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            const int offset = fragment.position() - block.position();
            QString broken;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
                const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
                bool leftOut = false;
                if (!isMark(code)) {
                    marks = 0;
                } else if (++marks > kMaxCombiningMarks) {
                    leftOut = true;
                }
                // At most kMaxBidiDepth levels open at once and kMaxBidiControls
                // opened in the block: the algorithm resolves every level against all
                // the others. A terminator goes with its opening control.
                if (opensLevel(c.unicode())) {
                    const bool keep = levelsKept < kMaxBidiDepth && controlsKept < kMaxBidiControls;
                    levels.append(keep);
                    levelsKept += keep ? 1 : 0;
                    controlsKept += keep ? 1 : 0;
                    leftOut = !keep;
                } else if (closesLevel(c.unicode())) {
                    const bool kept = !levels.isEmpty() && levels.takeLast();
                    levelsKept -= kept ? 1 : 0;
                    leftOut = !kept;
                }
                if (leftOut) {
                    if (broken.isNull())
                        broken = text.left(i);
                    i += pair ? 1 : 0;
                    continue;
                }
                while (nextBreak != clusterBreaks.cend() && *nextBreak < offset + i)
                    ++nextBreak;
                bool breakHere = nextBreak != clusterBreaks.cend() && *nextBreak == offset + i;
                if (c.isSpace() || (c.unicode() >= 0x2E80 && !c.isSurrogate()))
                    run = 0;
                else if (++run > kLongestUnbrokenRun && !c.isLowSurrogate())
                    breakHere = true;
                if (breakHere) {
                    if (broken.isNull())
                        broken = text.left(i);
                    broken += QChar(0x200B);
                    run = run > 0 ? 1 : 0;
                }
                if (!broken.isNull())
                    broken += c;
            }
            if (!broken.isNull())
                edits.append({fragment.position(), fragment.length(), broken, fragment.charFormat()});
        }
    }
    // From the end, so that the positions of the edits still to come stay valid.
    QTextCursor cursor(m_document);
    for (auto it = edits.crbegin(); it != edits.crend(); ++it) {
        cursor.setPosition(it->position);
        cursor.setPosition(it->position + it->length, QTextCursor::KeepAnchor);
        cursor.insertText(it->text, it->format);
    }
}

qreal WebView::availableWidth() const
{
    return viewport()->width() - 2 * m_document->documentMargin();
}

namespace {

// The pixel size of a format's font, or fallback when it sets none.
qreal fontPixels(const QTextCharFormat &format, qreal fallback)
{
    if (format.hasProperty(QTextFormat::FontPixelSize) && format.intProperty(QTextFormat::FontPixelSize) > 0)
        return format.intProperty(QTextFormat::FontPixelSize);
    if (format.hasProperty(QTextFormat::FontPointSize) && format.doubleProperty(QTextFormat::FontPointSize) > 0)
        return format.doubleProperty(QTextFormat::FontPointSize) * 4 / 3;
    return fallback;
}

// A character format within the bounds: its font, letter and word spacing; plain,
// the page's own sizes and spacing are dropped. True when it changed.
bool boundCharFormat(QTextCharFormat &format, bool plain, qreal defaultPixels)
{
    bool changed = false;
    const auto drop = [&](int property) {
        if (format.hasProperty(property)) {
            format.clearProperty(property);
            changed = true;
        }
    };
    if (plain) {
        for (int property : {int(QTextFormat::FontPixelSize), int(QTextFormat::FontPointSize),
                             int(QTextFormat::FontSizeAdjustment), int(QTextFormat::FontLetterSpacing),
                             int(QTextFormat::FontWordSpacing)})
            drop(property);
        return changed;
    }
    if (format.hasProperty(QTextFormat::FontPixelSize)) {
        const int pixels = format.intProperty(QTextFormat::FontPixelSize);
        const int bounded = std::clamp(pixels, WebView::kMinFontPixels, WebView::kMaxFontPixels);
        if (bounded != pixels) {
            format.setProperty(QTextFormat::FontPixelSize, bounded);
            changed = true;
        }
    }
    if (format.hasProperty(QTextFormat::FontPointSize)) {
        const qreal points = format.doubleProperty(QTextFormat::FontPointSize);
        const qreal bounded =
            std::clamp<qreal>(points, WebView::kMinFontPixels * 3.0 / 4, WebView::kMaxFontPixels * 3.0 / 4);
        if (bounded != points) {
            format.setProperty(QTextFormat::FontPointSize, bounded);
            changed = true;
        }
    }
    // Spacing at most the font's size (and never more than 50 px), or between half
    // and twice the letters' own width.
    const qreal em = std::min<qreal>(fontPixels(format, defaultPixels), 50);
    if (format.hasProperty(QTextFormat::FontLetterSpacing)) {
        const qreal spacing = format.doubleProperty(QTextFormat::FontLetterSpacing);
        const bool percent = format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing;
        const qreal bounded = percent ? std::clamp<qreal>(spacing, 50, 200) : std::clamp<qreal>(spacing, -10, em);
        if (bounded != spacing) {
            format.setProperty(QTextFormat::FontLetterSpacing, bounded);
            changed = true;
        }
    }
    if (format.hasProperty(QTextFormat::FontWordSpacing)) {
        const qreal spacing = format.doubleProperty(QTextFormat::FontWordSpacing);
        const qreal bounded = std::clamp<qreal>(spacing, -10, em);
        if (bounded != spacing) {
            format.setProperty(QTextFormat::FontWordSpacing, bounded);
            changed = true;
        }
    }
    return changed;
}

// How wide a character of the format is at most, taken as its font's size (a
// letter of the East Asian scripts is as wide as the font is high, one of the
// Latin script about half that), with its letter spacing.
qreal characterWidth(const QTextCharFormat &format, qreal defaultPixels)
{
    const qreal em = fontPixels(format, defaultPixels);
    if (!format.hasProperty(QTextFormat::FontLetterSpacing))
        return em;
    const qreal spacing = format.doubleProperty(QTextFormat::FontLetterSpacing);
    if (format.intProperty(QTextFormat::FontLetterSpacingType) == QFont::PercentageSpacing)
        return em * std::max<qreal>(spacing, 100) / 100;
    return em + std::max<qreal>(spacing, 0);
}

// A block format within the bounds: margins, indents and its line height (at most
// kMaxLineHeightPercent of a single line of its largest font, pixels, and never
// more than kMaxLineHeight); plain, none of the page's own. True when it changed.
bool boundBlockFormat(QTextBlockFormat &format, bool plain, qreal pixels)
{
    bool changed = false;
    const qreal limit = plain ? 0 : WebView::kMaxMargin;
    for (int property : {int(QTextFormat::BlockTopMargin), int(QTextFormat::BlockBottomMargin),
                         int(QTextFormat::BlockLeftMargin), int(QTextFormat::BlockRightMargin),
                         int(QTextFormat::TextIndent)}) {
        if (!format.hasProperty(property))
            continue;
        const qreal value = format.doubleProperty(property);
        const qreal bounded = std::clamp(value, property == QTextFormat::TextIndent ? -limit : 0, limit);
        if (bounded != value) {
            format.setProperty(property, bounded);
            changed = true;
        }
    }
    if (format.indent() > HtmlSafety::kMaxNesting) {
        format.setIndent(HtmlSafety::kMaxNesting);
        changed = true;
    }
    const int type = format.lineHeightType();
    const qreal height = format.lineHeight();
    const qreal tallest =
        std::min<qreal>(WebView::kMaxLineHeight, pixels * 1.25 * WebView::kMaxLineHeightPercent / 100);
    qreal bounded = height;
    if (plain)
        bounded = type == QTextBlockFormat::ProportionalHeight ? std::min<qreal>(height, 100) : 0;
    else if (type == QTextBlockFormat::ProportionalHeight)
        bounded = std::min<qreal>(height, WebView::kMaxLineHeightPercent);
    else if (type == QTextBlockFormat::LineDistanceHeight)
        bounded = std::clamp<qreal>(height, 0, tallest - pixels * 1.25);
    else if (type != QTextBlockFormat::SingleHeight)
        bounded = std::clamp<qreal>(height, 0, tallest);
    if (bounded != height) {
        format.setLineHeight(bounded, type);
        changed = true;
    }
    return changed;
}

} // namespace

QUrl WebView::resolved(const QUrl &name) const
{
    return name.isRelative() && !m_base.isEmpty() ? m_base.resolved(name) : name;
}

bool WebView::fitPicture(QTextImageFormat &format) const
{
    // A picture whose page gives it a width larger than the view is drawn at the
    // view's width, its height in proportion; none is drawn taller than
    // kMaxPictureHeight.
    const qreal width = std::max<qreal>(availableWidth(), 1);
    bool changed = false;
    if (format.width() > width) {
        if (format.height() > 0)
            format.setHeight(format.height() * width / format.width());
        format.setWidth(width);
        changed = true;
    }
    if (format.height() > kMaxPictureHeight) {
        if (format.width() > 0)
            format.setWidth(std::max<qreal>(1, format.width() * kMaxPictureHeight / format.height()));
        format.setHeight(kMaxPictureHeight);
        changed = true;
    }
    for (int property : {int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight)})
        if (format.hasProperty(property) && format.doubleProperty(property) < 0) {
            format.clearProperty(property);
            changed = true;
        }
    return changed;
}

void WebView::boundFrames(QTextFrame *frame)
{
    // Tables and frames: their margins, paddings, borders, cell spacing and heights,
    // and the paddings of every cell.
    QTextFrameFormat format = frame->frameFormat();
    bool changed = false;
    for (int property : {int(QTextFormat::FrameTopMargin), int(QTextFormat::FrameBottomMargin),
                         int(QTextFormat::FrameLeftMargin), int(QTextFormat::FrameRightMargin),
                         int(QTextFormat::FrameMargin), int(QTextFormat::FramePadding), int(QTextFormat::FrameBorder),
                         int(QTextFormat::TableCellSpacing), int(QTextFormat::TableCellPadding)}) {
        if (!format.hasProperty(property))
            continue;
        const qreal value = format.doubleProperty(property);
        const qreal bounded = std::clamp<qreal>(value, 0, kMaxMargin);
        if (bounded != value) {
            format.setProperty(property, bounded);
            changed = true;
        }
    }
    if (format.hasProperty(QTextFormat::FrameHeight) && format.height().rawValue() > kMaxPictureHeight) {
        format.setHeight(QTextLength(QTextLength::FixedLength, kMaxPictureHeight));
        changed = true;
    }
    if (changed && frame != m_document->rootFrame())
        frame->setFrameFormat(format);
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue; // spanned
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                bool cellChanged = false;
                for (int property : {int(QTextFormat::TableCellTopPadding), int(QTextFormat::TableCellBottomPadding),
                                     int(QTextFormat::TableCellLeftPadding), int(QTextFormat::TableCellRightPadding)}) {
                    if (!cellFormat.hasProperty(property))
                        continue;
                    const qreal value = cellFormat.doubleProperty(property);
                    const qreal bounded = std::clamp<qreal>(value, 0, kMaxMargin);
                    if (bounded != value) {
                        cellFormat.setProperty(property, bounded);
                        cellChanged = true;
                    }
                }
                if (cellChanged)
                    cell.setFormat(cellFormat);
            }
        }
    }
    for (QTextFrame *child : frame->childFrames())
        boundFrames(child);
}

void WebView::boundLayout()
{
    // One pass over the blocks in the page's order: every format within the bounds,
    // and the page's height taken as the layout will take it at most. Past
    // kMaxPageHeight, the rest of the page is shown plainly.
    const qreal width = std::max<qreal>(availableWidth(), 100);
    const qreal defaultPixels = fontPixels(QTextCharFormat(), QFontInfo(m_document->defaultFont()).pixelSize());
    QTextCursor cursor(m_document);

    // Lists nest at most kMaxNesting deep, and their indents with the blocks' own
    // take at most a quarter of the view's width.
    int deepest = 0;
    QSet<QTextList *> lists;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        int level = std::min(block.blockFormat().indent(), HtmlSafety::kMaxNesting);
        if (QTextList *list = block.textList()) {
            if (!lists.contains(list)) {
                lists.insert(list);
                QTextListFormat format = list->format();
                if (format.indent() > HtmlSafety::kMaxNesting) {
                    format.setIndent(HtmlSafety::kMaxNesting);
                    list->setFormat(format);
                }
            }
            level += list->format().indent();
        }
        deepest = std::max(deepest, level);
    }
    if (deepest > 0)
        m_document->setIndentWidth(std::min<qreal>(m_document->indentWidth(), width / 4 / deepest));
    const qreal indentWidth = m_document->indentWidth();

    // Bounds the block's formats, and says how high it can be.
    const auto boundBlock = [&](const QTextBlock &block, bool plain) {
        QTextBlockFormat blockFormat = block.blockFormat();
        QTextCharFormat blockChars = block.charFormat();
        if (boundCharFormat(blockChars, plain, defaultPixels)) {
            cursor.setPosition(block.position());
            cursor.setBlockCharFormat(blockChars);
        }
        qreal pixels = fontPixels(blockChars, defaultPixels);
        qreal pictures = 0;
        qreal advance = 0; // the width of the block's text in one line, at most
        bool picture = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            bool changed = boundCharFormat(format, plain, defaultPixels);
            if (format.isImageFormat()) {
                picture = true;
                QTextImageFormat image = format.toImageFormat();
                changed |= fitPicture(image);
                if (plain) {
                    // A placeholder of one line: the picture is not fetched.
                    const qreal line = defaultPixels * 1.25;
                    if (image.height() > line || image.height() <= 0) {
                        image.setWidth(image.width() > 0 && image.height() > 0
                                           ? std::max<qreal>(1, image.width() * line / image.height())
                                           : line);
                        image.setHeight(line);
                        changed = true;
                    }
                    m_leftOut.insert(resolved(QUrl(image.name())));
                }
                pictures += image.height() > 0 ? image.height() : std::min<qreal>(width, kMaxPictureHeight);
                format = image;
            } else {
                advance += fragment.length() * characterWidth(format, defaultPixels);
                if (format.hasProperty(QTextFormat::FontWordSpacing) && format.fontWordSpacing() > 0)
                    advance += fragment.text().count(u' ') * format.fontWordSpacing();
            }
            pixels = std::max(pixels, fontPixels(format, defaultPixels));
            if (changed) {
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
        }
        bool blockChanged = boundBlockFormat(blockFormat, plain, pixels);
        // A proportional line height (CSS line-height: 1.7) multiplies the height of
        // a line with a picture here, where a browser spaces text lines only: such
        // lines get the single height.
        if (picture && blockFormat.lineHeightType() == QTextBlockFormat::ProportionalHeight
            && blockFormat.lineHeight() != 100) {
            blockFormat.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            blockChanged = true;
        }
        // Margins and the first line's indent take at most a quarter of the width
        // (the indents of lists and blocks another quarter at most): every line
        // has half the width at least.
        const qreal indent = std::max<qreal>(blockFormat.textIndent(), 0);
        const qreal sides = blockFormat.leftMargin() + blockFormat.rightMargin() + indent;
        if (sides > width / 4) {
            const qreal share = width / 4 / sides;
            blockFormat.setLeftMargin(blockFormat.leftMargin() * share);
            blockFormat.setRightMargin(blockFormat.rightMargin() * share);
            if (indent > 0)
                blockFormat.setTextIndent(indent * share);
            blockChanged = true;
        }
        const QString text = block.text();
        const qreal lineWidth =
            width - std::min(sides, width / 4)
            - indentWidth * (blockFormat.indent() + (block.textList() ? block.textList()->format().indent() : 0));
        // A line that does not wrap (preformatted text, or text the page asks not to
        // wrap) wraps when it would be wider than a few views.
        if (blockFormat.nonBreakableLines() && (plain || advance > 4 * width)) {
            blockFormat.setNonBreakableLines(false);
            blockChanged = true;
        }
        if (blockChanged) {
            cursor.setPosition(block.position());
            cursor.setBlockFormat(blockFormat);
        }
        // The block's height as the layout will take it, at most: a line holds a
        // character at least, and in the flow of the page (where a line has the
        // width computed above) as many as fit at their widest. The width of a table
        // cell is not known before the layout: a character a line.
        const qreal separators = text.count(QChar::LineSeparator);
        const bool inCell = qobject_cast<QTextTable *>(QTextCursor(block).currentFrame()) != nullptr;
        qreal lines = 1 + separators + text.size();
        if (!inCell && lineWidth > 0)
            lines = std::min(lines, 1 + separators + std::ceil(advance / lineWidth));
        const qreal single = pixels * 1.25;
        qreal line = single;
        switch (blockFormat.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            line = single * blockFormat.lineHeight() / 100;
            break;
        case QTextBlockFormat::FixedHeight:
            line = blockFormat.lineHeight();
            break;
        case QTextBlockFormat::MinimumHeight:
            line = std::max(single, blockFormat.lineHeight());
            break;
        case QTextBlockFormat::LineDistanceHeight:
            line = single + blockFormat.lineHeight();
            break;
        default:
            break;
        }
        return blockFormat.topMargin() + blockFormat.bottomMargin() + lines * line + pictures;
    };
    qreal height = 0;
    bool plain = false;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        height += boundBlock(block, plain);
        if (!plain && height > kMaxPageHeight) {
            plain = true;
            boundBlock(block, true); // this block too: it is the one that passed
        }
    }
}

void WebView::sharePictures()
{
    // Each picture's share of the page's picture bytes, in the page's order, by the
    // size the page gives it (as fitted to the view); one it gives no size to is
    // counted as a square a quarter of the view wide (an icon or a thumbnail), and
    // when it comes larger it is kept while the page's bytes last.
    const qreal width = std::max<qreal>(availableWidth(), 1);
    qint64 reserved = 0;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            const QUrl url = resolved(QUrl(image.name()));
            if (!ImageLoader::isLoadableURL(url))
                continue;
            const QSize given(image.width() > 0 ? qCeil(image.width()) : 0,
                              image.height() > 0 ? qCeil(image.height()) : 0);
            QSize &shown = m_shownSize[url];
            const bool first = !m_shared.contains(url) && !m_leftOut.contains(url);
            if (first)
                shown = given;
            else if (shown.width() > 0 && shown.height() > 0)
                shown = shown.expandedTo(given);
            if (!first)
                continue;
            const qreal w = given.width() > 0 ? given.width() : std::ceil(width / 4);
            const qreal h = given.height() > 0 ? given.height() : std::min<qreal>(w, kMaxPictureHeight);
            const qint64 bytes = qint64(std::ceil(w)) * qint64(std::ceil(h)) * 4;
            if (reserved + bytes <= kMaxPictureBytes) {
                reserved += bytes;
                m_shared.insert(url);
            } else {
                m_leftOut.insert(url);
            }
        }
    }
}

void WebView::fitImageFormats()
{
    QTextCursor cursor(m_document);
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (!fitPicture(format))
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

void WebView::resizeEvent(QResizeEvent *event)
{
    QTextBrowser::resizeEvent(event);
    fitImageFormats();
}

QList<QUrl> WebView::refusedResources() const
{
    return m_refused;
}

QVariant WebView::loadResource(int type, const QUrl &name)
{
    return resourceFor(type, name);
}

QVariant WebView::resourceFor(int type, const QUrl &name)
{
    const QUrl url = resolved(name);
    if (type != QTextDocument::ImageResource || !ImageLoader::isLoadableURL(url)) {
        if (!m_refusedSet.contains(name)) {
            m_refusedSet.insert(name);
            m_refused.append(name);
        }
        return WebDocument::refused(type);
    }
    // A picture past the page's share is not fetched: its placeholder shows.
    if (!m_shared.contains(url) || m_leftOut.contains(url))
        return WebDocument::refused(type);
    ImageLoader *loader = ImageLoader::sharedLoader();
    const QImage cached = loader->cachedImage(url);
    if (!cached.isNull()) {
        const QImage picture = fitted(cached, url);
        if (!m_held.contains(url) && m_heldBytes + picture.sizeInBytes() > kMaxPictureBytes) {
            m_leftOut.insert(url);
            return WebDocument::refused(type);
        }
        hold(url, picture);
        return picture;
    }
    if (!m_pending.contains(url) && !m_failed.contains(url)) {
        m_pending.insert(url);
        const quint64 generation = m_generation;
        QPointer<WebView> self(this);
        loader->fetchImage(this, url, [self, generation, url](const QImage &image, const QUrl &) {
            if (self)
                self->imageArrived(generation, url, image);
        });
    }
    // Until it arrives (or when it cannot be loaded) the picture shows as nothing.
    return WebDocument::refused(type);
}

void WebView::hold(const QUrl &url, const QImage &picture)
{
    m_heldBytes += picture.sizeInBytes() - m_held.value(url);
    m_held.insert(url, picture.sizeInBytes());
    m_document->addResource(QTextDocument::ImageResource, url, picture);
}

void WebView::imageArrived(quint64 generation, const QUrl &url, const QImage &image)
{
    if (generation != m_generation)
        return;
    m_pending.remove(url);
    if (image.isNull()) {
        m_failed.insert(url);
        emit imageLoaded(url, false);
        return;
    }
    // Held at the size it is shown at, not as decoded.
    m_arrived.insert(url, fitted(image, url));
    if (!m_pictureBatch.isActive())
        m_pictureBatch.start();
}

void WebView::showArrivedPictures()
{
    const QHash<QUrl, QImage> arrived = std::exchange(m_arrived, {});
    if (arrived.isEmpty())
        return;
    ++m_pictureBatches;
    QSet<QUrl> shown;
    for (auto it = arrived.constBegin(); it != arrived.constEnd(); ++it) {
        if (!m_held.contains(it.key()) && m_heldBytes + it.value().sizeInBytes() > kMaxPictureBytes) {
            m_leftOut.insert(it.key()); // larger than its share, and the page's bytes are spent
            continue;
        }
        hold(it.key(), it.value());
        shown.insert(it.key());
    }
    // The lines of the pictures that came are laid out again (and the lines below
    // them moved) in one layout for the batch, from the first such line to the last,
    // not one for each picture.
    int from = -1;
    int to = -1;
    for (QTextBlock block = m_document->begin(); block.isValid() && !shown.isEmpty(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat() && shown.contains(resolved(QUrl(format.toImageFormat().name())))) {
                if (from < 0)
                    from = block.position();
                to = block.position() + block.length();
                break;
            }
        }
    }
    if (from >= 0) {
        ++m_pictureLayouts;
        m_document->markContentsDirty(from, to - from);
    }
    viewport()->update();
    for (auto it = arrived.constBegin(); it != arrived.constEnd(); ++it)
        emit imageLoaded(it.key(), shown.contains(it.key()));
}

QImage WebView::fitted(const QImage &image, const QUrl &url) const
{
    // Within the view's width, kMaxPictureHeight, and the size the page gives it.
    QSize bound(std::max(1, int(availableWidth())), kMaxPictureHeight);
    const QSize given = m_shownSize.value(url);
    if (given.width() > 0)
        bound.setWidth(std::min(bound.width(), given.width()));
    if (given.height() > 0)
        bound.setHeight(std::min(bound.height(), given.height()));
    if (image.width() <= bound.width() && image.height() <= bound.height())
        return image;
    return image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
