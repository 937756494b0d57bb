#include "results/RoundedLabel.h"

#include <QPainter>

RoundedLabel::RoundedLabel(QWidget *parent)
    : PlainTextLabel(parent)
{ }

void RoundedLabel::setFillColor(const QColor &color)
{
    m_fill = color;
    update();
}

void RoundedLabel::setBorderColor(const QColor &color)
{
    m_border = color;
    update();
}

void RoundedLabel::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void RoundedLabel::paintEvent(QPaintEvent *event)
{
    if (m_fill.isValid() || m_border.isValid()) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(m_fill.isValid() ? QBrush(m_fill) : QBrush(Qt::NoBrush));
        painter.setPen(m_border.isValid() ? QPen(m_border, 1.0) : QPen(Qt::NoPen));
        const QRectF box = m_border.isValid() ? QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5) : QRectF(rect());
        painter.drawRoundedRect(box, m_radius, m_radius);
    }
    PlainTextLabel::paintEvent(event);
}
