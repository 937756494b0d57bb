#pragma once

#include <QColor>

// One point of a line chart: its height in label steps of the y axis (1 is the first
// y label) and its colour (the dot's, and the line's near it). xIndex is the x label
// the point stands over; -1 means its position in the chart's list of points.
struct QWLineChartPoint
{
    double value = 0;
    QColor color;
    int xIndex = -1;

    static QWLineChartPoint pointWithValue(double value, const QColor &color, int xIndex = -1)
    {
        return QWLineChartPoint {value, color, xIndex};
    }
};
