#pragma once

#include "platform/ui/TableViewCell.h"

class QLabel;

// The advice row ("PredictionCell"): one sentence, set with its colours by the
// table that shows it (ResultRows::fillPrediction).
class PredictionTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("PredictionCell"); }

    explicit PredictionTableViewCell(QWidget *parent = nullptr);

    QLabel *predictionTextLabel() const { return m_predictionTextLabel; }

private:
    QLabel *m_predictionTextLabel = nullptr;
};
