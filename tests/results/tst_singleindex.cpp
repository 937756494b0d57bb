// The item trend screen and its line chart: the user's eight newest detections
// oldest first, dates on x in the device's time zone, the item's value labels on y,
// points coloured by degree over their own dates, and the chart's axis rules.
#include "detect/KXColor.h"
#include "model/UserInfoModel.h"
#include "results/QWLineChart.h"
#include "results/ResultScreens.h"
#include "results/RoundedLabel.h"
#include "results/SingleIndexViewController.h"
#include "support/DetectionFixtures.h"
#include "support/TestHome.h"
#include "util/KXColorHelper.h"

#include <QDir>
#include <QFontMetricsF>
#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <ctime>
#include <memory>

using namespace DetectionFixtures;
using ResultScreens::Phone;

namespace {
constexpr qint64 kUser = 7;
constexpr qint64 kGlucose = 10; // standards 101 阴性(-) 正常 ... 104 ++ 重症

// Twelve normal standards with the glucose patch on the given standard (0: a value
// whose standard is missing, so the detection does not hold the item).
QList<qint64> withGlucose(qint64 standard)
{
    QList<qint64> ids = normalStandards();
    ids[9] = standard == 0 ? 9999 : standard;
    return ids;
}

void storeDetections(const QList<QPair<QString, qint64>> &dateAndGlucose)
{
    int n = 0;
    for (const auto &[date, standard] : dateAndGlucose)
        QVERIFY(store(record(kUser, QStringLiteral("A2026TREND%1").arg(++n, 7, 10, QLatin1Char('0')), date,
                             withGlucose(standard))));
}

SingleIndexViewController *trend(Phone &phone, qint64 item = kGlucose)
{
    auto *screen = new SingleIndexViewController;
    screen->setDetectItemID(item);
    return phone.push(screen);
}

QList<double> values(const QList<QWLineChartPoint> &points)
{
    QList<double> v;
    for (const QWLineChartPoint &p : points)
        v << p.value;
    return v;
}
} // namespace

class TestSingleIndex : public QObject
{
    Q_OBJECT

    std::unique_ptr<ResultScreens::LocalUser> m_user;

private Q_SLOTS:
    void initTestCase()
    {
        // A device eight hours east of UTC.
        qputenv("TZ", "Asia/Shanghai");
        tzset();
        ResultScreens::setUp();
    }

    void init() { m_user = std::make_unique<ResultScreens::LocalUser>(kUser); }

    void cleanup() { m_user.reset(); }

    // Ten y labels in a chart 220 points high: the origin's y is 200 and the grid
    // spacing 200 / 11; the x spacing shares the width right of the origin.
    void axesOfTheChart()
    {
        QWLineChart chart;
        chart.resize(300, 220);
        chart.layoutSubviews(); // the layout pass of a shown chart
        QCOMPARE(chart.axisOrigin().y(), 200.0);
        QCOMPARE(chart.yAxisInformationArray().size(), 10);
        QCOMPARE(chart.yAxisSpacing(), 200.0 / 11);
        QCOMPARE(chart.xAxisSpacing(), (300 - chart.axisOrigin().x()) / 11);
        // Kept once computed: a later size or label change moves neither.
        chart.resize(200, 120);
        chart.setYAxisInformationArray({"a", "b"});
        chart.layoutSubviews();
        QCOMPARE(chart.yAxisSpacing(), 200.0 / 11);
        QCOMPARE(chart.axisOrigin().y(), 100.0);
    }

    // The origin's x is 3 points more than the widest y label ever set, starting with
    // the default labels; narrower labels leave it there.
    void originFollowsTheWidestLabel()
    {
        QWLineChart chart;
        const QFontMetricsF metrics(chart.textAttributes().font);
        const double defaults = metrics.horizontalAdvance(QStringLiteral("10.0")) + 3;
        QCOMPARE(chart.axisOrigin().x(), defaults);
        chart.setYAxisInformationArray({"-", "+"});
        QCOMPARE(chart.axisOrigin().x(), defaults);
        chart.setYAxisInformationArray({"阴性(-)", "+"});
        QCOMPARE(chart.axisOrigin().x(), metrics.horizontalAdvance(QStringLiteral("阴性(-)")) + 3);
        // Labels a desktop user can read, and eight dates still side by side at the
        // phone's width without touching.
        QVERIFY(chart.textAttributes().font.pixelSize() >= 11);
        chart.resize(375, 200);
        chart.setXAxisInformationArray(
            {"07/23", "07/24", "07/25", "07/26", "07/27", "07/28", "07/29", "07/30"});
        chart.layoutSubviews();
        QVERIFY(metrics.horizontalAdvance(QStringLiteral("07/28")) + 4 < chart.xAxisSpacing());
    }

    // A detection stored at 23:30 on 21 July on a device at UTC+8 carries the date it
    // was stored with.
    void datesInTheDeviceTimeZone()
    {
        QCOMPARE(SingleIndexViewController::shortDate(QStringLiteral("2016-07-21 23:30:00")), QStringLiteral("07/21"));
        QCOMPARE(SingleIndexViewController::shortDate(QStringLiteral("2016-07-22 00:10:00")), QStringLiteral("07/22"));
        QCOMPARE(SingleIndexViewController::shortDate(QStringLiteral("2016/07/22")), QString());
    }

    void noDetection()
    {
        Phone phone;
        SingleIndexViewController *screen = trend(phone);
        QVERIFY(screen->lineChart()->xAxisInformationArray().isEmpty());
        QVERIFY(screen->lineChart()->yAxisInformationArray().isEmpty());
        QVERIFY(screen->lineChart()->pointArray().isEmpty());
        QCOMPARE(screen->titleLabel()->text(), QString());
    }

    void oneDetection()
    {
        storeDetections({{"2026-07-21 08:00:00", 103}});
        Phone phone;
        SingleIndexViewController *screen = trend(phone);
        QWLineChart *chart = screen->lineChart();
        QCOMPARE(chart->xAxisInformationArray(), QStringList({"07/21"}));
        QCOMPARE(chart->yAxisInformationArray(), QStringList({"阴性(-)", "±", "+", "++", "+++", "++++"}));
        QCOMPARE(values(chart->pointArray()), QList<double>({3.0}));
        // Stored "中症" reads "轻症": yellow.
        QCOMPARE(chart->pointArray().first().color, KXColorHelper::systemYellow());
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("葡萄糖"));
        QVERIFY(screen->detailTextView()->toPlainText().startsWith(QStringLiteral("尿糖阳性")));
    }

    // Nine stored, the eight newest shown oldest first, all on the first label: a
    // flat line of eight green dots on the first grid line.
    void eightNewestOnTheFirstLabel()
    {
        QList<QPair<QString, qint64>> list;
        for (int day = 1; day <= 9; ++day)
            list << qMakePair(QStringLiteral("2026-07-%1 08:00:00").arg(day, 2, 10, QLatin1Char('0')), qint64(101));
        storeDetections(list);
        Phone phone;
        SingleIndexViewController *screen = trend(phone);
        QWLineChart *chart = screen->lineChart();
        QCOMPARE(chart->xAxisInformationArray(),
                 QStringList({"07/02", "07/03", "07/04", "07/05", "07/06", "07/07", "07/08", "07/09"}));
        QCOMPARE(values(chart->pointArray()), QList<double>(8, 1.0));
        for (const QWLineChartPoint &p : chart->pointArray())
            QCOMPARE(p.color, KXColorHelper::systemGreen());
        const QPointF first = chart->positionOfPoint(0);
        QCOMPARE(first.y(), chart->axisOrigin().y() - chart->yAxisSpacing());
        for (int i = 1; i < 8; ++i)
            QCOMPARE(chart->positionOfPoint(i).y(), first.y());
    }

    // A detection without the item keeps its date and has no point; the later points
    // stay over their own dates.
    void missingItemLeavesItsDateEmpty()
    {
        storeDetections({{"2026-07-01 08:00:00", 104}, {"2026-07-02 08:00:00", 0}, {"2026-07-03 08:00:00", 101}});
        Phone phone;
        SingleIndexViewController *screen = trend(phone);
        QWLineChart *chart = screen->lineChart();
        QCOMPARE(chart->xAxisInformationArray(), QStringList({"07/01", "07/02", "07/03"}));
        QCOMPARE(chart->pointArray().size(), 2);
        const double xs = chart->xAxisSpacing();
        const double ox = chart->axisOrigin().x();
        QCOMPARE(chart->positionOfPoint(0).x(), ox + 1 * xs);
        QCOMPARE(chart->positionOfPoint(1).x(), ox + 3 * xs); // over 07/03, not 07/02
    }

    // Detections none of which holds the item: their dates, no y label, no point.
    void noDetectionHoldsTheItem()
    {
        storeDetections({{"2026-07-01 08:00:00", 0}, {"2026-07-02 08:00:00", 0}});
        Phone phone;
        SingleIndexViewController *screen = trend(phone);
        QCOMPARE(screen->lineChart()->xAxisInformationArray(), QStringList({"07/01", "07/02"}));
        QVERIFY(screen->lineChart()->yAxisInformationArray().isEmpty());
        QVERIFY(screen->lineChart()->pointArray().isEmpty());
    }

    // The drawn chart: dots in their degree colours on their grid lines, the line
    // between them, and the legend's three colours.
    void pictureOfTheChart()
    {
        storeDetections({{"2026-07-01 08:00:00", 101}, {"2026-07-06 08:00:00", 104}, {"2026-07-11 08:00:00", 103}});
        Phone phone;
        SingleIndexViewController *screen = trend(phone);
        QWLineChart *chart = screen->lineChart();
        QImage picture(chart->size(), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        chart->render(&picture);
        const QList<QColor> expected = {KXColorHelper::systemGreen(), KXColorHelper::systemRed(),
                                        KXColorHelper::systemYellow()};
        for (int i = 0; i < 3; ++i) {
            const QPoint at = chart->positionOfPoint(i).toPoint();
            QCOMPARE(picture.pixelColor(at), expected.at(i));
        }
        // Halfway between the first two dots the line is drawn, in neither dot's colour alone.
        const QPointF middle = (chart->positionOfPoint(0) + chart->positionOfPoint(1)) / 2;
        QColor line(Qt::white);
        for (int dx = -1; dx <= 1 && line == QColor(Qt::white); ++dx)
            for (int dy = -1; dy <= 1 && line == QColor(Qt::white); ++dy)
                line = picture.pixelColor(middle.toPoint() + QPoint(dx, dy));
        QVERIFY2(line != QColor(Qt::white), qPrintable(line.name()));
        // The legend: round swatches of the three colours.
        const QList<QPair<QWidget *, QColor>> legend = {{screen->normalLegend(), KXColorHelper::systemGreen()},
                                                        {screen->slightLegend(), KXColorHelper::systemYellow()},
                                                        {screen->seriousLegend(), KXColorHelper::systemRed()}};
        for (const auto &[view, colour] : legend) {
            auto *swatch = qobject_cast<RoundedLabel *>(view);
            QVERIFY(swatch);
            QCOMPARE(swatch->fillColor(), colour);
            QCOMPARE(swatch->cornerRadius(), swatch->width() / 2.0);
        }
        if (qEnvironmentVariableIsSet("KELVURA_TEST_PICTURES"))
            screen->grab().save(QDir(qEnvironmentVariable("KELVURA_TEST_PICTURES")).filePath("trend-chart.png"));
    }
};

QTEST_MAIN(TestSingleIndex)
#include "tst_singleindex.moc"
