#include "platform/ui/ProgressHUD.h"

#include "platform/UIAnimations.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kPadding = 16;
constexpr int kSpinner = 37;
constexpr int kBottomMargin = 40;

QFont hudFont(const QFont &base)
{
    QFont f = base;
    f.setPixelSize(15);
    f.setBold(true);
    return f;
}
} // namespace

ProgressHUD::ProgressHUD(QWidget *view)
    : QWidget(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("progressHUD"));
    setGeometry(view->rect());
    view->installEventFilter(this);
    m_spin.setInterval(80);
    connect(&m_spin, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
    m_hideTimer.setSingleShot(true);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { hide(true); });
}

ProgressHUD *ProgressHUD::HUDForView(QWidget *view)
{
    if (!view)
        return nullptr;
    const QList<ProgressHUD *> huds = view->findChildren<ProgressHUD *>(Qt::FindDirectChildrenOnly);
    for (ProgressHUD *h : huds)
        if (!h->m_hiding)
            return h;
    return nullptr;
}

ProgressHUD *ProgressHUD::showHUDAddedTo(QWidget *view, bool animated)
{
    Q_UNUSED(animated)
    if (!view)
        return nullptr;
    ProgressHUD *hud = HUDForView(view);
    if (hud)
        hud->reset();
    else
        hud = new ProgressHUD(view);
    if (UIAnimations::enabled())
        hud->m_spin.start();
    hud->show();
    hud->raise();
    return hud;
}

bool ProgressHUD::hideHUDForView(QWidget *view, bool animated)
{
    ProgressHUD *hud = HUDForView(view);
    if (!hud)
        return false;
    hud->hide(animated);
    return true;
}

ProgressHUD *ProgressHUD::showText(QWidget *view, const QString &text, int ms, qreal yOffset)
{
    ProgressHUD *hud = showHUDAddedTo(view, true);
    if (!hud)
        return nullptr;
    hud->setMode(Text);
    hud->setLabelText(text);
    hud->setYOffset(yOffset);
    hud->hide(true, ms);
    return hud;
}

void ProgressHUD::reset()
{
    m_mode = Indeterminate;
    m_text.clear();
    m_yOffset = 0;
    m_hideTimer.stop();
    update();
}

void ProgressHUD::setMode(Mode mode)
{
    m_mode = mode;
    if (mode == Text)
        m_spin.stop();
    update();
}

void ProgressHUD::setLabelText(const QString &text)
{
    m_text = text;
    update();
}

void ProgressHUD::setYOffset(qreal offset)
{
    m_yOffset = offset;
    update();
}

void ProgressHUD::hide(bool animated)
{
    Q_UNUSED(animated)
    if (m_hiding)
        return;
    m_hiding = true;
    m_spin.stop();
    m_hideTimer.stop();
    if (m_view)
        m_view->removeEventFilter(this);
    QWidget::hide();
    deleteLater();
}

void ProgressHUD::hide(bool animated, int delayMs)
{
    Q_UNUSED(animated)
    m_hideTimer.start(UIAnimations::timerInterval(delayMs));
}

QRect ProgressHUD::boxRect() const
{
    const QFontMetrics fm(hudFont(font()));
    const int textW = m_text.isEmpty() ? 0 : std::min(fm.horizontalAdvance(m_text), width() - 80);
    int w = std::max(textW + 2 * kPadding, m_mode == Indeterminate ? kSpinner + 2 * kPadding : 0);
    int h = 2 * kPadding;
    if (m_mode == Indeterminate)
        h += kSpinner + (m_text.isEmpty() ? 0 : 8);
    if (!m_text.isEmpty())
        h += fm.height();
    if (m_mode == Indeterminate)
        w = std::max(w, h);
    qreal cy = height() / 2.0 + m_yOffset;
    const qreal maxCy = height() - kBottomMargin - h / 2.0;
    cy = std::clamp(cy, h / 2.0 + 4, std::max(h / 2.0 + 4, maxCy));
    return QRect(int((width() - w) / 2.0), int(cy - h / 2.0), w, h);
}

void ProgressHUD::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, 8, 8);
    p.fillPath(path, QColor(0, 0, 0, 204));
    int y = box.y() + kPadding;
    if (m_mode == Indeterminate) {
        const QPointF c(box.center().x() + 0.5, y + kSpinner / 2.0);
        for (int i = 0; i < 12; ++i) {
            QColor col(Qt::white);
            col.setAlphaF(0.25 + 0.75 * ((12 - ((i * 30 - m_angle + 360) % 360) / 30) % 12) / 12.0);
            p.save();
            p.translate(c);
            p.rotate(i * 30);
            p.setPen(QPen(col, 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(0, -kSpinner / 2.0 + 2), QPointF(0, -kSpinner / 4.0));
            p.restore();
        }
        y += kSpinner + 8;
    }
    if (!m_text.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(hudFont(font()));
        const QFontMetrics fm(p.font());
        const QString shown = fm.elidedText(m_text, Qt::ElideRight, box.width() - 2 * kPadding);
        p.drawText(QRect(box.x() + kPadding, y, box.width() - 2 * kPadding, fm.height()), Qt::AlignCenter, shown);
    }
}

bool ProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Resize)
            setGeometry(m_view->rect());
        else if (event->type() == QEvent::ChildAdded && !m_hiding)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_hiding)
                        raise();
                },
                Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressHUD::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}
