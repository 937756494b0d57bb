#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>

class QPainter;

// The drawing attributes of chart texts.
struct QWTextAttributes
{
    QColor foregroundColor;
    QFont font;
};

// Straight lines and texts of the charts, drawn with the given painter.
class QWGraphHelper
{
public:
    // A straight line 0.5 points wide in the colour.
    static void drawLineFrom(QPainter &painter, const QPointF &from, const QPointF &to, const QColor &color);
    // The text with its top-left corner at the position.
    static void drawText(QPainter &painter, const QString &text, const QPointF &position,
                         const QWTextAttributes &attributes);
    // The size the text takes with the attributes.
    static QSizeF textSize(const QString &text, const QWTextAttributes &attributes);
};
