#include "results/CircleButton.h"

#include <QPainter>

CircleButton::CircleButton(QWidget *parent)
    : QAbstractButton(parent)
{
    awakeFromNib();
}

void CircleButton::awakeFromNib()
{
    // Round whatever its size: the focus ring's radius is cut to half its side.
    setProperty("focusRingRadius", 1.0e6);
    m_circleWidth = 9.0;
    m_circleColor = QColor(255, 0, 0);
    m_titleColor = Qt::black;
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
}

void CircleButton::setCircleWidth(qreal width)
{
    m_circleWidth = width;
    update();
}

void CircleButton::setCircleColor(const QColor &color)
{
    m_circleColor = color;
    update();
}

void CircleButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    update();
}

QPointF CircleButton::circleCentre() const
{
    return QRectF(rect()).center();
}

qreal CircleButton::circleRadius() const
{
    return width() / 2.0 - m_circleWidth / 2.0;
}

void CircleButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_circleColor, m_circleWidth);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal r = circleRadius();
    if (r > 0)
        painter.drawEllipse(circleCentre(), r, r);
    painter.setPen(m_titleColor);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
