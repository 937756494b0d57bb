#pragma once

#include "platform/ui/TableViewCell.h"
#include "results/HistoryCellModel.h"

class ElidedLabel;
class QLabel;
class QWPieChartView;

// One history row ("HistoryTableViewCellID"): the score ring coloured by the degree,
// the date as stored and the degree word; at the right end ResultRows'
// uploadPendingText() while the server has not acknowledged the detection, and under
// it, for one that is never sent, the reason (cut short with "…" where it does not
// fit). The ring grows once, when the cell is made.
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
    ElidedLabel *uploadRefusalLabel() const { return m_uploadRefusalLabel; }
    QWPieChartView *healthPieChart() const { return m_healthPieChart; }

private:
    QLabel *m_dateLabel = nullptr;
    QLabel *m_healthStatusLabel = nullptr;
    QLabel *m_uploadPendingLabel = nullptr;
    ElidedLabel *m_uploadRefusalLabel = nullptr;
    QWPieChartView *m_healthPieChart = nullptr;
};
