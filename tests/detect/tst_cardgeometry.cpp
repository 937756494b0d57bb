#include "detect/analysis/Four2Twelve.h"
#include "detect/analysis/KXQRPosition.h"
#include "detect/analysis/ZXPerspectiveTransform.h"

#include <QTest>

#include <cmath>

using Transform = ZXPerspectiveTransform_vqe;

namespace {

constexpr float kModelReference[8] = {19.125f, 37.125f, 19.125f, 19.125f, 37.125f, 19.125f, 34.125f, 34.125f};

void map(const Transform &t, float x, float y, float &outX, float &outY)
{
    float p[2] = {x, y};
    t.transformPoints(p, 2);
    outX = p[0];
    outY = p[1];
}

} // namespace

class TestCardGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void unitSquareGivesTheIdentity()
    {
        const Transform t = Transform::squareToQuadrilateral(0, 0, 1, 0, 1, 1, 0, 1);
        QCOMPARE(t.a11(), 1.0f);
        QCOMPARE(t.a22(), 1.0f);
        QCOMPARE(t.a33(), 1.0f);
        for (float v : {t.a12(), t.a13(), t.a21(), t.a23(), t.a31(), t.a32()})
            QCOMPARE(v, 0.0f);
    }

    void quadrilateralsMapCornerOntoCorner_data()
    {
        QTest::addColumn<QList<float>>("from");
        QTest::addColumn<QList<float>>("to");
        QTest::newRow("affine: scale and shift")
            << QList<float> {0, 0, 10, 0, 10, 10, 0, 10} << QList<float> {5, 7, 105, 7, 105, 107, 5, 107};
        QTest::newRow("perspective") << QList<float> {19.125f, 19.125f, 37.125f, 19.125f,
                                                      34.125f, 34.125f, 19.125f, 37.125f}
                                     << QList<float> {220.5f, 301.25f, 470.0f, 322.0f, 420.75f, 515.5f, 205.0f, 540.0f};
        QTest::newRow("strong keystone") << QList<float> {0, 0, 1, 0, 1, 1, 0, 1}
                                         << QList<float> {100, 100, 300, 120, 260, 380, 140, 300};
    }
    void quadrilateralsMapCornerOntoCorner()
    {
        QFETCH(QList<float>, from);
        QFETCH(QList<float>, to);
        const Transform t =
            Transform::quadrilateralToQuadrilateral(from[0], from[1], from[2], from[3], from[4], from[5], from[6],
                                                    from[7], to[0], to[1], to[2], to[3], to[4], to[5], to[6], to[7]);
        for (int i = 0; i < 4; ++i) {
            float x, y;
            map(t, from[2 * i], from[2 * i + 1], x, y);
            QVERIFY2(std::abs(x - to[2 * i]) < 1e-3f * (1 + std::abs(to[2 * i]))
                         && std::abs(y - to[2 * i + 1]) < 1e-3f * (1 + std::abs(to[2 * i + 1])),
                     qPrintable(QStringLiteral("corner %1: %2, %3").arg(i).arg(x).arg(y)));
        }
    }

    void adjointUndoesTheTransform()
    {
        const Transform t = Transform::squareToQuadrilateral(100, 100, 300, 120, 260, 380, 140, 300);
        const Transform inverse = t.buildAdjoint();
        float x, y;
        map(t, 0.25f, 0.75f, x, y);
        map(inverse, x, y, x, y);
        QVERIFY(std::abs(x - 0.25f) < 1e-5f);
        QVERIFY(std::abs(y - 0.75f) < 1e-5f);
        QCOMPARE(Transform::quadrilateralToSquare(100, 100, 300, 120, 260, 380, 140, 300).a11(), inverse.a11());
    }

    void timesAppliesTheOtherFirst()
    {
        const Transform scale(2, 0, 0, 0, 2, 0, 0, 0, 1);  // (2x, 2y)
        const Transform shift(1, 0, 10, 0, 1, 0, 0, 0, 1); // (x + 10, y)
        float x, y;
        map(shift.times(scale), 1, 1, x, y); // scale, then shift
        QCOMPARE(x, 12.0f);
        QCOMPARE(y, 2.0f);
        map(scale.times(shift), 1, 1, x, y); // shift, then scale
        QCOMPARE(x, 22.0f);
        QCOMPARE(y, 2.0f);
    }

    void separateArraysMapLikePairs()
    {
        const Transform t = Transform::squareToQuadrilateral(100, 100, 300, 120, 260, 380, 140, 300);
        float pairs[6] = {0.1f, 0.2f, 0.5f, 0.5f, 0.9f, 0.3f};
        float xs[3] = {0.1f, 0.5f, 0.9f};
        float ys[3] = {0.2f, 0.5f, 0.3f};
        t.transformPoints(pairs, 6);
        t.transformPoints(xs, ys, 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(xs[i], pairs[2 * i]);
            QCOMPARE(ys[i], pairs[2 * i + 1]);
        }
    }

    void fourPointsOfTheModelGiveTheModel()
    {
        float out[24];
        Four2Twelve::transform(kModelReference, 4, out);
        for (int i = 0; i < 24; ++i)
            QVERIFY2(std::abs(out[i] - Four2Twelve::kModelPatchCentres[i]) < 1e-4f,
                     qPrintable(QStringLiteral("float %1: %2").arg(i).arg(out[i])));
    }

    void scaledAndShiftedModel_data()
    {
        QTest::addColumn<int>("patch");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::newRow("patch 0") << 0 << 51.875f << 53.875f;
        QTest::newRow("patch 5") << 5 << 520.625f << 210.125f;
        QTest::newRow("patch 11") << 11 << 520.625f << 522.625f;
        QTest::newRow("patch 8") << 8 << 51.875f << 522.625f;
    }
    void scaledAndShiftedModel()
    {
        QFETCH(int, patch);
        QFETCH(float, x);
        QFETCH(float, y);
        float reference[8];
        for (int i = 0; i < 8; ++i)
            reference[i] = 10.0f * kModelReference[i] + (i % 2 == 0 ? 5.0f : 7.0f);
        float out[24];
        Four2Twelve::transform(reference, 4, out);
        QVERIFY(std::abs(out[2 * patch] - x) < 1e-3f);
        QVERIFY(std::abs(out[2 * patch + 1] - y) < 1e-3f);
    }

    void threePointsAreNoParallelogram_data()
    {
        QTest::addColumn<int>("patch");
        QTest::addColumn<float>("x");
        QTest::addColumn<float>("y");
        QTest::newRow("patch 0") << 0 << 2.8777f << -8.1704f;
        QTest::newRow("patch 3") << 3 << 90.4816f << -34.2316f;
        QTest::newRow("patch 11") << 11 << 37.2325f << 49.5455f;
    }
    void threePointsAreNoParallelogram()
    {
        QFETCH(int, patch);
        QFETCH(float, x);
        QFETCH(float, y);
        float out[24];
        Four2Twelve::transform(kModelReference, 3, out);
        QVERIFY2(std::abs(out[2 * patch] - x) < 1e-3f && std::abs(out[2 * patch + 1] - y) < 1e-3f,
                 qPrintable(QStringLiteral("%1, %2").arg(out[2 * patch]).arg(out[2 * patch + 1])));
    }

    void collinearPointsGiveNoNumbersNotACrash_data()
    {
        QTest::addColumn<QList<float>>("reference");
        QTest::newRow("four on a line") << QList<float> {10, 10, 20, 20, 30, 30, 40, 40};
    }
    void collinearPointsGiveNoNumbersNotACrash()
    {
        QFETCH(QList<float>, reference);
        float out[24];
        Four2Twelve::transform(reference.constData(), 4, out);
        bool anyNotFinite = false;
        for (float v : out)
            anyNotFinite = anyNotFinite || !std::isfinite(v);
        QVERIFY(anyNotFinite);
    }

    void alignmentPointCountsUnlessExactlyZero_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("four");
        QTest::newRow("zero") << 0.0 << 0.0 << false;
        QTest::newRow("tiny x") << 1e-300 << 0.0 << true;
        QTest::newRow("tiny y") << 0.0 << 1e-9 << true;
        QTest::newRow("negative") << -3.0 << 0.0 << true;
    }
    void alignmentPointCountsUnlessExactlyZero()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, four);
        KXQRPosition position;
        QCOMPARE(position.hasBottomRight(), false);
        QCOMPARE(position.topLeft(), KXQRPosition::Point());
        position.setBottomRight({x, y});
        QCOMPARE(position.hasBottomRight(), four);
    }
};

QTEST_GUILESS_MAIN(TestCardGeometry)
#include "tst_cardgeometry.moc"
