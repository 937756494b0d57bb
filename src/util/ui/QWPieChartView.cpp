#include "util/ui/QWPieChartView.h"

#include "platform/ui/PieChartView.h"

#include <QApplication>
#include <QFont>
#include <QResizeEvent>

QColor pieChartRed()
{
    return QColor::fromRgbF(0.861f, 0.072f, 0.269f, 1.0f);
}

QColor pieChartGreen()
{
    return QColor::fromRgbF(0.508f, 1.0f, 0.396f, 1.0f);
}

QColor pieChartYellow()
{
    return QColor::fromRgbF(0.983f, 0.833f, 0.417f, 1.0f);
}

QColor pieChartGray()
{
    return QColor::fromRgbF(0.726f, 0.742f, 0.721f, 1.0f);
}

QWPieChartView::QWPieChartView(QWidget *parent)
    : QWidget(parent)
{
    setup();
}

void QWPieChartView::setup()
{
    m_background = pieChartGray();
    m_highlight = pieChartGreen();
    PieChartView *chart = chartView();
    if (chart->parentWidget() != this)
        chart->setParent(this);
    chart->show();
}

PieChartView *QWPieChartView::chartView()
{
    if (!m_chart) {
        auto *chart = new PieChartView(this);
        chart->setGeometry(rect());
        chart->setHoleRadiusPercent(0.7);
        chart->setHoleColor(Qt::transparent);
        chart->setRotationAngle(-90);
        m_chart = chart;
        m_score = 0;
        m_maxScore = 100;
    }
    return m_chart;
}

void QWPieChartView::setChartView(PieChartView *chartView)
{
    if (chartView == m_chart)
        return;
    delete m_chart.data();
    m_chart = chartView;
    if (chartView) {
        chartView->setParent(this);
        chartView->setGeometry(rect());
        chartView->show();
    }
}

void QWPieChartView::setScore(qint64 score)
{
    m_score = score;
    PieChartView *chart = chartView();
    chart->setCenterText(QString::number(score) + QStringLiteral("分"));
    // The system font, whatever font the cell holding the ring uses.
    QFont f = QApplication::font();
    f.setPixelSize(12);
    chart->setCenterTextFont(f);
    chart->setCenterTextColor(m_highlight);
    setNeedsLayout();
}

void QWPieChartView::setCircleHighlightColor(const QColor &color)
{
    m_highlight = color;
    PieChartView *chart = chartView();
    if (!chart->centerText().isEmpty())
        chart->setCenterTextColor(color);
    setNeedsLayout();
}

void QWPieChartView::setChartData()
{
    chartView()->setSlices({{double(m_score), m_highlight}, {double(m_maxScore - m_score), m_background}});
}

void QWPieChartView::startAnimation()
{
    chartView()->animate(1200);
}

void QWPieChartView::layoutSubviews()
{
    m_layoutPending = false;
    chartView()->setGeometry(rect());
    setChartData();
}

void QWPieChartView::setNeedsLayout()
{
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_layoutPending)
                layoutSubviews();
        },
        Qt::QueuedConnection);
}

void QWPieChartView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSubviews();
}
