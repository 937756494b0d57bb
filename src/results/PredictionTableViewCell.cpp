#include "results/PredictionTableViewCell.h"

#include <QLabel>
#include <QVBoxLayout>

PredictionTableViewCell::PredictionTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    m_predictionTextLabel = new QLabel(contentView());
    m_predictionTextLabel->setObjectName(QStringLiteral("predictionTextLabel"));
    m_predictionTextLabel->setTextFormat(Qt::PlainText);
    m_predictionTextLabel->setAlignment(Qt::AlignCenter);
    m_predictionTextLabel->setWordWrap(true);
    QFont f = m_predictionTextLabel->font();
    f.setPixelSize(18);
    m_predictionTextLabel->setFont(f);
    auto *layout = new QVBoxLayout(contentView());
    layout->setContentsMargins(20, 10, 20, 10);
    layout->addWidget(m_predictionTextLabel);
}
