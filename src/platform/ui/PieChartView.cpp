#include "platform/ui/PieChartView.h"

#include "platform/UIAnimations.h"

#include <QPainter>
#include <QPainterPath>

PieChartView::PieChartView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::InOutSine);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toReal();
        update();
    });
}

void PieChartView::setSlices(const QList<Slice> &slices)
{
    m_slices = slices;
    update();
}

void PieChartView::setHoleRadiusPercent(qreal fraction)
{
    m_hole = fraction;
    update();
}

void PieChartView::setHoleColor(const QColor &color)
{
    m_holeColor = color;
    update();
}

void PieChartView::setRotationAngle(qreal degrees)
{
    m_rotation = degrees;
    update();
}

void PieChartView::setCenterText(const QString &text)
{
    m_centerText = text;
    update();
}

void PieChartView::setCenterTextFont(const QFont &font)
{
    m_centerFont = font;
    update();
}

void PieChartView::setCenterTextColor(const QColor &color)
{
    m_centerColor = color;
    update();
}

void PieChartView::animate(int ms)
{
    m_animation.stop();
    const int d = UIAnimations::duration(ms);
    if (d <= 0) {
        m_phase = 1.0;
        update();
        return;
    }
    m_phase = 0.0;
    m_animation.setDuration(d);
    m_animation.start();
}

void PieChartView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const qreal radius = side / 2.0 - 1.0;
    if (radius <= 0)
        return;
    const QPointF c(width() / 2.0, height() / 2.0);
    const QRectF outer(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
    const qreal inner = radius * m_hole;
    const QRectF hole(c.x() - inner, c.y() - inner, 2 * inner, 2 * inner);

    double total = 0;
    for (const Slice &s : std::as_const(m_slices))
        total += s.value;
    if (total > 0) {
        // QPainter angles run counter-clockwise from three o'clock; the chart's run clockwise.
        qreal start = m_rotation;
        for (const Slice &s : std::as_const(m_slices)) {
            const qreal sweep = 360.0 * s.value / total * m_phase;
            if (sweep > 0) {
                QPainterPath path;
                if (sweep >= 360.0) {
                    path.addEllipse(outer);
                } else {
                    path.moveTo(c);
                    path.arcTo(outer, -start, -sweep);
                    path.closeSubpath();
                }
                QPainterPath cut;
                cut.addEllipse(hole);
                p.fillPath(path.subtracted(cut), s.color);
            }
            start += sweep;
        }
    }
    if (m_holeColor.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_holeColor);
        p.drawEllipse(hole);
    }
    if (!m_centerText.isEmpty()) {
        p.setPen(m_centerColor);
        p.setFont(m_centerFont);
        p.drawText(rect(), Qt::AlignCenter, m_centerText);
    }
}
