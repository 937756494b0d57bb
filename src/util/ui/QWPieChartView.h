#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class PieChartView;

// Default colours of the score ring.
QColor pieChartRed();
QColor pieChartGreen();
QColor pieChartYellow();
QColor pieChartGray();

// The score ring: the part won (score) and the part missing (maxScore - score) as
// a ring with a hole of 0.7 of its radius, starting at the top and running
// clockwise, with "<score>分" in the middle in the highlight colour.
//
// The ring's data is rebuilt from score, maxScore and the two colours at every
// layout pass. setScore() and setCircleHighlightColor() ask for a layout pass
// themselves; setMaxScore() and setCircleBackgroundColor() only store their value,
// which shows at the next pass (a resize or any later request).
class QWPieChartView : public QWidget
{
    Q_OBJECT
public:
    explicit QWPieChartView(QWidget *parent = nullptr);

    void setup();
    // The drawing view, created on first use; it always covers this view.
    PieChartView *chartView();
    void setChartView(PieChartView *chartView);

    qint64 score() const { return m_score; }
    void setScore(qint64 score);
    qint64 maxScore() const { return m_maxScore; }
    void setMaxScore(qint64 maxScore) { m_maxScore = maxScore; }
    QColor circleHighlightColor() const { return m_highlight; }
    void setCircleHighlightColor(const QColor &color);
    QColor circleBackgroundColor() const { return m_background; }
    void setCircleBackgroundColor(const QColor &color) { m_background = color; }

    // Hands the two slices to the chart.
    void setChartData();
    // The 1.2 s grow animation of the slices.
    void startAnimation();

    // The layout pass: the chart takes this view's bounds, then setChartData().
    void layoutSubviews();
    // Asks for a layout pass from the event loop (several requests make one pass).
    void setNeedsLayout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qint64 m_score = 0;
    qint64 m_maxScore = 100;
    QColor m_highlight;
    QColor m_background;
    QPointer<PieChartView> m_chart;
    bool m_layoutPending = false;
};
