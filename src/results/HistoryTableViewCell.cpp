#include "results/HistoryTableViewCell.h"

#include "detect/KXColor.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/PlainTextLabel.h"
#include "results/ResultRows.h"
#include "util/KXColorHelper.h"
#include "util/ui/QWPieChartView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

HistoryTableViewCell::HistoryTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    m_healthPieChart = new QWPieChartView(contentView());
    m_healthPieChart->setObjectName(QStringLiteral("healthPieChart"));
    m_healthPieChart->setFixedSize(54, 54);
    m_dateLabel = PlainTextLabel::make(contentView(), QStringLiteral("dateLabel"), 15, Qt::black);
    m_healthStatusLabel =
        PlainTextLabel::make(contentView(), QStringLiteral("healthStatusLabel"), 13, KXColorHelper::systemGray());

    m_uploadPendingLabel = PlainTextLabel::make(contentView(), QStringLiteral("uploadPendingLabel"), 13,
                                                ResultRows::uploadPendingColour());
    m_uploadPendingLabel->setText(ResultRows::uploadPendingText());
    m_uploadPendingLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_uploadPendingLabel->hide();
    m_uploadRefusalLabel = new ElidedLabel(contentView());
    m_uploadRefusalLabel->setObjectName(QStringLiteral("uploadRefusalLabel"));
    QFont rf = m_uploadRefusalLabel->font();
    rf.setPixelSize(11);
    m_uploadRefusalLabel->setFont(rf);
    m_uploadRefusalLabel->setTextColor(ResultRows::uploadPendingColour());
    m_uploadRefusalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The date and degree keep their width; the reason is cut short where they need it.
    m_uploadRefusalLabel->setMinimumWidth(40);
    m_uploadRefusalLabel->setMaximumWidth(150);
    m_uploadRefusalLabel->hide();

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    texts->addWidget(m_dateLabel);
    texts->addWidget(m_healthStatusLabel);
    texts->addStretch();
    auto *row = new QHBoxLayout(contentView());
    row->setContentsMargins(15, 8, 15, 8);
    row->setSpacing(15);
    row->addWidget(m_healthPieChart);
    row->addLayout(texts, 1);
    auto *upload = new QVBoxLayout;
    upload->setSpacing(2);
    upload->addStretch();
    upload->addWidget(m_uploadPendingLabel, 0, Qt::AlignRight);
    upload->addWidget(m_uploadRefusalLabel, 0, Qt::AlignRight);
    upload->addStretch();
    row->addLayout(upload);
    m_healthPieChart->startAnimation();
}

void HistoryTableViewCell::setCellModel(const HistoryCellModel &model)
{
    m_dateLabel->setText(model.dateString);
    m_healthPieChart->setScore(model.score);
    m_healthStatusLabel->setText(model.healthStatus);
    m_uploadPendingLabel->setVisible(model.uploadPending);
    m_uploadRefusalLabel->setText(model.uploadRefusal);
    m_uploadRefusalLabel->setVisible(model.uploadPending && !model.uploadRefusal.isNull());
    const KXColor color = KXColor::colorForValueDegree(model.healthStatus);
    m_healthPieChart->setCircleHighlightColor(color.foreColor());
    m_healthPieChart->setCircleBackgroundColor(color.backColor());
}
