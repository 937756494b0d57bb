#pragma once

#include "platform/ui/ViewController.h"

#include <QColor>

class QLabel;
class QTextEdit;
class QWLineChart;

// The item trend screen ("Others" / "SingleIndexViewController"): how one test item
// (detectItemID, a SysDetectItem id set by the opener before the screen loads)
// developed over the current user's eight newest stored detections, oldest first.
// The x axis carries each detection's date ("MM/dd"), the y axis the item's value
// labels; each detection that holds the item gives a point over its own date,
// coloured by the degree found (green, yellow, red as the legend says). A detection
// without the item keeps its date on the axis and leaves it without a point. The
// item's name and disease text stand above and below the chart.
class SingleIndexViewController : public ViewController
{
    Q_OBJECT
public:
    static QString storyboardID() { return QStringLiteral("SingleIndexViewController"); }

    explicit SingleIndexViewController(QWidget *parent = nullptr);

    qint64 detectItemID() const { return m_detectItemID; }
    void setDetectItemID(qint64 itemID) { m_detectItemID = itemID; }

    // The x label of a detection date: "MM/dd" of the stored date text.
    static QString shortDate(const QString &dateString);

    void setChartData();
    void customizeLegend();
    static void setLegend(QWidget *view, const QColor &color);

    QLabel *titleLabel() const { return m_titleLabel; }
    QTextEdit *detailTextView() const { return m_detailTextView; }
    QWLineChart *lineChart() const { return m_lineChart; }
    QWidget *normalLegend() const { return m_normalLegend; }
    QWidget *slightLegend() const { return m_slightLegend; }
    QWidget *seriousLegend() const { return m_seriousLegend; }

protected:
    void viewDidLoad() override;

private:
    qint64 m_detectItemID = 0;
    QLabel *m_titleLabel = nullptr;
    QTextEdit *m_detailTextView = nullptr;
    QWLineChart *m_lineChart = nullptr;
    QWidget *m_normalLegend = nullptr;
    QWidget *m_slightLegend = nullptr;
    QWidget *m_seriousLegend = nullptr;
};
