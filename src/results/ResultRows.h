#pragma once

#include "model/DetectResultModel.h"
#include "results/HealthStatusCellModel.h"
#include "results/SuggestionCellModel.h"

#include <QColor>
#include <QString>
#include <optional>

class QLabel;
class TableView;
class TableViewCell;

// The three result rows of a detection (advice, score ring, next check) as the result
// summary and the home page fill them. A detection may be absent (nothing stored).
class ResultRows
{
public:
    // The advice sentence, the first rule that holds:
    //  - every item normal: "恭喜您身体状况良好" in green;
    //  - a department: "建议您到<department>进行检查", black with the department in pure red;
    //  - otherwise (also without a detection): "建议您立刻进行检查" in red.
    static void fillPrediction(QLabel *predictionTextLabel, const DetectResultModel *result);

    // The score-ring row: score, the first (most severe) item's degree and its name
    // followed directly by its value; none without a detection.
    static std::optional<HealthStatusCellModel> healthStatusModel(const DetectResultModel *result);

    // The next-check row: days since the detection, the suggested date, 1 check.
    // Without a detection both texts are absent.
    static SuggestionCellModel suggestionModel(const DetectResultModel *result);

    // The rows in the order both screens show them, and the filled cell of one row,
    // dequeued from a table that registered the three cells' identifiers.
    enum Row { Prediction, HealthStatus, Suggestion };
    static TableViewCell *cellForRow(TableView *tableView, Row row, const DetectResultModel *result);

    // Rich text of before + coloured + after, each part escaped, the coloured part in
    // that colour (the rest keeps the label's colour). A line break in a part stays one.
    static QString textWithColouredRun(const QString &before, const QString &coloured, const QString &after,
                                       const QColor &colour);
    // The platform's pure red (red 1, green 0, blue 0) of the departments in sentences.
    static QColor pureRed() { return QColor(255, 0, 0); }

    // The mark of a detection that the server has not yet acknowledged, where the
    // detection is listed and on its detail, and its colour.
    static QString uploadPendingText() { return QStringLiteral("未上传"); }
    static QColor uploadPendingColour() { return QColor(0xE6, 0x7E, 0x22); }
    // The detail's line for a detection not on the server: uploadPendingText(), with
    // the reason why it is never sent when it is not ("未上传（服务器拒收：参数错误）");
    // a null text for one the server has.
    static QString uploadStateText(const DetectResultModel &result);
};
