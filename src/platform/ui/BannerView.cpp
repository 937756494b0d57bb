#include "platform/ui/BannerView.h"

#include "platform/BundleImage.h"
#include "platform/UIAnimations.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PagingScrollView.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kDot = 7.0;
constexpr qreal kGap = 8.0;
constexpr qreal kBar = 16.0; // the current dot of the animated style
constexpr int kDotsHeight = 20;
constexpr int kDotsMargin = 10;
constexpr int kTitleHeight = 30;
constexpr int kTapSlop = 8;
} // namespace

// The page dots. position is the scroll position in pages (1.5: half way from the
// second to the third picture).
class BannerView::Dots : public QWidget
{
public:
    explicit Dots(QWidget *parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    int count = 0;
    qreal position = 0;
    PageControlStyle style = PageControlStyleClassic;
    QColor dotColor = QColor(255, 255, 255, 128);
    QColor currentColor = Qt::white;

    qreal contentWidth() const
    {
        if (count <= 0)
            return 0;
        const qreal extra = style == PageControlStyleAnimated ? kBar - kDot : 0;
        return count * kDot + (count - 1) * kGap + extra;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (count <= 1 || style == PageControlStyleNone)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal y = (height() - kDot) / 2.0;
        const qreal x0 = (width() - contentWidth()) / 2.0;
        if (style == PageControlStyleClassic) {
            const int current = std::clamp(int(std::lround(position)), 0, count - 1);
            for (int i = 0; i < count; ++i) {
                p.setBrush(i == current ? currentColor : dotColor);
                p.drawEllipse(QRectF(x0 + i * (kDot + kGap), y, kDot, kDot));
            }
            return;
        }
        // Animated: the dots leave room for the bar, which slides with the pictures.
        const qreal at = std::clamp(position, qreal(0), qreal(count - 1));
        p.setBrush(dotColor);
        for (int i = 0; i < count; ++i) {
            const qreal shift = i > at ? kBar - kDot : 0;
            p.drawEllipse(QRectF(x0 + i * (kDot + kGap) + shift, y, kDot, kDot));
        }
        p.setBrush(currentColor);
        p.drawRoundedRect(QRectF(x0 + at * (kDot + kGap), y, kBar, kDot), kDot / 2, kDot / 2);
    }
};

BannerView::BannerView(QWidget *parent)
    : QWidget(parent)
{
    m_scroll = new PagingScrollView(this);
    m_scroll->setObjectName(QStringLiteral("bannerScrollView"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->contentView()->installEventFilter(this);
    connect(m_scroll, &PagingScrollView::contentOffsetChanged, this, &BannerView::offsetChanged);

    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTitleLabelBackgroundColor(m_titleBackground);
    m_title->hide();

    m_dots = new Dots(this);
    m_dots->setObjectName(QStringLiteral("bannerPageControl"));

    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BannerView::turn);
}

BannerView::~BannerView() = default;

void BannerView::setDelegate(BannerViewDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard;
}

void BannerView::setImageURLStringsGroup(const QStringList &addresses)
{
    m_remote = true;
    m_addresses = addresses;
    m_local.clear();
    rebuild(int(addresses.size()));
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setImageWithURL(QUrl(addresses.at(i)), m_placeholder);
}

void BannerView::setLocalizationImagesGroup(const QVariantList &pictures)
{
    m_remote = false;
    m_addresses.clear();
    m_local = pictures;
    rebuild(int(pictures.size()));
    showLocalPictures();
}

void BannerView::showLocalPictures()
{
    for (int i = 0; i < m_pages.size() && i < m_local.size(); ++i) {
        const QVariant &item = m_local.at(i);
        QImage image;
        if (item.userType() == QMetaType::QImage)
            image = item.value<QImage>();
        else if (item.userType() == QMetaType::QString)
            image = BundleImage::image(item.toString(), QSize(), 2.0);
        m_pages[i]->setImage(image.isNull() ? m_placeholder : image);
    }
}

void BannerView::setImagesGroup(const QVariantList &images)
{
    if (!images.isEmpty() && images.first().userType() == QMetaType::QString) {
        QStringList addresses;
        for (const QVariant &item : images)
            addresses.append(item.toString());
        setImageURLStringsGroup(addresses);
    } else {
        setLocalizationImagesGroup(images);
    }
}

void BannerView::setTitleLabelBackgroundColor(const QColor &color)
{
    m_titleBackground = color;
    m_title->setStyleSheet(QStringLiteral("QLabel { color: white; background: rgba(%1,%2,%3,%4); padding-left: 10px; }")
                               .arg(color.red())
                               .arg(color.green())
                               .arg(color.blue())
                               .arg(color.alpha()));
}

void BannerView::setTitlesGroup(const QStringList &titles)
{
    m_titles = titles;
    offsetChanged(m_scroll->contentOffsetX());
}

void BannerView::setPlaceholderImage(const QImage &image)
{
    m_placeholder = image;
    update();
    if (!m_remote) {
        showLocalPictures();
        return;
    }
    for (ImageView *page : std::as_const(m_pages))
        if (page->isShowingPlaceholder())
            page->setImageWithURL(page->imageURL(), image);
}

void BannerView::rebuild(int count)
{
    while (m_pages.size() > count)
        delete m_pages.takeLast();
    while (m_pages.size() < count) {
        auto *page = new ImageView(m_scroll->contentView());
        page->setObjectName(QStringLiteral("bannerImage%1").arg(m_pages.size()));
        page->setAttribute(Qt::WA_TransparentForMouseEvents);
        page->setContentMode(ImageView::ScaleAspectFitOverBackdrop);
        page->setBackgroundColor(QColor(0xee, 0xee, 0xee));
        page->show();
        m_pages.append(page);
    }
    m_scroll->setPageCount(std::max(1, count));
    m_scroll->setVisible(count > 0);
    update();
    m_dots->count = count;
    layoutPages();
    m_scroll->scrollToPage(0, false);
    m_lastReported = -1;
    offsetChanged(m_scroll->contentOffsetX());
    restartTimer();
}

void BannerView::layoutPages()
{
    m_scroll->setGeometry(rect());
    const int w = width();
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages[i]->setGeometry(i * w, 0, w, height());
    m_dots->setGeometry(pageControlRect());
    m_title->setGeometry(0, height() - kTitleHeight, width(), kTitleHeight);
    m_dots->raise();
}

QRect BannerView::pageControlRect() const
{
    if (m_style == PageControlStyleNone || m_pages.size() <= 1)
        return QRect();
    const int w = int(std::ceil(m_dots->contentWidth())) + 2;
    const int y = height() - kDotsHeight - (m_titles.isEmpty() ? 0 : (kTitleHeight - kDotsHeight) / 2);
    if (m_alignment == PageControlAlignmentRight)
        return QRect(width() - kDotsMargin - w, y, w, kDotsHeight);
    return QRect((width() - w) / 2, y, w, kDotsHeight);
}

int BannerView::currentIndex() const
{
    return m_pages.isEmpty() ? -1 : m_scroll->targetPage();
}

void BannerView::scrollToIndex(int index, bool animated)
{
    if (m_pages.isEmpty())
        return;
    m_scroll->scrollToPage(index, animated);
    restartTimer();
}

ImageView *BannerView::imageViewAtIndex(int index) const
{
    return m_pages.value(index);
}

void BannerView::setPageControlAlignment(PageControlAlignment alignment)
{
    m_alignment = alignment;
    layoutPages();
}

void BannerView::setPageControlStyle(PageControlStyle style)
{
    m_style = style;
    m_dots->style = style;
    layoutPages();
    m_dots->update();
}

void BannerView::setPageDotColor(const QColor &color)
{
    m_dots->dotColor = color;
    m_dots->update();
}

void BannerView::setCurrentPageDotColor(const QColor &color)
{
    m_dots->currentColor = color;
    m_dots->update();
}

void BannerView::setAutoScrollTimeInterval(int ms)
{
    m_interval = std::max(1, ms);
    restartTimer();
}

void BannerView::setAutoScroll(bool on)
{
    m_autoScroll = on;
    restartTimer();
}

void BannerView::restartTimer()
{
    m_timer.stop();
    if (m_autoScroll && m_pages.size() > 1)
        m_timer.start(UIAnimations::timerInterval(m_interval));
}

void BannerView::turn()
{
    if (m_pages.size() > 1 && !m_pressed)
        m_scroll->scrollToPage((m_scroll->targetPage() + 1) % int(m_pages.size()), true);
    restartTimer();
}

void BannerView::offsetChanged(int x)
{
    const qreal position = m_pages.isEmpty() ? 0 : qreal(x) / std::max(1, m_scroll->pageWidth());
    m_dots->position = position;
    m_dots->update();
    const int index = m_pages.isEmpty() ? -1 : std::clamp(int(std::lround(position)), 0, int(m_pages.size()) - 1);
    const QString title = index >= 0 ? m_titles.value(index) : QString();
    m_title->setText(title);
    m_title->setVisible(!title.isEmpty());
    m_dots->setGeometry(pageControlRect());
    m_dots->raise();
    if (index >= 0 && index != m_lastReported && x == index * m_scroll->pageWidth()) {
        m_lastReported = index;
        emit didScrollToIndex(index);
        if (m_delegate && (!m_delegateIsObject || m_delegateGuard))
            m_delegate->bannerViewDidScrollToIndex(this, index);
    }
}

void BannerView::paintEvent(QPaintEvent *)
{
    // Without pictures the placeholder holds the place.
    if (!m_pages.isEmpty() || m_placeholder.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipRect(rect());
    p.fillRect(rect(), m_placeholder.pixelColor(0, 0));
    p.drawImage(ImageView::targetRect(m_placeholder.size(), rect(), ImageView::ScaleAspectFit), m_placeholder);
}

void BannerView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

bool BannerView::eventFilter(QObject *watched, QEvent *event)
{
    // Sees the presses before the scroll view pages with them: a press and release
    // without moving is a tap on the picture shown.
    if (event->type() == QEvent::MouseButtonPress) {
        m_pressed = true;
        m_pressPos = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_timer.stop();
    } else if (event->type() == QEvent::MouseButtonRelease && m_pressed) {
        m_pressed = false;
        const QPoint moved = static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_pressPos;
        if (moved.manhattanLength() <= kTapSlop && !m_pages.isEmpty()) {
            const int index = m_scroll->targetPage();
            emit didSelectItemAtIndex(index);
            if (m_delegate && (!m_delegateIsObject || m_delegateGuard))
                m_delegate->bannerViewDidSelectItemAtIndex(this, index);
        }
        restartTimer();
    }
    return QWidget::eventFilter(watched, event);
}
