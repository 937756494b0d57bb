#include "results/DashLine.h"

#include <QPainter>

DashLine::DashLine(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QColor DashLine::lineColor()
{
    return QColor::fromRgbF(0.388f, 0.388f, 0.388f, 0.3f);
}

void DashLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QPen pen(lineColor(), 1.0);
    pen.setDashPattern({3.0, 1.0});
    pen.setDashOffset(0);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // The middle of the top row of pixels, so the whole line width is inside the view.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}
