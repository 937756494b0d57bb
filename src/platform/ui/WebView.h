#pragma once

#include <QHash>
#include <QImage>
#include <QSet>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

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
// wide spans and very many table cells are taken out of the page before it is read
// (HtmlSafety), so its layout costs no more than that of an ordinary page.
class WebView : public QTextBrowser
{
    Q_OBJECT
public:
    static constexpr int kMaxPageLength = 200'000;
    static constexpr int kLongestUnbrokenRun = 100;
    static constexpr int kPictureBatchMs = 100;

    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    // Shows the HTML text. Relative picture addresses are resolved against baseURL
    // when it is an http or https address; without one they show nothing.
    void loadHTMLString(const QString &html, const QUrl &baseURL = QUrl());
    QUrl baseURL() const { return m_base; }

    // The pictures the page asked for that were refused (not http or https).
    QList<QUrl> refusedResources() const;
    // Remote pictures still being loaded.
    int pendingImageCount() const { return int(m_pending.size()); }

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
    QImage fitted(const QImage &image) const;
    qreal availableWidth() const;
    void fitImageFormats();
    void singleSpacePictureLines();
    void breakLongRuns();

    WebDocument *m_document = nullptr;
    QUrl m_base;
    quint64 m_generation = 0;
    QSet<QUrl> m_pending;
    QHash<QUrl, QImage> m_arrived;
    QTimer m_pictureBatch;
    QSet<QUrl> m_failed;
    QList<QUrl> m_refused;
};
