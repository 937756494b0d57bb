#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

class QTextFrame;
class QTextImageFormat;
class WebDocument;

// A web view for server pages: renders HTML with QTextBrowser. It runs no scripts
// (the rich-text engine has none and shows no script text) and reaches nothing on this
// machine: pictures come only over http or https through ImageLoader, and every
// other resource (a local file, a relative path, a resource path, a style sheet
// file) is refused and shows as nothing. Links do not navigate; a tap on one is
// reported through linkClicked().
//
// Pictures arrive after the text. Those that arrive within kPictureBatchMs of each
// other are shown together, and only the lines holding them are laid out again, so
// a page with many pictures costs no more than a few layouts of a few lines. A
// picture wider than the view is drawn at the view's width.
//
// Bounds, so that no page holds the screen for long: the view shows the first
// kMaxPageLength characters of a page's HTML (the rest of a larger page is not
// shown), and a run of more than kLongestUnbrokenRun characters without a place to
// break the line (a very long word) gets invisible break opportunities, which the
// text layout would otherwise measure again for every line it fills. Deep nesting,
// wide spans, very many table cells, blocks, list items and pictures are taken out
// of the page before it is read (HtmlSafety), so its layout costs no more than that
// of an ordinary page.
//
// What the page may cost to lay out and to hold is bounded before the layout sees
// it, by what drives that cost, whatever the page's HTML:
// - its height: margins and text indents are at most kMaxMargin and together at
//   most a quarter of the view's width, the indents of lists and blocks another
//   quarter (every line has half the view's width at least); fonts between
//   kMinFontPixels and kMaxFontPixels; letter and word spacing at most the font's
//   size; line heights at most kMaxLineHeightPercent of a single line of the
//   block's largest font (and kMaxLineHeight pixels); lines that would not wrap
//   wrap when they are wider than a few views; a picture no wider than the view
//   and no taller than kMaxPictureHeight. Then the page's height is taken at its
//   most: in the page's flow a line holds as many characters as fit at the font's
//   size each (its letter spacing added), in a table cell, whose width the layout
//   alone knows, one; line separators are lines. Past kMaxPageHeight, the rest is
//   shown plainly (no margins, single lines, the default font, pictures as
//   placeholders one line high). The layout of a document much taller than that
//   never ends;
// - a letter carries at most kMaxCombiningMarks combining marks (the most that
//   stream-safe text gives one); the marks beyond are not shown. A cluster of more
//   than kMaxClusterLength characters (leading jamo, tag characters) is broken
//   into clusters of that length;
// - a block opens at most kMaxBidiControls bidirectional embeddings, overrides and
//   isolates, at most kMaxBidiDepth of them open at once; the controls beyond (and
//   their terminators) are left out, the text they held kept;
// - its pictures: each held at the size it is shown at, at most kMaxPictureBytes of
//   them for the page. Pictures are given their share of that in the page's order,
//   by the size the page gives them (a square a quarter of the view wide when it
//   gives none); a picture past it is not fetched and shows as its placeholder, and
//   one that arrives larger than its share and does not fit what is left is not
//   kept.
// The page's text is always kept whole.
class WebView : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr int kMaxPageLength = 200'000;
    static constexpr int kLongestUnbrokenRun = 100;
    static constexpr int kPictureBatchMs = 100;
    static constexpr int kMaxMargin = 200;
    static constexpr int kMaxLineHeightPercent = 300;
    static constexpr int kMaxLineHeight = 200;
    static constexpr int kMinFontPixels = 10;
    static constexpr int kMaxFontPixels = 64;
    static constexpr int kMaxPictureHeight = 2'000;
    static constexpr int kMaxPageHeight = 1'000'000;
    static constexpr int kMaxCombiningMarks = 30;
    static constexpr int kMaxClusterLength = 32;
    static constexpr int kMaxBidiDepth = 16;
    static constexpr int kMaxBidiControls = 100;
    static constexpr qint64 kMaxPictureBytes = 48LL * 1024 * 1024;

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // Shows the HTML text. Relative picture addresses are resolved against baseURL
    // when it is an http or https address; without one they show nothing.
    void loadHTMLString(const QString &html, const QUrl &baseURL = QUrl());
    QUrl baseURL() const { return m_base; }

    // The pictures the page asked for that were refused (not http or https).
    QList<QUrl> refusedResources() const;
    // Remote pictures still being loaded, or arrived and waiting for their batch.
    int pendingImageCount() const { return int(m_pending.size() + m_arrived.size()); }
    // Pictures of the page past its share: not fetched, or not kept when they came.
    int picturesLeftOut() const { return int(m_leftOut.size()); }
    // Pictures the page holds, and their bytes (as shown).
    int picturesHeld() const { return int(m_held.size()); }
    qint64 pictureBytes() const { return m_heldBytes; }
    // Batches of arrived pictures shown, and the layouts they asked for (one each).
    int pictureBatches() const { return m_pictureBatches; }
    int pictureLayouts() const { return m_pictureLayouts; }

    // The text as the view shows it (no markup).
    QString plainText() const { return toPlainText(); }

    QVariant loadResource(int type, const QUrl &name) override;

protected:
    void resizeEvent(QResizeEvent *event) override;

signals:
    void linkClicked(const QUrl &url);
    // A remote picture of the page arrived (or failed) and the page was laid out again.
    void imageLoaded(const QUrl &url, bool success);

private:
    friend class WebDocument;
    QVariant resourceFor(int type, const QUrl &name);
    void imageArrived(quint64 generation, const QUrl &url, const QImage &image);
    void showArrivedPictures();
    QImage fitted(const QImage &image, const QUrl &url) const;
    QUrl resolved(const QUrl &name) const;
    qreal availableWidth() const;
    void fitImageFormats();
    bool fitPicture(QTextImageFormat &format) const;
    void boundLayout();
    void boundFrames(QTextFrame *frame);
    void sharePictures();
    void boundText();
    void hold(const QUrl &url, const QImage &picture);

    WebDocument *m_document = nullptr;
    QUrl m_base;
    quint64 m_generation = 0;
    QSet<QUrl> m_pending;
    QHash<QUrl, QImage> m_arrived;
    QTimer m_pictureBatch;
    QSet<QUrl> m_failed;
    QList<QUrl> m_refused;
    QSet<QUrl> m_refusedSet;
    QSet<QUrl> m_shared;             // pictures within the page's share
    QSet<QUrl> m_leftOut;            // pictures past it
    QHash<QUrl, QSize> m_shownSize;  // the largest size the page gives a picture (0: none)
    QHash<QUrl, qint64> m_held;      // bytes of the pictures held
    qint64 m_heldBytes = 0;
    int m_pictureBatches = 0;
    int m_pictureLayouts = 0;
};
