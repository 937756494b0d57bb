// The three result rows (advice, score ring, next check) with their fill rules, the
// ring button and the dashed line, as the result summary and the home page show them.
#include "model/DetectResultModel.h"
#include "platform/AppEnvironment.h"
#include "results/CircleButton.h"
#include "results/DashLine.h"
#include "results/HealthStatusTableViewCell.h"
#include "results/PredictionTableViewCell.h"
#include "results/ResultRows.h"
#include "results/SuggestionTableViewCell.h"
#include "util/KXColorHelper.h"
#include "util/ui/QWPieChartView.h"

#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

ResultValue item(const QString &name, const QString &value, const QString &degree, const QString &department)
{
    ResultValue v;
    v.detectionItem = name;
    v.detectionValue = value;
    v.valueDegree = degree;
    v.department = department;
    return v;
}

// A detection whose first item is the given one (the rest normal), read as the
// database reads it.
DetectResultModel detection(const QString &degree, const QString &department, qint64 score = 72,
                            const QString &date = QStringLiteral("2026-07-01 09:00:00"))
{
    DetectResultModel d;
    d.score = score;
    d.dateString = date;
    d.detailResults << item("葡萄糖", "++", degree, department);
    for (int i = 0; i < 11; ++i)
        d.detailResults << item("比重", "1.015", "正常", "肾内科");
    d.resetResultsOrder();
    return d;
}

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The label's text as shown, with each character's colour (invalid: the label's own).
struct Shown
{
    QString text;
    QList<QColor> colours;
};
Shown shown(const QLabel *label)
{
    Shown s;
    if (label->textFormat() == Qt::PlainText) {
        s.text = label->text();
        for (int i = 0; i < s.text.size(); ++i)
            s.colours << QColor();
        return s;
    }
    QTextDocument doc;
    doc.setHtml(label->text());
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            s.text += f.text();
            const QColor c = f.charFormat().hasProperty(QTextFormat::ForegroundBrush)
                                 ? f.charFormat().foreground().color()
                                 : QColor();
            for (int i = 0; i < f.text().size(); ++i)
                s.colours << c;
        }
    }
    return s;
}

} // namespace

class TestResultCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { AppEnvironment::setNow(QDateTime()); }

    void advice_data()
    {
        QTest::addColumn<bool>("hasDetection");
        QTest::addColumn<QString>("degree");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("redFrom"); // -1: no red part
        QTest::newRow("no detection") << false << ""
                                      << ""
                                      << "建议您立刻进行检查" << KXColorHelper::systemRed() << -1;
        QTest::newRow("worst normal") << true << "正常"
                                      << "肾内科"
                                      << "恭喜您身体状况良好" << KXColorHelper::systemGreen() << -1;
        QTest::newRow("worst not normal, no department") << true << "重症"
                                                         << ""
                                                         << "建议您立刻进行检查" << KXColorHelper::systemRed() << -1;
        QTest::newRow("department") << true << "重症"
                                    << "内分泌科"
                                    << "建议您到内分泌科进行检查" << QColor(Qt::black) << 4;
        QTest::newRow("department with markup") << true << "轻症"
                                                << "<b>外科</b>"
                                                << "建议您到<b>外科</b>进行检查" << QColor(Qt::black) << 4;
    }

    void advice()
    {
        QFETCH(bool, hasDetection);
        QFETCH(QString, degree);
        QFETCH(QString, department);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QFETCH(int, redFrom);
        const DetectResultModel d = detection(degree, department);
        PredictionTableViewCell cell;
        ResultRows::fillPrediction(cell.predictionTextLabel(), hasDetection ? &d : nullptr);
        const Shown s = shown(cell.predictionTextLabel());
        QCOMPARE(s.text, text);
        QCOMPARE(textColour(cell.predictionTextLabel()), colour);
        for (int i = 0; i < s.text.size(); ++i) {
            const bool red = redFrom >= 0 && i >= redFrom && i < redFrom + department.size();
            QCOMPARE(s.colours.at(i), red ? ResultRows::pureRed() : QColor());
        }
    }

    void scoreRing()
    {
        HealthStatusTableViewCell cell;
        cell.setCellModel(ResultRows::healthStatusModel(nullptr));
        QCOMPARE(cell.healthPieChart()->score(), 0);
        QCOMPARE(cell.healthPieChart()->circleHighlightColor(), KXColorHelper::systemGreen());
        QCOMPARE(cell.healthPieChart()->circleBackgroundColor(), KXColorHelper::systemBackColorForGreen());
        QCOMPARE(cell.healthStatusLabel()->text(), QString());
        QVERIFY(!cell.hintLabel()->isHidden());
        QVERIFY(cell.previousResultLabel()->isHidden());

        const DetectResultModel d = detection("重症", "内分泌科", 58);
        cell.setCellModel(ResultRows::healthStatusModel(&d));
        QCOMPARE(cell.healthPieChart()->score(), 58);
        QCOMPARE(cell.healthPieChart()->circleHighlightColor(), KXColorHelper::systemRed());
        QCOMPARE(cell.healthPieChart()->circleBackgroundColor(), KXColorHelper::systemBackColorForRed());
        QCOMPARE(cell.healthStatusLabel()->text(), QStringLiteral("重症"));
        QCOMPARE(cell.previousResultLabel()->text(), QStringLiteral("上次检查结果：葡萄糖++"));
        QVERIFY(cell.hintLabel()->isHidden());
        QVERIFY(!cell.previousResultLabel()->isHidden());

        // Reused for a mild detection: yellow.
        const DetectResultModel mild = detection("轻症", "内分泌科");
        cell.setCellModel(ResultRows::healthStatusModel(&mild));
        QCOMPARE(cell.healthPieChart()->circleHighlightColor(), KXColorHelper::systemYellow());
    }

    void nextCheck_data()
    {
        QTest::addColumn<bool>("hasDetection");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("suggested");
        QTest::newRow("no detection") << false << ""
                                      << ""
                                      << "建议您立即检查";
        QTest::newRow("10 days old") << true << "2026-07-11 10:00:00"
                                     << "10天"
                                     << "2026-08-10";
        QTest::newRow("40 days old: today") << true << "2026-06-11 10:00:00"
                                            << "40天"
                                            << "2026-07-21";
    }

    void nextCheck()
    {
        QFETCH(bool, hasDetection);
        QFETCH(QString, date);
        QFETCH(QString, days);
        QFETCH(QString, suggested);
        AppEnvironment::setNow(QDateTime(QDate(2026, 7, 21), QTime(12, 0)));
        const DetectResultModel d = detection("正常", "", 90, date);
        SuggestionTableViewCell cell;
        cell.setCellModel(ResultRows::suggestionModel(hasDetection ? &d : nullptr));
        QCOMPARE(cell.circleButton()->text(), days);
        QCOMPARE(cell.daysLabel()->text(), days);
        QCOMPARE(cell.timesLabel()->text(), QStringLiteral("1次"));
        QCOMPARE(cell.dateLabel()->text(), suggested);
        QCOMPARE(cell.circleButton()->circleColor(), KXColorHelper::systemBlue());
        QCOMPARE(cell.circleButton()->titleColor(), KXColorHelper::systemBlue());
    }

    void circleButtonRing()
    {
        CircleButton button;
        QCOMPARE(button.circleWidth(), 9.0);
        QCOMPARE(button.circleColor(), QColor(255, 0, 0));
        QCOMPARE(button.font().pixelSize(), 12);
        button.resize(60, 60);
        QCOMPARE(button.circleRadius(), 25.5);
        QCOMPARE(button.circleCentre(), QPointF(30, 30));
        QImage picture(60, 60, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        button.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // The ring's outer edge touches the sides; its middle is empty.
        QCOMPARE(picture.pixelColor(30, 1), QColor(255, 0, 0));
        QCOMPARE(picture.pixelColor(1, 30), QColor(255, 0, 0));
        QCOMPARE(picture.pixelColor(30, 12).alpha(), 0);
        QCOMPARE(picture.pixelColor(30, 30).alpha(), 0);
        button.setCircleWidth(4);
        QCOMPARE(button.circleRadius(), 28.0);
    }

    void dashedLine()
    {
        DashLine line;
        line.resize(40, 4);
        QImage picture(40, 4, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        line.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // 3 points drawn, 1 left out, along the top edge only.
        for (int x = 0; x < 16; ++x) {
            const bool drawn = x % 4 != 3;
            QCOMPARE(picture.pixelColor(x, 0) != QColor(Qt::white), drawn);
        }
        QCOMPARE(picture.pixelColor(1, 2), QColor(Qt::white));
        QVERIFY(qAbs(DashLine::lineColor().alphaF() - 0.3f) < 0.002f);
    }
};

QTEST_MAIN(TestResultCells)
#include "tst_resultcells.moc"
