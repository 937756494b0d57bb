#pragma once

#include "platform/ui/TableViewCell.h"
#include "results/HistoryCellModel.h"

class QLabel;
class QWPieChartView;

// One history row ("HistoryTableViewCellID"): the score ring coloured by the degree,
// the date as stored and the degree word; at the right end ResultRows'
// uploadPendingText() while the server has not acknowledged the detection. The ring
// grows once, when the cell is made.
class HistoryTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("HistoryTableViewCellID"); }

    explicit HistoryTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const HistoryCellModel &model);

    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *healthStatusLabel() const { return m_healthStatusLabel; }
    QLabel *uploadPendingLabel() const { return m_uploadPendingLabel; }
    QWPieChartView *healthPieChart() const { return m_healthPieChart; }

private:
    QLabel *m_dateLabel = nullptr;
    QLabel *m_healthStatusLabel = nullptr;
    QLabel *m_uploadPendingLabel = nullptr;
    QWPieChartView *m_healthPieChart = nullptr;
};
