#include "account/MedicalRecordTableViewCell.h"

#include "platform/ui/PlainTextLabel.h"
#include "util/KXColorHelper.h"
#include "util/ui/QWPieChartView.h"

MedicalRecordTableViewCell::MedicalRecordTableViewCell(QWidget *parent)
    : TableViewCell(Default, reuseIdentifier(), parent)
{
    m_dateLabel = PlainTextLabel::make(contentView(), QStringLiteral("dateLabel"), 15, QColor(0x33, 0x33, 0x33));
    m_doctorLabel = PlainTextLabel::make(contentView(), QStringLiteral("doctorLabel"), 13, KXColorHelper::systemGray());
    m_scoreLabel = PlainTextLabel::make(contentView(), QStringLiteral("scoreLabel"), 12, KXColorHelper::systemGreen());
    m_piechart = new QWPieChartView(contentView());
    m_piechart->setObjectName(QStringLiteral("piechart"));
    // As the cell comes out of its layout: the ring grows in.
    m_piechart->startAnimation();
}

void MedicalRecordTableViewCell::resizeEvent(QResizeEvent *event)
{
    TableViewCell::resizeEvent(event);
    const int w = contentView()->width();
    const int ring = 60;
    m_dateLabel->setGeometry(15, 8, w - 100, 22);
    m_doctorLabel->setGeometry(15, 31, w - 100, 20);
    m_scoreLabel->setGeometry(15, 52, w - 100, 20);
    m_piechart->setGeometry(w - 15 - ring, (contentView()->height() - ring) / 2, ring, ring);
}

void MedicalRecordTableViewCell::setScore(qint64 score)
{
    m_score = score;
    m_scoreLabel->setText(QStringLiteral("就医评分:%1分").arg(score));
    m_piechart->setScore(score);
    QColor main, back;
    if (score >= 90 && score <= 100) {
        main = KXColorHelper::systemGreen();
        back = KXColorHelper::systemBackColorForGreen();
    } else if (score >= 75 && score <= 89) {
        main = KXColorHelper::systemYellow();
        back = KXColorHelper::systemBackColorforYellow();
    } else if (score >= 60 && score <= 74) {
        main = KXColorHelper::systemOrange();
        back = KXColorHelper::systemBackColorForOrange();
    } else {
        main = KXColorHelper::systemRed();
        back = KXColorHelper::systemBackColorForRed();
    }
    m_scoreLabel->setTextColor(main);
    m_piechart->setCircleHighlightColor(main);
    m_piechart->setCircleBackgroundColor(back);
}
