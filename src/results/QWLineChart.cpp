#include "results/QWLineChart.h"

#include "platform/SystemColors.h"

#include <QPainter>
#include <QPainterPath>

QWLineChart::QWLineChart(QWidget *parent)
    : QWidget(parent)
{
    initSelf();
}

void QWLineChart::initSelf()
{
    m_axisColor = SystemColors::gray();
    m_separatorColor = QColor::fromRgbF(0.667f, 0.667f, 0.667f, 0.5f);
    m_xAxisInformationArray = {QStringLiteral("07/21"), QStringLiteral("07/22"), QStringLiteral("07/23"),
                               QStringLiteral("07/24"), QStringLiteral("07/25"), QStringLiteral("07/26"),
                               QStringLiteral("07/27"), QStringLiteral("07/28"), QStringLiteral("07/29"),
                               QStringLiteral("07/30")};
    setYAxisInformationArray({QStringLiteral("1.0"), QStringLiteral("2.0"), QStringLiteral("3.0"),
                              QStringLiteral("4.0"), QStringLiteral("5.0"), QStringLiteral("6.0"),
                              QStringLiteral("7.0"), QStringLiteral("8.0"), QStringLiteral("9.0"),
                              QStringLiteral("10.0")});
}

const QWTextAttributes &QWLineChart::textAttributes()
{
    if (!m_textAttributesMade) {
        m_textAttributesMade = true;
        m_textAttributes.foregroundColor = SystemColors::gray();
        QFont f = font();
        // Readable on a desktop screen (the phone's 8 points read too small there).
        f.setPixelSize(11);
        m_textAttributes.font = f;
    }
    return m_textAttributes;
}

void QWLineChart::setPointArray(const QList<QWLineChartPoint> &points)
{
    m_pointArray = points;
    layoutSubviews();
    update();
}

void QWLineChart::setXAxisInformationArray(const QStringList &labels)
{
    m_xAxisInformationArray = labels;
    layoutSubviews();
    update();
}

void QWLineChart::setYAxisInformationArray(const QStringList &labels)
{
    m_yAxisInformationArray = labels;
    for (const QString &label : labels) {
        const double w = QWGraphHelper::textSize(label, textAttributes()).width();
        if (m_axisOrigin.x() < w)
            m_axisOrigin.setX(w + 2 + 1);
    }
    layoutSubviews();
    update();
}

void QWLineChart::setAxisColor(const QColor &color)
{
    m_axisColor = color;
    update();
}

void QWLineChart::setSeparatorColor(const QColor &color)
{
    m_separatorColor = color;
    update();
}

double QWLineChart::xAxisSpacing()
{
    if (m_xAxisSpacing == 0)
        m_xAxisSpacing = (width() - m_axisOrigin.x()) / (m_xAxisInformationArray.size() + 1);
    return m_xAxisSpacing;
}

double QWLineChart::yAxisSpacing()
{
    if (m_yAxisSpacing == 0)
        m_yAxisSpacing = m_axisOrigin.y() / (m_yAxisInformationArray.size() + 1);
    return m_yAxisSpacing;
}

QPointF QWLineChart::positionOfPoint(int index)
{
    const QWLineChartPoint &point = m_pointArray.at(index);
    const int x = point.xIndex >= 0 ? point.xIndex : index;
    return QPointF(m_axisOrigin.x() + (x + 1) * xAxisSpacing(), m_axisOrigin.y() - point.value * yAxisSpacing());
}

void QWLineChart::layoutSubviews()
{
    m_axisOrigin.setY(height() - 20);
}

void QWLineChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}

void QWLineChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGrid(painter);
    drawGradientLine(painter);
    drawDots(painter);
}

void QWLineChart::drawGrid(QPainter &painter)
{
    const QPointF o = m_axisOrigin;
    const double xs = xAxisSpacing();
    const double ys = yAxisSpacing();
    const QWTextAttributes &attributes = textAttributes();
    for (int i = 0; i < m_xAxisInformationArray.size(); ++i) {
        const double x = o.x() + (i + 1) * xs;
        QWGraphHelper::drawLineFrom(painter, QPointF(x, o.y()), QPointF(x, 0), m_separatorColor);
        const QString &label = m_xAxisInformationArray.at(i);
        const double w = QWGraphHelper::textSize(label, attributes).width();
        QWGraphHelper::drawText(painter, label, QPointF(x - w / 2, o.y() + 2), attributes);
    }
    QWGraphHelper::drawLineFrom(painter, o, QPointF(width(), o.y()), m_axisColor);
    for (int j = 0; j < m_yAxisInformationArray.size(); ++j) {
        const double y = o.y() - (j + 1) * ys;
        QWGraphHelper::drawLineFrom(painter, QPointF(o.x(), y), QPointF(width(), y), m_separatorColor);
        const QString &label = m_yAxisInformationArray.at(j);
        const QSizeF size = QWGraphHelper::textSize(label, attributes);
        QWGraphHelper::drawText(painter, label, QPointF(o.x() - (size.width() + 2), y - size.height() / 2), attributes);
    }
    QWGraphHelper::drawLineFrom(painter, o, QPointF(o.x(), 0), m_axisColor);
}

// The line through the points: one gradient along x with each point's colour at the
// point, so the colour passes from one point's to the next one's.
void QWLineChart::drawGradientLine(QPainter &painter)
{
    if (m_pointArray.size() < 2)
        return;
    const QPointF first = positionOfPoint(0);
    const QPointF last = positionOfPoint(int(m_pointArray.size()) - 1);
    QLinearGradient gradient(QPointF(first.x(), 0), QPointF(last.x(), 0));
    const double span = last.x() - first.x();
    QPainterPath path;
    for (int i = 0; i < m_pointArray.size(); ++i) {
        const QPointF p = positionOfPoint(i);
        if (span > 0)
            gradient.setColorAt(qBound(0.0, (p.x() - first.x()) / span, 1.0), m_pointArray.at(i).color);
        if (i > 0) {
            path.moveTo(positionOfPoint(i - 1));
            path.lineTo(p);
        }
    }
    if (span <= 0)
        gradient.setColorAt(0, m_pointArray.first().color);
    QPen pen(QBrush(gradient), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void QWLineChart::drawDots(QPainter &painter)
{
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_pointArray.size(); ++i) {
        painter.setBrush(m_pointArray.at(i).color);
        painter.drawEllipse(positionOfPoint(i), 4.0, 4.0);
    }
}
