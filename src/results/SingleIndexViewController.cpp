#include "results/SingleIndexViewController.h"

#include "detect/KXColor.h"
#include "model/UserInfoModel.h"
#include "platform/ui/PlainTextLabel.h"
#include "results/QWLineChart.h"
#include "results/RoundedLabel.h"
#include "store/KXDBManager.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QHBoxLayout>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QWidget *legendEntry(QWidget *parent, QWidget **swatch, const QString &text)
{
    auto *entry = new QWidget(parent);
    auto *layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *dot = new RoundedLabel(entry);
    dot->setFixedSize(10, 10);
    *swatch = dot;
    QLabel *label = PlainTextLabel::make(entry, QString(), 12, Qt::black);
    label->setText(text);
    layout->addWidget(dot);
    layout->addWidget(label);
    return entry;
}

} // namespace

SingleIndexViewController::SingleIndexViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("单项趋势"));
    setHidesBottomBarWhenPushed(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void SingleIndexViewController::viewDidLoad()
{
    m_titleLabel = new PlainTextLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont tf = m_titleLabel->font();
    tf.setPixelSize(18);
    tf.setBold(true);
    m_titleLabel->setFont(tf);

    auto *legend = new QHBoxLayout;
    legend->setSpacing(14);
    legend->addStretch();
    legend->addWidget(legendEntry(this, &m_normalLegend, QStringLiteral("正常")));
    legend->addWidget(legendEntry(this, &m_slightLegend, QStringLiteral("轻症")));
    legend->addWidget(legendEntry(this, &m_seriousLegend, QStringLiteral("重症")));

    m_lineChart = new QWLineChart(this);
    m_lineChart->setObjectName(QStringLiteral("lineChart"));
    m_lineChart->setFixedHeight(220);

    m_detailTextView = new QTextEdit(this);
    m_detailTextView->setObjectName(QStringLiteral("detailTextView"));
    m_detailTextView->setReadOnly(true);
    m_detailTextView->setAcceptRichText(false);
    m_detailTextView->setFrameShape(QFrame::NoFrame);
    QFont df = m_detailTextView->font();
    df.setPixelSize(14);
    m_detailTextView->setFont(df);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 10);
    layout->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(m_titleLabel);
    head->addLayout(legend, 1);
    layout->addLayout(head);
    layout->addWidget(m_lineChart);
    layout->addWidget(m_detailTextView, 1);

    customizeLegend();
    setChartData();
}

QString SingleIndexViewController::shortDate(const QString &dateString)
{
    const QDateTime date = QWUtils::convertStringToDate(dateString);
    return date.isValid() ? date.toLocalTime().toString(QStringLiteral("MM/dd")) : QString();
}

void SingleIndexViewController::customizeLegend()
{
    setLegend(m_normalLegend, KXColorHelper::systemGreen());
    setLegend(m_slightLegend, KXColorHelper::systemYellow());
    setLegend(m_seriousLegend, KXColorHelper::systemRed());
}

void SingleIndexViewController::setLegend(QWidget *view, const QColor &color)
{
    auto *swatch = qobject_cast<RoundedLabel *>(view);
    if (!swatch)
        return;
    swatch->setFillColor(color);
    swatch->setCornerRadius(view->width() / 2.0);
}

void SingleIndexViewController::setChartData()
{
    QList<QWLineChartPoint> points;
    QStringList xLabels;
    QStringList yLabels;
    QList<DetectResultModelPtr> detections =
        KXDBManager::getLatestDetectResults(8, UserInfoModel::sharedInstance()->ID);
    std::reverse(detections.begin(), detections.end());
    bool found = false;
    for (const DetectResultModelPtr &detection : std::as_const(detections)) {
        const int x = int(xLabels.size());
        for (const ResultValue &item : std::as_const(detection->detailResults)) {
            if (item.item_id != m_detectItemID)
                continue;
            if (!found) {
                found = true;
                for (const KXDetectItemStandardModel &standard :
                     KXDBManager::getItemStandardArrayWithItemID(item.item_id))
                    yLabels << standard.quantify;
                m_titleLabel->setText(item.detectionItem);
                m_detailTextView->setPlainText(item.disease_full);
            }
            // A value that is none of the item's labels has no place on the y axis.
            const qsizetype step = yLabels.indexOf(item.detectionValue);
            if (step >= 0)
                points << QWLineChartPoint::pointWithValue(
                    double(step + 1), KXColor::colorForValueDegree(item.valueDegree).foreColor(), x);
        }
        xLabels << shortDate(detection->dateString);
    }
    m_lineChart->setXAxisInformationArray(xLabels);
    m_lineChart->setYAxisInformationArray(yLabels);
    m_lineChart->setPointArray(points);
}
