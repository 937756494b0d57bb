#pragma once

#include "platform/ui/TableViewCell.h"
#include "results/SuggestionCellModel.h"

class CircleButton;
class QLabel;

// The next-check row ("SuggestionCell"): a blue ring button showing the days since
// the detection, the days again, how many checks are advised and the suggested date
// ("建议您立即检查" without one).
class SuggestionTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("SuggestionCell"); }

    explicit SuggestionTableViewCell(QWidget *parent = nullptr);

    void setCellModel(const SuggestionCellModel &model);

    CircleButton *circleButton() const { return m_circleButton; }
    QLabel *daysLabel() const { return m_daysLabel; }
    QLabel *timesLabel() const { return m_timesLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }

private:
    CircleButton *m_circleButton = nullptr;
    QLabel *m_daysLabel = nullptr;
    QLabel *m_timesLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
};
