// The score ring, looked at as a picture.
#include "platform/UIAnimations.h"
#include "platform/ui/PieChartView.h"
#include "support/Guards.h"
#include "util/ui/QWPieChartView.h"

#include <QtTest>
#include <cmath>

namespace {
const QColor kHigh(230, 20, 40);
const QColor kBack(30, 60, 220);

// The colour in the middle of the ring's thickness, at an angle measured clockwise
// from the top.
QColor ringColorAt(const QImage &img, qreal degrees)
{
    const qreal radius = std::min(img.width(), img.height()) / 2.0 - 1.0;
    const qreal r = radius * 0.85;
    const qreal a = qDegreesToRadians(degrees - 90.0);
    const QPointF c(img.width() / 2.0, img.height() / 2.0);
    return img.pixelColor(QPoint(int(c.x() + r * std::cos(a)), int(c.y() + r * std::sin(a))));
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12
           && std::abs(a.blue() - b.blue()) < 12 && a.alpha() > 240;
}

int highlightPixelsInCentre(const QImage &img)
{
    int n = 0;
    const QRect centre(img.width() / 2 - 20, img.height() / 2 - 10, 40, 20);
    for (int y = centre.top(); y <= centre.bottom(); ++y)
        for (int x = centre.left(); x <= centre.right(); ++x)
            n += near(img.pixelColor(x, y), kHigh) ? 1 : 0;
    return n;
}

QImage shot(QWPieChartView &view)
{
    QCoreApplication::processEvents(); // the requested layout pass
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TestPieChart : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { UIAnimations::setEnabled(false); }

    void defaults()
    {
        QWPieChartView view;
        QCOMPARE(view.score(), 0);
        QCOMPARE(view.maxScore(), 100);
        QCOMPARE(view.circleHighlightColor(), pieChartGreen());
        QCOMPARE(view.circleBackgroundColor(), pieChartGray());
        QCOMPARE(pieChartGreen().redF(), 0.508f);
        QVERIFY(view.chartView()->centerText().isEmpty());
        QCOMPARE(view.chartView()->holeRadiusPercent(), 0.7);
        QCOMPARE(view.chartView()->rotationAngle(), -90.0);
    }

    void ringAtScores_data()
    {
        QTest::addColumn<int>("score");
        QTest::addColumn<QList<qreal>>("highAngles");
        QTest::addColumn<QList<qreal>>("backAngles");
        QTest::newRow("0") << 0 << QList<qreal> {} << QList<qreal> {3, 90, 180, 270, 357};
        QTest::newRow("85") << 85 << QList<qreal> {5, 90, 180, 270, 300} << QList<qreal> {312, 330, 355};
        QTest::newRow("100") << 100 << QList<qreal> {3, 90, 180, 270, 357} << QList<qreal> {};
    }

    void ringAtScores()
    {
        QFETCH(int, score);
        QFETCH(QList<qreal>, highAngles);
        QFETCH(QList<qreal>, backAngles);
        QWPieChartView view;
        view.resize(110, 110);
        view.setScore(score);
        view.setCircleHighlightColor(kHigh);
        view.setCircleBackgroundColor(kBack);
        view.show();
        view.startAnimation();
        const QImage img = shot(view);
        for (qreal a : highAngles)
            QVERIFY2(near(ringColorAt(img, a), kHigh), qPrintable(QStringLiteral("highlight at %1°").arg(a)));
        for (qreal a : backAngles)
            QVERIFY2(near(ringColorAt(img, a), kBack), qPrintable(QStringLiteral("background at %1°").arg(a)));
        QCOMPARE(view.chartView()->centerText(), QString::number(score) + QStringLiteral("分"));
        QCOMPARE(view.chartView()->centerTextColor(), kHigh);
        QVERIFY(highlightPixelsInCentre(img) > 10);
        // The hole stays empty apart from the text.
        QVERIFY(!near(img.pixelColor(55, 55 - 30), kBack));
    }

    void centreTextIsTheSystemFontAt12Points()
    {
        QWidget cell;
        QFont cellFont(QStringLiteral("Monospace"));
        cellFont.setPixelSize(30);
        cellFont.setBold(true);
        cell.setFont(cellFont);
        auto *view = new QWPieChartView(&cell);
        view->setScore(85);
        QCOMPARE(view->chartView()->centerText(), QStringLiteral("85分"));
        const QFont f = view->chartView()->centerTextFont();
        QCOMPARE(f.pixelSize(), 12);
        QCOMPARE(f.family(), QApplication::font().family());
        QCOMPARE(f.bold(), QApplication::font().bold());
    }

    void newRingIsAFullBackgroundCircleWithoutText()
    {
        QWPieChartView view;
        view.resize(110, 110);
        view.setCircleBackgroundColor(kBack);
        view.show();
        const QImage img = shot(view);
        for (qreal a : {0.0, 120.0, 240.0})
            QVERIFY(near(ringColorAt(img, a), kBack));
        QVERIFY(view.chartView()->centerText().isEmpty());
    }

    void highlightBeforeScoreChangesNoText()
    {
        QWPieChartView view;
        view.resize(110, 110);
        view.show();
        view.setCircleHighlightColor(kHigh);
        QVERIFY(view.chartView()->centerText().isEmpty());
        view.setScore(50);
        view.setCircleBackgroundColor(kBack);
        const QImage img = shot(view);
        QVERIFY(near(ringColorAt(img, 90), kHigh));
        QVERIFY(near(ringColorAt(img, 270), kBack));
    }

    void maxScoreAndBackgroundShowAtTheNextLayout()
    {
        QWPieChartView view;
        view.resize(110, 110);
        view.setScore(50);
        view.setCircleHighlightColor(kHigh);
        view.setCircleBackgroundColor(kBack);
        view.show();
        QImage img = shot(view);
        QVERIFY(near(ringColorAt(img, 270), kBack));

        view.setMaxScore(50);
        view.setCircleBackgroundColor(QColor(0, 200, 0));
        img = shot(view);
        QVERIFY(near(ringColorAt(img, 270), kBack)); // unchanged until a layout pass

        view.resize(120, 120);
        img = shot(view);
        QVERIFY(near(ringColorAt(img, 270), kHigh)); // 50 of 50: the whole ring
    }

    void growAnimationTakesItsTime()
    {
        const AnimationsGuard animations(true);
        QWPieChartView view;
        view.resize(110, 110);
        view.setScore(85);
        view.show();
        view.startAnimation();
        // The ring starts empty and grows over 1.2 s; how many steps a busy machine
        // shows of it is not the ring's to say.
        QCOMPARE(view.chartView()->phase(), 0.0);
        QCOMPARE(view.chartView()->animationDuration(), 1200);
        QTRY_COMPARE(view.chartView()->phase(), 1.0);
    }
};

QTEST_MAIN(TestPieChart)
#include "tst_piechart.moc"
