#include "results/ResultDetailTableViewCell.h"

#include "model/Degree.h"
#include "results/CircleButton.h"
#include "results/RoundedLabel.h"
#include "util/KXColorHelper.h"

namespace {

constexpr int kChipY = 4;
constexpr int kChipHeight = 27;

RoundedLabel *chip(QWidget *parent, const char *name)
{
    auto *l = new RoundedLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    l->setFont(ResultDetailColumns::chipFont());
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(p);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

QWidget *line(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, KXColorHelper::systemGrayWithTransparency());
    w->setPalette(p);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

} // namespace

ResultDetailTableViewCell::ResultDetailTableViewCell(QWidget *parent)
    : TableViewCell(TableViewCell::Default, reuseID(), parent)
{
    setSelectionStyle(SelectionStyleNone);
    QWidget *content = contentView();
    m_detectionItemLabel = chip(content, "detectionItemLabel");
    m_detectionBackView = chip(content, "detectionBackView");
    m_detectionValueLabel = chip(content, "detectionValueLabel");
    m_normalValueLabel = chip(content, "normalValueLabel");
    m_departmentLabel = chip(content, "departmentLabel");
    m_leftLine = line(content);
    m_leftLine->setObjectName(QStringLiteral("leftLine"));
    m_rightLine = line(content);
    m_rightLine->setObjectName(QStringLiteral("rightLine"));
    m_questionMarkButton = new CircleButton(content);
    m_questionMarkButton->setObjectName(QStringLiteral("questionMarkButton"));
    m_questionMarkButton->setText(QStringLiteral("?"));
    m_questionMarkButton->setCircleWidth(1);
    m_questionMarkButton->setCircleColor(KXColorHelper::systemGray());
    m_questionMarkButton->setTitleColor(KXColorHelper::systemGray());
    m_questionMarkButton->setCursor(Qt::PointingHandCursor);
    m_leftLine->hide();
    m_rightLine->hide();
    awakeFromNib();
    layoutRow();
}

void ResultDetailTableViewCell::awakeFromNib()
{
    m_detectionItemLabel->setCornerRadius(5);
    m_detectionItemLabel->setBorderColor(KXColorHelper::systemGrayWithTransparency());
}

QLabel *ResultDetailTableViewCell::detectionItemLabel() const
{
    return m_detectionItemLabel;
}

QLabel *ResultDetailTableViewCell::normalValueLabel() const
{
    return m_normalValueLabel;
}

QLabel *ResultDetailTableViewCell::departmentLabel() const
{
    return m_departmentLabel;
}

QWidget *ResultDetailTableViewCell::detectionBackView() const
{
    return m_detectionBackView;
}

void ResultDetailTableViewCell::setCellModel(const ResultValue &model)
{
    m_cellModel = model;
    m_detectionItemLabel->setText(model.detectionItem);
    m_detectionValueLabel->setText(model.detectionValue);
    m_normalValueLabel->setText(model.standardRange);
    m_departmentLabel->setText(model.valueDegree == Degree::normal ? QStringLiteral("---") : model.department);
    setCellColorWithValueDegree(model.valueDegree);
}

void ResultDetailTableViewCell::setCellColorWithValueDegree(const QString &degree)
{
    if (degree == Degree::severe)
        setCellColor(KXColorHelper::systemRed());
    else if (degree == Degree::moderate || degree == Degree::mild)
        setCellColor(KXColorHelper::systemLightRed());
    else
        setCellColor(KXColorHelper::systemGreen());
}

void ResultDetailTableViewCell::setCellColor(const QColor &color)
{
    m_cellColor = color;
    for (RoundedLabel *l : {m_normalValueLabel, m_departmentLabel, m_detectionBackView}) {
        l->setCornerRadius(5);
        l->setFillColor(color);
    }
}

void ResultDetailTableViewCell::setShowButtomLine(bool show)
{
    m_showButtomLine = show;
    m_leftLine->setHidden(!show);
    m_rightLine->setHidden(!show);
}

void ResultDetailTableViewCell::setColumnNeeds(const std::array<int, ResultDetailColumns::kCount> &needs)
{
    if (needs == m_columnNeeds)
        return;
    m_columnNeeds = needs;
    layoutRow();
}

void ResultDetailTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    layoutRow();
}

void ResultDetailTableViewCell::layoutRow()
{
    const int w = contentView()->width();
    const ResultDetailColumns columns = ResultDetailColumns::forWidth(w, m_columnNeeds);
    const int m = ResultDetailColumns::kChipMargin;
    const auto chipIn = [&](int column) {
        return QRect(columns.x[column] + m, kChipY, qMax(0, columns.width[column] - 2 * m), kChipHeight);
    };
    const int box = qMax(0, columns.width[0] - ResultDetailColumns::kItemBoxTrail);
    m_detectionItemLabel->setGeometry(m, kChipY, box, kChipHeight);
    m_questionMarkButton->setGeometry(m + box + 2, kChipY + 5, ResultDetailColumns::kQuestionMarkSize,
                                      ResultDetailColumns::kQuestionMarkSize);
    m_detectionBackView->setGeometry(chipIn(1));
    m_detectionValueLabel->setGeometry(m_detectionBackView->geometry());
    m_normalValueLabel->setGeometry(chipIn(2));
    m_departmentLabel->setGeometry(chipIn(3));
    // The group-end lines, in the 15 points a group's last row has below its chips.
    const int y = kRowHeight + 7;
    m_leftLine->setGeometry(15, y, qMax(0, w / 2 - 25), 1);
    m_rightLine->setGeometry(w / 2 + 10, y, qMax(0, w / 2 - 25), 1);
}
