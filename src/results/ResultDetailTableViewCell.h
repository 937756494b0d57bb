#pragma once

#include "model/ResultValue.h"
#include "platform/ui/TableViewCell.h"
#include "results/ResultDetailColumns.h"

#include <QColor>
#include <array>

class CircleButton;
class QLabel;
class RoundedLabel;

// One item row of the result detail table ("ResultCellIdentifier"): the item name
// in a grey-bordered box with its question-mark button, then the value, the normal
// range and the department ("---" for a normal item) on chips in the degree's
// colour: red for "重症", light red for "中症" and "轻症", green otherwise. The last
// row of a degree group (but not of the table) shows a line at each side below it.
// The columns follow the row's width (ResultDetailColumns), given what the table's
// texts need.
class ResultDetailTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseID() { return QStringLiteral("ResultCellIdentifier"); }
    // Height of a row, and of the last row of a degree group (room for the lines).
    static constexpr int kRowHeight = 35;
    static constexpr int kGroupEndHeight = 50;

    explicit ResultDetailTableViewCell(QWidget *parent = nullptr);

    const ResultValue &cellModel() const { return m_cellModel; }
    void setCellModel(const ResultValue &model);

    QColor cellColor() const { return m_cellColor; }
    void setCellColor(const QColor &color);
    void setCellColorWithValueDegree(const QString &degree);

    bool showButtomLine() const { return m_showButtomLine; }
    void setShowButtomLine(bool show);

    // What the table's texts need of each column (ResultDetailColumns::needs).
    void setColumnNeeds(const std::array<int, ResultDetailColumns::kCount> &needs);

    QLabel *detectionItemLabel() const;
    QLabel *detectionValueLabel() const { return m_detectionValueLabel; }
    QLabel *normalValueLabel() const;
    QLabel *departmentLabel() const;
    QWidget *leftLine() const { return m_leftLine; }
    QWidget *rightLine() const { return m_rightLine; }
    CircleButton *questionMarkButton() const { return m_questionMarkButton; }
    QWidget *detectionBackView() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void awakeFromNib();
    void layoutRow();

    ResultValue m_cellModel;
    QColor m_cellColor;
    bool m_showButtomLine = false;
    std::array<int, ResultDetailColumns::kCount> m_columnNeeds {};
    RoundedLabel *m_detectionItemLabel = nullptr;
    QLabel *m_detectionValueLabel = nullptr;
    RoundedLabel *m_normalValueLabel = nullptr;
    RoundedLabel *m_departmentLabel = nullptr;
    RoundedLabel *m_detectionBackView = nullptr;
    QWidget *m_leftLine = nullptr;
    QWidget *m_rightLine = nullptr;
    CircleButton *m_questionMarkButton = nullptr;
};
