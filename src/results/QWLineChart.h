#pragma once

#include "results/QWGraphHelper.h"
#include "results/QWLineChartPoint.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QStringList>
#include <QWidget>

// A line chart: x labels along the bottom axis, y labels up the left axis, a grid
// line at each label, and the points joined by a 1-point line whose colour passes
// from each point's colour to the next one's, with a dot of radius 4 on each point.
//
// The axes cross at axisOrigin: its y is the view's height - 20 after every layout;
// its x grows (never shrinks) to 3 points more than the widest y label ever set,
// starting with the ten default labels "1.0" to "10.0". The grid spacings are
// computed at their first use in a drawing pass ((width - origin x) / (x labels + 1)
// and origin y / (y labels + 1)) and then kept: a later change of labels or size
// moves neither grid nor points. Point k stands over x label xIndex (k itself when
// the point gives none) at value steps above the axis.
class QWLineChart : public QWidget
{
    Q_OBJECT
public:
    explicit QWLineChart(QWidget *parent = nullptr);

    QList<QWLineChartPoint> pointArray() const { return m_pointArray; }
    void setPointArray(const QList<QWLineChartPoint> &points);
    QStringList xAxisInformationArray() const { return m_xAxisInformationArray; }
    void setXAxisInformationArray(const QStringList &labels);
    QStringList yAxisInformationArray() const { return m_yAxisInformationArray; }
    void setYAxisInformationArray(const QStringList &labels);

    QColor axisColor() const { return m_axisColor; }
    void setAxisColor(const QColor &color);
    QColor separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const QColor &color);
    // The system grey, system font 8.
    const QWTextAttributes &textAttributes();

    QPointF axisOrigin() const { return m_axisOrigin; }
    void setAxisOrigin(const QPointF &origin) { m_axisOrigin = origin; }
    // Computed on first use and kept (0: not yet computed).
    double xAxisSpacing();
    double yAxisSpacing();
    void setXAxisSpacing(double spacing) { m_xAxisSpacing = spacing; }
    void setYAxisSpacing(double spacing) { m_yAxisSpacing = spacing; }

    // Where a point is drawn, in the chart's coordinates (after the spacings exist).
    QPointF positionOfPoint(int index);

    // The layout pass: the origin's y follows the height.
    void layoutSubviews();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void initSelf();
    void drawGrid(QPainter &painter);
    void drawGradientLine(QPainter &painter);
    void drawDots(QPainter &painter);

    QList<QWLineChartPoint> m_pointArray;
    QStringList m_xAxisInformationArray;
    QStringList m_yAxisInformationArray;
    QColor m_axisColor;
    QColor m_separatorColor;
    QWTextAttributes m_textAttributes;
    bool m_textAttributesMade = false;
    QPointF m_axisOrigin;
    double m_xAxisSpacing = 0;
    double m_yAxisSpacing = 0;
};
