#include "platform/ui/NavigationBar.h"

#include "platform/ui/NavigationItem.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
QIcon chevronIcon(const QColor &color)
{
    QImage img(QSize(24, 24) * 2, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    img.setDevicePixelRatio(2);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(15, 4), QPointF(7, 12), QPointF(15, 20)}));
    return QIcon(QPixmap::fromImage(img));
}
} // namespace

NavigationBar::Appearance &NavigationBar::appearance()
{
    static Appearance a = [] {
        Appearance x;
        x.titleFont = QApplication::font();
        x.titleFont.setPixelSize(17);
        x.titleFont.setBold(true);
        return x;
    }();
    return a;
}

NavigationBar::NavigationBar(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("navigationTitle"));
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("navigationBack"));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0 4px; }"));
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, &NavigationBar::backRequested);
    setFixedHeight(kStatusBarHeight + kBarHeight);
}

QSize NavigationBar::sizeHint() const
{
    return QSize(375, kStatusBarHeight + kBarHeight);
}

void NavigationBar::setBarTintColor(const std::optional<QColor> &color)
{
    m_barTint = color;
    update();
    emit lookChanged();
}

void NavigationBar::setBackgroundImage(const std::optional<QImage> &image)
{
    m_background = image;
    update();
    emit lookChanged();
}

void NavigationBar::setShadowImage(const std::optional<QImage> &image)
{
    m_shadow = image;
    update();
    emit lookChanged();
}

void NavigationBar::setTranslucent(bool translucent)
{
    if (translucent == m_translucent)
        return;
    m_translucent = translucent;
    update();
    emit lookChanged();
}

bool NavigationBar::isTransparent() const
{
    return m_translucent && effectiveBackgroundImage().has_value();
}

QColor NavigationBar::effectiveBarTintColor() const
{
    if (m_barTint)
        return *m_barTint;
    return appearance().barTintColor.value_or(QColor(Qt::white));
}

std::optional<QImage> NavigationBar::effectiveBackgroundImage() const
{
    return m_background ? m_background : appearance().backgroundImage;
}

std::optional<QImage> NavigationBar::effectiveShadowImage() const
{
    return m_shadow ? m_shadow : appearance().shadowImage;
}

void NavigationBar::setItem(NavigationItem *item, const QString &fallbackTitle, const QString &backTitle)
{
    if (m_item && m_item != item)
        disconnect(m_item, nullptr, this, nullptr);
    for (QWidget *w : {m_shownLeft.data(), m_shownRight.data(), m_shownTitleView.data()})
        if (w && w->parentWidget() == this)
            w->hide();
    m_item = item;
    m_backTitle = backTitle;
    m_fallbackTitle = fallbackTitle;
    if (item)
        connect(item, &NavigationItem::changed, this, &NavigationBar::refreshItem, Qt::UniqueConnection);
    const Appearance &a = appearance();
    QPalette pal = m_title->palette();
    pal.setColor(QPalette::WindowText, a.titleColor);
    m_title->setPalette(pal);
    m_title->setFont(a.titleFont);
    const QString title = item && !item->title().isNull() ? item->title() : fallbackTitle;
    m_title->setText(title);

    m_shownLeft = item ? item->leftBarButtonItem() : nullptr;
    m_shownRight = item ? item->rightBarButtonItem() : nullptr;
    m_shownTitleView = item ? item->titleView() : nullptr;
    for (QWidget *w : {m_shownLeft.data(), m_shownRight.data(), m_shownTitleView.data()}) {
        if (!w)
            continue;
        if (w->parentWidget() != this)
            w->setParent(this);
        w->show();
        w->raise();
    }
    m_title->setVisible(!m_shownTitleView);
    updateBackButton();
    layoutContent();
    update();
}

void NavigationBar::refreshItem()
{
    setItem(m_item, m_fallbackTitle, m_backTitle);
}

void NavigationBar::updateBackButton()
{
    const bool show = !m_backTitle.isNull() && !m_shownLeft && !(m_item && m_item->hidesBackButton());
    const Appearance &a = appearance();
    m_back->setIcon(a.backIndicatorImage.isNull() ? chevronIcon(a.tintColor)
                                                  : QIcon(QPixmap::fromImage(a.backIndicatorImage)));
    const QSize iconSize =
        a.backIndicatorImage.isNull()
            ? QSize(24, 24)
            : (QSizeF(a.backIndicatorImage.size()) / a.backIndicatorImage.devicePixelRatio()).toSize();
    m_back->setIconSize(iconSize);
    m_back->setText(a.backButtonTitleVisible ? m_backTitle : QString());
    m_back->setToolButtonStyle(a.backButtonTitleVisible ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    QPalette pal = m_back->palette();
    pal.setColor(QPalette::ButtonText, a.tintColor);
    m_back->setPalette(pal);
    m_back->setVisible(show);
}

QString NavigationBar::titleText() const
{
    return m_title->text();
}

void NavigationBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void NavigationBar::layoutContent()
{
    const int top = kStatusBarHeight;
    const int h = kBarHeight;
    const int w = width();
    int left = 4;
    int right = w - 4;
    if (!m_back->isHidden()) {
        const QSize s = m_back->sizeHint();
        m_back->setGeometry(left, top + (h - s.height()) / 2, s.width(), s.height());
        left += s.width();
    }
    if (m_shownLeft) {
        const QSize s = m_shownLeft->sizeHint().boundedTo(QSize(w / 3, h));
        m_shownLeft->setGeometry(left, top + (h - s.height()) / 2, s.width(), s.height());
        left += s.width();
    }
    if (m_shownRight) {
        const QSize s = m_shownRight->sizeHint().boundedTo(QSize(w / 3, h));
        m_shownRight->setGeometry(right - s.width(), top + (h - s.height()) / 2, s.width(), s.height());
        right -= s.width();
    }
    // The title is centred on the bar as long as it fits between the buttons.
    const int side = std::max(left, w - right) + 4;
    const QRect titleRect(side, top, std::max(0, w - 2 * side), h);
    if (m_shownTitleView) {
        const QSize s = m_shownTitleView->sizeHint().boundedTo(titleRect.size());
        m_shownTitleView->setGeometry(
            QRect(QPoint(0, 0), s).translated(titleRect.center().x() - s.width() / 2, top + (h - s.height()) / 2));
    }
    m_title->setGeometry(titleRect);
}

void NavigationBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    const std::optional<QImage> bg = effectiveBackgroundImage();
    if (!(m_translucent && bg))
        p.fillRect(r, effectiveBarTintColor());
    if (bg && !bg->isNull())
        p.drawImage(r, *bg);
    const std::optional<QImage> shadow = effectiveShadowImage();
    if (!shadow) {
        p.fillRect(QRect(0, r.height() - 1, r.width(), 1), QColor(0, 0, 0, 60));
    } else if (!shadow->isNull()) {
        const qreal sh = shadow->height() / shadow->devicePixelRatio();
        p.drawImage(QRectF(0, r.height() - sh, r.width(), sh), *shadow);
    }
}
