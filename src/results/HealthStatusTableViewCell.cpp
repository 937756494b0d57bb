#include "results/HealthStatusTableViewCell.h"

#include "detect/KXColor.h"
#include "platform/ui/PlainTextLabel.h"
#include "util/KXColorHelper.h"
#include "util/ui/QWPieChartView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
QLabel *label(QWidget *parent, const char *name, int pixelSize, const QColor &color)
{
    QLabel *l = PlainTextLabel::make(parent, QLatin1String(name), pixelSize, color);
    l->setWordWrap(true);
    return l;
}
} // namespace

HealthStatusTableViewCell::HealthStatusTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    m_healthPieChart = new QWPieChartView(contentView());
    m_healthPieChart->setObjectName(QStringLiteral("healthPieChart"));
    m_healthPieChart->setFixedSize(90, 90);
    m_healthStatusLabel = label(contentView(), "healthStatusLabel", 20, KXColorHelper::systemBlack());
    QFont bold = m_healthStatusLabel->font();
    bold.setBold(true);
    m_healthStatusLabel->setFont(bold);
    m_previousResultLabel = label(contentView(), "previousResultLabel", 14, KXColorHelper::systemGray());
    m_hintLabel = label(contentView(), "hintLabel", 14, KXColorHelper::systemGray());
    m_hintLabel->setText(noRecordsHint());

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addStretch();
    texts->addWidget(m_healthStatusLabel);
    texts->addWidget(m_previousResultLabel);
    texts->addWidget(m_hintLabel);
    texts->addStretch();
    auto *row = new QHBoxLayout(contentView());
    row->setContentsMargins(20, 15, 20, 15);
    row->setSpacing(20);
    row->addWidget(m_healthPieChart);
    row->addLayout(texts, 1);
    awakeFromNib();
}

void HealthStatusTableViewCell::awakeFromNib()
{
    m_healthPieChart->startAnimation();
}

void HealthStatusTableViewCell::setCellModel(const std::optional<HealthStatusCellModel> &model)
{
    m_cellModel = model;
    m_healthPieChart->setScore(model ? model->healthScore : 0);
    const QString degree = model ? model->healthDegree : QString();
    m_healthStatusLabel->setText(degree);
    const KXColor color = KXColor::colorForValueDegree(degree);
    m_healthPieChart->setCircleHighlightColor(color.foreColor());
    m_healthPieChart->setCircleBackgroundColor(color.backColor());
    m_hintLabel->setHidden(model.has_value());
    m_previousResultLabel->setHidden(!model.has_value());
    if (model)
        m_previousResultLabel->setText(QStringLiteral("上次检查结果：") + model->previousResult);
}

void HealthStatusTableViewCell::setRecordsUnreadable(bool unreadable)
{
    m_hintLabel->setText(unreadable ? unreadableHint() : noRecordsHint());
}
