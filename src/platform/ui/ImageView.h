#pragma once

#include <QImage>
#include <QPixmap>
#include <QUrl>
#include <QWidget>

class QLabel;

// A view that shows one picture: a picture of the application or one loaded from
// an address through ImageLoader::sharedLoader(), with a placeholder until it
// arrives. The latest call wins: setting another address (or a picture) drops the
// earlier request, so a reused cell never shows the picture of its former row. A
// failed download, or bytes that are not a picture, leave the placeholder.
class ImageView : public QWidget
{
    Q_OBJECT
public:
    enum ContentMode {
        ScaleToFill,     // stretched to the view
        ScaleAspectFit,  // whole picture inside the view
        ScaleAspectFill, // the view covered, the picture cut at its sides
        // The whole picture inside the view, over a dimmed and softened copy of it
        // that covers the bands left beside it: a picture whose text runs to its
        // edges reads whole at any width and the view shows no empty bands.
        ScaleAspectFitOverBackdrop,
    };

    explicit ImageView(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    // Shows the picture and drops any pending download.
    void setImage(const QImage &image);

    // Shows the placeholder (or the picture at once when it is in memory), then the
    // picture at the address when it has been loaded.
    void setImageWithURL(const QUrl &url, const QImage &placeholder = QImage());
    QUrl imageURL() const { return m_url; }
    // True while the placeholder is shown for the address.
    bool isShowingPlaceholder() const { return m_placeholderShown; }

    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);
    // Rounded corners (a circle when the radius is half the side).
    qreal cornerRadius() const { return m_radius; }
    void setCornerRadius(qreal radius);
    void setBackgroundColor(const QColor &color);

    // The same for a label: the label shows the placeholder, then the picture scaled
    // to the label's size (or at its own size while the label has none).
    static void setImageWithURL(QLabel *label, const QUrl &url, const QImage &placeholder = QImage());

    // Where the picture is drawn inside a rectangle in a content mode.
    static QRectF targetRect(const QSizeF &picture, const QRectF &bounds, ContentMode mode);

signals:
    // The shown picture changed (placeholder or loaded picture).
    void imageChanged();
    // The picture at the address arrived (success) or could not be loaded.
    void imageLoaded(const QUrl &url, bool success);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void display(const QImage &image);

    QImage m_image;
    QUrl m_url;
    bool m_placeholderShown = false;
    ContentMode m_mode = ScaleAspectFill;
    qreal m_radius = 0;
    QColor m_background;
    QPixmap m_rendered;
    QString m_renderedKey;
};
