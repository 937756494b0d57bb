#include "results/ResultRows.h"

#include "platform/ui/TableView.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/SuggestionTableViewCell.h"
#include "util/KXColorHelper.h"

#include <QLabel>

namespace {
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}
} // namespace

void ResultRows::fillPrediction(QLabel *label, const DetectResultModel *result)
{
    if (result && result->eachItemNormal()) {
        setTextColour(label, KXColorHelper::systemGreen());
        label->setTextFormat(Qt::PlainText);
        label->setText(QStringLiteral("恭喜您身体状况良好"));
    } else if (result && !result->department.isEmpty()) {
        setTextColour(label, Qt::black);
        label->setTextFormat(Qt::RichText);
        label->setText(
            textWithColouredRun(QStringLiteral("建议您到"), result->department, QStringLiteral("进行检查"), pureRed()));
    } else {
        setTextColour(label, KXColorHelper::systemRed());
        label->setTextFormat(Qt::PlainText);
        label->setText(QStringLiteral("建议您立刻进行检查"));
    }
}

std::optional<HealthStatusCellModel> ResultRows::healthStatusModel(const DetectResultModel *result)
{
    if (!result)
        return std::nullopt;
    const ResultValue first = result->detailResults.value(0);
    HealthStatusCellModel model;
    model.healthScore = result->score;
    model.healthDegree = first.valueDegree;
    model.previousResult = first.detectionItem + first.detectionValue;
    return model;
}

SuggestionCellModel ResultRows::suggestionModel(const DetectResultModel *result)
{
    SuggestionCellModel model;
    if (result) {
        model.detectInterval = result->timeIntervalSinceNow();
        model.dateString = result->suggestedExamineDate();
    }
    model.times = 1;
    return model;
}

QString ResultRows::textWithColouredRun(const QString &before, const QString &coloured, const QString &after,
                                        const QColor &colour)
{
    return escaped(before) + QStringLiteral("<span style=\"color:%1\">").arg(colour.name()) + escaped(coloured)
           + QStringLiteral("</span>") + escaped(after);
}

TableViewCell *ResultRows::cellForRow(TableView *tableView, Row row, const DetectResultModel *result)
{
    switch (row) {
    case Prediction: {
        auto *cell =
            static_cast<PredictionTableViewCell *>(tableView->dequeueReusableCell(PredictionTableViewCell::reuseID()));
        fillPrediction(cell->predictionTextLabel(), result);
        return cell;
    }
    case HealthStatus: {
        auto *cell = static_cast<HealthStatusTableViewCell *>(
            tableView->dequeueReusableCell(HealthStatusTableViewCell::reuseID()));
        cell->setCellModel(healthStatusModel(result));
        return cell;
    }
    case Suggestion:
        break;
    }
    auto *cell =
        static_cast<SuggestionTableViewCell *>(tableView->dequeueReusableCell(SuggestionTableViewCell::reuseID()));
    cell->setCellModel(suggestionModel(result));
    return cell;
}

QString ResultRows::uploadStateText(const DetectResultModel &result)
{
    if (!result.uploadPending)
        return QString();
    if (result.uploadRefusal.isNull())
        return uploadPendingText();
    return uploadPendingText() + QStringLiteral("（") + result.uploadRefusal + QStringLiteral("）");
}
