#include "platform/ui/WebView.h"

#include "platform/ImageLoader.h"

#include <QAbstractTextDocumentLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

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
    connect(this, &QTextBrowser::anchorClicked, this, &WebView::linkClicked);
}

WebView::~WebView() = default;

void WebView::loadHTMLString(const QString &html, const QUrl &baseURL)
{
    ++m_generation;
    m_pending.clear();
    m_failed.clear();
    m_refused.clear();
    m_base = ImageLoader::isLoadableURL(baseURL) ? baseURL : QUrl();
    m_document->clear();
    m_document->setBaseUrl(m_base);
    m_document->setHtml(html);
    singleSpacePictureLines();
    fitImageFormats();
    verticalScrollBar()->setValue(0);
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
    } else {
        m_document->addResource(QTextDocument::ImageResource, url, fitted(image));
        m_document->markContentsDirty(0, m_document->characterCount());
        viewport()->update();
    }
    emit imageLoaded(url, !image.isNull());
}

QImage WebView::fitted(const QImage &image) const
{
    const int width = int(availableWidth());
    if (width <= 0 || image.width() <= width)
        return image;
    return image.scaledToWidth(width, Qt::SmoothTransformation);
}
