#include "results/SuggestionTableViewCell.h"

#include "platform/ui/PlainTextLabel.h"
#include "results/CircleButton.h"
#include "util/KXColorHelper.h"

#include <QGridLayout>
#include <QHBoxLayout>

SuggestionTableViewCell::SuggestionTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    m_circleButton = new CircleButton(contentView());
    m_circleButton->setObjectName(QStringLiteral("circleButton"));
    m_circleButton->setFixedSize(90, 90);
    m_circleButton->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_daysLabel = PlainTextLabel::make(contentView(), QStringLiteral("daysLabel"), 14, KXColorHelper::systemBlack());
    m_timesLabel = PlainTextLabel::make(contentView(), QStringLiteral("timesLabel"), 14, KXColorHelper::systemBlack());
    m_dateLabel = PlainTextLabel::make(contentView(), QStringLiteral("dateLabel"), 14, KXColorHelper::systemBlack());

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const auto caption = [this](const QString &text) {
        QLabel *label = PlainTextLabel::make(contentView(), QString(), 14, KXColorHelper::systemGray());
        label->setText(text);
        return label;
    };
    grid->addWidget(caption(QStringLiteral("距上次检查")), 0, 0);
    grid->addWidget(m_daysLabel, 0, 1);
    grid->addWidget(caption(QStringLiteral("建议检查")), 1, 0);
    grid->addWidget(m_timesLabel, 1, 1);
    grid->addWidget(caption(QStringLiteral("下次检查")), 2, 0);
    grid->addWidget(m_dateLabel, 2, 1);
    grid->setColumnStretch(1, 1);
    auto *row = new QHBoxLayout(contentView());
    row->setContentsMargins(20, 15, 20, 15);
    row->setSpacing(20);
    row->addWidget(m_circleButton);
    row->addLayout(grid, 1);
}

void SuggestionTableViewCell::setCellModel(const SuggestionCellModel &model)
{
    m_circleButton->setText(model.detectInterval);
    m_daysLabel->setText(model.detectInterval);
    m_timesLabel->setText(QStringLiteral("%1次").arg(model.times));
    m_dateLabel->setText(model.dateString.isNull() ? QStringLiteral("建议您立即检查") : model.dateString);
    m_circleButton->setCircleColor(KXColorHelper::systemBlue());
    m_circleButton->setTitleColor(KXColorHelper::systemBlue());
}
