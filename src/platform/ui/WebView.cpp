#include "platform/ui/WebView.h"

#include "platform/HtmlSafety.h"
#include "platform/ImageLoader.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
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
    breakLongRuns();
    singleSpacePictureLines();
    fitImageFormats();
    setDocument(m_document);
    delete previous;
    verticalScrollBar()->setValue(0);
}

void WebView::breakLongRuns()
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
    QList<Edit> edits;
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        int run = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.text();
            QString broken;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (c.isSpace() || (c.unicode() >= 0x2E80 && !c.isSurrogate())) {
                    run = 0;
                } else if (++run > kLongestUnbrokenRun && !c.isLowSurrogate()) {
                    if (broken.isNull())
                        broken = text.left(i);
                    broken += QChar(0x200B);
                    run = 1;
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

void WebView::singleSpacePictureLines()
{
    // A proportional line height (CSS line-height: 1.7) multiplies the height of a
    // line with a picture here, where a browser spaces text lines only: such lines
    // get the single height.
    QTextCursor cursor(m_document);
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.lineHeightType() != QTextBlockFormat::ProportionalHeight)
            continue;
        bool picture = false;
        for (auto it = block.begin(); !it.atEnd() && !picture; ++it)
            picture = it.fragment().charFormat().isImageFormat();
        if (!picture)
            continue;
        format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

void WebView::fitImageFormats()
{
    const qreal width = availableWidth();
    if (width <= 0)
        return;
    // A picture whose page gives it a width larger than the view is drawn at the
    // view's width, its height in proportion.
    QTextCursor cursor(m_document);
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (format.width() <= width)
                continue;
            if (format.height() > 0)
                format.setHeight(format.height() * width / format.width());
            format.setWidth(width);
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
    const QUrl url = name.isRelative() && !m_base.isEmpty() ? m_base.resolved(name) : name;
    if (type != QTextDocument::ImageResource || !ImageLoader::isLoadableURL(url)) {
        if (!m_refused.contains(name))
            m_refused.append(name);
        return WebDocument::refused(type);
    }
    ImageLoader *loader = ImageLoader::sharedLoader();
    const QImage cached = loader->cachedImage(url);
    if (!cached.isNull()) {
        const QImage picture = fitted(cached);
        m_document->addResource(QTextDocument::ImageResource, url, picture);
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
    m_arrived.insert(url, image);
    if (!m_pictureBatch.isActive())
        m_pictureBatch.start();
}

void WebView::showArrivedPictures()
{
    const QHash<QUrl, QImage> arrived = std::exchange(m_arrived, {});
    if (arrived.isEmpty())
        return;
    for (auto it = arrived.constBegin(); it != arrived.constEnd(); ++it)
        m_document->addResource(QTextDocument::ImageResource, it.key(), fitted(it.value()));
    // Only the pictures' own lines are laid out again (and the lines below them
    // moved), not the whole page.
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isImageFormat())
                continue;
            const QUrl name(format.toImageFormat().name());
            const QUrl url = name.isRelative() && !m_base.isEmpty() ? m_base.resolved(name) : name;
            if (arrived.contains(url)) {
                m_document->markContentsDirty(block.position(), block.length());
                break;
            }
        }
    }
    viewport()->update();
    for (auto it = arrived.constBegin(); it != arrived.constEnd(); ++it)
        emit imageLoaded(it.key(), true);
}

QImage WebView::fitted(const QImage &image) const
{
    const int width = int(availableWidth());
    if (width <= 0 || image.width() <= width)
        return image;
    return image.scaledToWidth(width, Qt::SmoothTransformation);
}
