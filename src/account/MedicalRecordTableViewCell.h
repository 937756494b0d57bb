#pragma once

#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/TableViewCell.h"

class QWPieChartView;

// One hospital visit: the date, "<hospital> | <department> | <name>" and a score
// ring with "就医评分:<score>分", coloured by the score's band (90 to 100 green,
// 75 to 89 yellow, 60 to 74 orange, anything else red).
class MedicalRecordTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseIdentifier() { return QStringLiteral("MedicalRecordCell"); }

    explicit MedicalRecordTableViewCell(QWidget *parent = nullptr);

    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *doctorLabel() const { return m_doctorLabel; }
    QLabel *scoreLabel() const { return m_scoreLabel; }
    QWPieChartView *piechart() const { return m_piechart; }

    qint64 score() const { return m_score; }
    void setScore(qint64 score);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    qint64 m_score = 0;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_doctorLabel = nullptr;
    PlainTextLabel *m_scoreLabel = nullptr;
    QWPieChartView *m_piechart = nullptr;
};
