#pragma once

#include "platform/ui/TableViewCell.h"
#include "results/HealthStatusCellModel.h"

#include <optional>

class QLabel;
class QWPieChartView;

// The score-ring row ("HealthStatusCell"): the ring with the score, coloured by the
// degree, the degree word and "上次检查结果：" with the worst finding. Without a model
// the ring shows 0 in green and a hint replaces the finding: that there are no
// records yet, or, when the stored detections cannot be read (setRecordsUnreadable),
// that they cannot be read. The ring grows once, when the cell is made.
class HealthStatusTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("HealthStatusCell"); }

    explicit HealthStatusTableViewCell(QWidget *parent = nullptr);

    const std::optional<HealthStatusCellModel> &cellModel() const { return m_cellModel; }
    void setCellModel(const std::optional<HealthStatusCellModel> &model);

    static QString noRecordsHint() { return QStringLiteral("您还没有检测记录，扫描试纸卡即可查看健康状况"); }
    static QString unreadableHint() { return QStringLiteral("无法读取检测记录"); }
    // Whether the hint says that the stored detections cannot be read (the database
    // cannot be opened now) instead of that there are none.
    void setRecordsUnreadable(bool unreadable);

    QWPieChartView *healthPieChart() const { return m_healthPieChart; }
    QLabel *healthStatusLabel() const { return m_healthStatusLabel; }
    QLabel *previousResultLabel() const { return m_previousResultLabel; }
    QLabel *hintLabel() const { return m_hintLabel; }

private:
    void awakeFromNib();

    std::optional<HealthStatusCellModel> m_cellModel;
    QWPieChartView *m_healthPieChart = nullptr;
    QLabel *m_healthStatusLabel = nullptr;
    QLabel *m_previousResultLabel = nullptr;
    QLabel *m_hintLabel = nullptr;
};
