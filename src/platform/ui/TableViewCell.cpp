#include "platform/ui/TableViewCell.h"
#include "platform/SystemColors.h"
#include "platform/ui/ElidedLabel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargin = 15;
constexpr int kAccessoryWidth = 20;
constexpr int kTapSlop = 12;       // a press that moves further is no tap
constexpr int kSwipeDistance = 40; // leftwards, to show the delete button
constexpr int kSwipeSlopY = 20;    // up or down, and it is no swipe

template<class Label>
Label *makeLabel(QWidget *parent)
{
    auto *l = new Label(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
} // namespace

TableViewCell::TableViewCell(Style style, const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
    , m_reuseIdentifier(reuseIdentifier)
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentView"));
    // A text set on a label of a cell in view asks the content view for a new layout.
    m_content->installEventFilter(this);
    m_image = makeLabel<QLabel>(m_content);
    m_image->setAlignment(Qt::AlignCenter);
    m_text = makeLabel<ElidedLabel>(m_content);
    QFont f = font();
    f.setPixelSize(16);
    m_text->setFont(f);
    m_detail = makeLabel<ElidedLabel>(m_content);
    QFont df = font();
    df.setPixelSize(style == Subtitle ? 12 : 16);
    m_detail->setFont(df);
    QPalette dp = m_detail->palette();
    dp.setColor(QPalette::WindowText, SystemColors::secondaryTextGray());
    m_detail->setPalette(dp);
    m_detail->setAlignment(style == Value1 ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter));
}

void TableViewCell::setAccessoryView(QWidget *view)
{
    if (m_accessoryView == view)
        return;
    delete m_accessoryView.data();
    m_accessoryView = view;
    if (view) {
        view->setParent(this);
        view->show();
    }
    layoutBuiltIns();
}

void TableViewCell::setAccessoryType(AccessoryType type)
{
    m_accessoryType = type;
    layoutBuiltIns();
    update();
}

void TableViewCell::setBackgroundColor(const QColor &color)
{
    m_background = color;
    update();
}

void TableViewCell::setSelected(bool selected, bool animated)
{
    Q_UNUSED(animated)
    m_selected = selected;
    update();
}

void TableViewCell::setHighlighted(bool highlighted, bool animated)
{
    Q_UNUSED(animated)
    m_highlighted = highlighted;
    update();
}

void TableViewCell::prepareForReuse()
{
    m_selected = false;
    m_highlighted = false;
    m_swiped = false;
    update();
}

void TableViewCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBuiltIns();
}

bool TableViewCell::event(QEvent *event)
{
    // A cell taken from the pool keeps its place and size, so no resize comes when
    // the screen gives it new texts; it is laid out again as it is shown.
    if (event->type() == QEvent::Show)
        layoutBuiltIns();
    return QWidget::event(event);
}

bool TableViewCell::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        layoutBuiltIns();
    return QWidget::eventFilter(watched, event);
}

void TableViewCell::layoutBuiltIns()
{
    const int w = width();
    const int h = height();
    int right = w;
    if (m_accessoryView) {
        const QSize s = m_accessoryView->sizeHint().boundedTo(QSize(w / 2, h));
        m_accessoryView->setGeometry(w - kMargin - s.width(), (h - s.height()) / 2, s.width(), s.height());
        right = w - kMargin - s.width();
    } else if (m_accessoryType != AccessoryNone) {
        right = w - kMargin - kAccessoryWidth;
    }
    m_content->setGeometry(0, 0, right, h);
    // The built-in labels take their place only when they have something to show.
    int left = kMargin;
    const QPixmap pm = m_image->pixmap();
    if (!pm.isNull()) {
        const QSizeF s = QSizeF(pm.size()) / pm.devicePixelRatio();
        m_image->setGeometry(left, int((h - s.height()) / 2), int(s.width()), int(s.height()));
        left += int(s.width()) + kMargin;
    } else {
        m_image->setGeometry(0, 0, 0, 0);
    }
    const int cw = std::max(0, right - left - kMargin / 2);
    switch (m_style) {
    case Value1: {
        const int dw = m_detail->text().isEmpty() ? 0 : std::min(cw / 2, m_detail->sizeHint().width());
        m_text->setGeometry(left, 0, cw - dw - 4, h);
        m_detail->setGeometry(right - kMargin / 2 - dw, 0, dw, h);
        break;
    }
    case Value2:
        m_text->setGeometry(left, 0, cw / 3, h);
        m_detail->setGeometry(left + cw / 3 + 6, 0, cw - cw / 3 - 6, h);
        break;
    case Subtitle:
        m_text->setGeometry(left, h / 2 - 20, cw, 20);
        m_detail->setGeometry(left, h / 2, cw, 18);
        break;
    case Default:
        m_text->setGeometry(left, 0, cw, h);
        m_detail->setGeometry(0, 0, 0, 0);
        break;
    }
}

void TableViewCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool marked = (m_selected || m_highlighted) && m_selectionStyle != SelectionStyleNone;
    p.fillRect(rect(), marked ? SystemColors::highlightGray() : m_background);
    if (m_accessoryView || m_accessoryType == AccessoryNone)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const qreal cx = width() - kMargin - kAccessoryWidth / 2.0;
    const qreal cy = height() / 2.0;
    if (m_accessoryType == DisclosureIndicator) {
        p.setPen(QPen(SystemColors::chevronGray(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(cx - 2, cy - 6), QPointF(cx + 4, cy), QPointF(cx - 2, cy + 6)}));
    } else {
        p.setPen(QPen(SystemColors::barBlue(), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(cx - 6, cy), QPointF(cx - 1, cy + 5), QPointF(cx + 7, cy - 5)}));
    }
}

void TableViewCell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressPos = event->position().toPoint();
    m_pressInside = true;
    m_swipeTracking = true;
    m_swiped = false;
    emit pressed(this);
}

void TableViewCell::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint d = event->position().toPoint() - m_pressPos;
    // A press that moves is no tap; it may still become a swipe, however slowly the
    // finger goes left, as long as it does not go up or down.
    if (m_pressInside && d.manhattanLength() > kTapSlop) {
        m_pressInside = false;
        emit released(this, false);
    }
    if (!m_swipeTracking)
        return;
    if (std::abs(d.y()) >= kSwipeSlopY) {
        m_swipeTracking = false;
    } else if (d.x() <= -kSwipeDistance) {
        m_swipeTracking = false;
        m_swiped = true;
        emit swipedLeft(this);
    }
}

void TableViewCell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    m_swipeTracking = false;
    if (!m_pressInside)
        return;
    m_pressInside = false;
    emit released(this, rect().contains(event->position().toPoint()));
}
