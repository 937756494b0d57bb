#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QWidget>

class BannerView;
class ImageView;
class PagingScrollView;
class QLabel;

// What a banner view tells its owner. Every operation is optional.
class BannerViewDelegate
{
public:
    virtual ~BannerViewDelegate() = default;
    virtual void bannerViewDidSelectItemAtIndex(BannerView *bannerView, int index)
    {
        Q_UNUSED(bannerView)
        Q_UNUSED(index)
    }
    virtual void bannerViewDidScrollToIndex(BannerView *bannerView, int index)
    {
        Q_UNUSED(bannerView)
        Q_UNUSED(index)
    }
};

// An auto-scrolling banner: a row of pictures, one at a time, with page dots and
// optional titles over them. The pictures are a group of remote addresses (loaded
// through ImageLoader, the placeholder until each arrives or when it cannot be
// loaded) or a group of local pictures (QImage values, or names of pictures of the
// application package; anything else shows the placeholder).
//
// A picture is shown whole, never wider or taller than the view, centred over a soft
// copy of itself where the view is wider (or taller) than the picture's shape: the
// text of a banner picture reads whole at any width.
//
// Without pictures it shows the placeholder. With two or more pictures it turns to the next one every autoScrollTimeInterval()
// (from the last back to the first); dragging, a sideways wheel and the arrow keys turn it
// by hand and restart the wait. A tap on a picture is reported to the delegate.
class BannerView : public QWidget
{
    Q_OBJECT
public:
    enum PageControlAlignment { PageControlAlignmentCenter, PageControlAlignmentRight };
    enum PageControlStyle {
        PageControlStyleClassic,  // round dots, the current one lit
        PageControlStyleAnimated, // the current dot is a bar that slides with the pictures
        PageControlStyleNone,
    };

    explicit BannerView(QWidget *parent = nullptr);
    ~BannerView() override;

    BannerViewDelegate *delegate() const { return m_delegate; }
    // Not owned; a delegate that is a QObject is dropped when it is destroyed.
    void setDelegate(BannerViewDelegate *delegate);

    void setImageURLStringsGroup(const QStringList &addresses);
    void setLocalizationImagesGroup(const QVariantList &pictures);
    // A list of either kind: a first element that is a text makes it the group of
    // remote addresses, anything else (also an empty list) the group of local pictures.
    void setImagesGroup(const QVariantList &images);
    void setTitlesGroup(const QStringList &titles);
    // The band behind a title (translucent black unless set).
    void setTitleLabelBackgroundColor(const QColor &color);
    QColor titleLabelBackgroundColor() const { return m_titleBackground; }
    void setPlaceholderImage(const QImage &image);

    // True when the group shown is of remote addresses.
    bool showsRemoteImages() const { return m_remote; }
    QStringList imageURLStringsGroup() const { return m_addresses; }
    QStringList titlesGroup() const { return m_titles; }

    int numberOfItems() const { return int(m_pages.size()); }
    int currentIndex() const;
    void scrollToIndex(int index, bool animated);
    // The picture view of an item (for tests and screenshots).
    ImageView *imageViewAtIndex(int index) const;

    PageControlAlignment pageControlAlignment() const { return m_alignment; }
    void setPageControlAlignment(PageControlAlignment alignment);
    PageControlStyle pageControlStyle() const { return m_style; }
    void setPageControlStyle(PageControlStyle style);
    void setPageDotColor(const QColor &color);
    void setCurrentPageDotColor(const QColor &color);
    // The rectangle of the page dots (empty when they are not shown).
    QRect pageControlRect() const;

    int autoScrollTimeInterval() const { return m_interval; }
    void setAutoScrollTimeInterval(int ms);
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool on);

signals:
    void didSelectItemAtIndex(int index);
    void didScrollToIndex(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Dots;
    void rebuild(int count);
    void showLocalPictures();
    void layoutPages();
    void restartTimer();
    void turn();
    void offsetChanged(int x);

    BannerViewDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;

    PagingScrollView *m_scroll = nullptr;
    Dots *m_dots = nullptr;
    QLabel *m_title = nullptr;
    QList<ImageView *> m_pages;
    bool m_remote = false;
    QStringList m_addresses;
    QVariantList m_local;
    QStringList m_titles;
    QColor m_titleBackground = QColor(0, 0, 0, 110);
    QImage m_placeholder;
    PageControlAlignment m_alignment = PageControlAlignmentCenter;
    PageControlStyle m_style = PageControlStyleClassic;
    int m_interval = 3000;
    bool m_autoScroll = true;
    QTimer m_timer;
    int m_lastReported = -1;
    QPoint m_pressPos;
    bool m_pressed = false;
};
