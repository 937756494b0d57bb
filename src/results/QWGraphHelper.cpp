#include "results/QWGraphHelper.h"

#include <QFontMetricsF>
#include <QPainter>

void QWGraphHelper::drawLineFrom(QPainter &painter, const QPointF &from, const QPointF &to, const QColor &color)
{
    painter.save();
    painter.setPen(QPen(color, 0.5));
    painter.drawLine(from, to);
    painter.restore();
}

void QWGraphHelper::drawText(QPainter &painter, const QString &text, const QPointF &position,
                             const QWTextAttributes &attributes)
{
    painter.save();
    painter.setPen(attributes.foregroundColor);
    painter.setFont(attributes.font);
    const QFontMetricsF metrics(attributes.font);
    painter.drawText(QPointF(position.x(), position.y() + metrics.ascent()), text);
    painter.restore();
}

QSizeF QWGraphHelper::textSize(const QString &text, const QWTextAttributes &attributes)
{
    const QFontMetricsF metrics(attributes.font);
    return QSizeF(metrics.horizontalAdvance(text), metrics.height());
}
