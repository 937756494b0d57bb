#include "detect/analysis/RGB2Lab.h"
#include "detect/analysis/WhiteBalance.h"
#include "detect/analysis/getResultId.h"

#include <QTest>

#include <cmath>
#include <vector>

namespace {

PixelBuffer filled(int32_t width, int32_t height, uint32_t word)
{
    PixelBuffer buffer(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            buffer.setPixel(x, y, word);
    return buffer;
}

// The balanced value of one channel, written out independently of the table the
// library builds.
uint32_t balancedChannel(double gain, uint32_t value)
{
    const double product = gain * double(value);
    if (std::isnan(product))
        return 0;
    if (product > 255.0)
        return 255;
    return uint32_t(int(product));
}

} // namespace

Q_DECLARE_METATYPE(std::vector<StandardRecord>)

class TestColourAnalysis : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void gamma_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        QTest::newRow("threshold itself is linear") << 0.04045 << 0.04045 / 12.92;
        QTest::newRow("just above the threshold") << 0.0404501 << std::pow((0.0404501 + 0.055) / 1.055, 2.4);
        QTest::newRow("one") << 1.0 << 1.0;
    }
    void gamma()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(RGB2Lab::gamma(value), expected);
    }

    void lab_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<double>("L");
        QTest::addColumn<double>("A");
        QTest::addColumn<double>("B");
        QTest::addColumn<double>("tolerance");
        QTest::newRow("white") << 255 << 255 << 255 << 100.0 << -0.0024549 << 0.0046534 << 1e-6;
        QTest::newRow("black") << 0 << 0 << 0 << 0.0 << 0.0 << 0.0 << 0.0;
        // Y below the threshold: L* from the linear formula.
        QTest::newRow("near black") << 1 << 1 << 1 << 0.274176 << -0.0000174 << 0.0000330 << 1e-6;
        QTest::newRow("red") << 255 << 0 << 0 << 53.24 << 80.09 << 67.20 << 0.05;
        QTest::newRow("green") << 0 << 255 << 0 << 87.73 << -86.18 << 83.18 << 0.05;
        QTest::newRow("blue") << 0 << 0 << 255 << 32.30 << 79.19 << -107.86 << 0.05;
    }
    void lab()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(double, L);
        QFETCH(double, A);
        QFETCH(double, B);
        QFETCH(double, tolerance);
        const int32_t rgb[3] = {r, g, b};
        double lab[3] = {-1, -1, -1};
        RGB2Lab::convert(rgb, lab);
        QVERIFY2(std::abs(lab[0] - L) <= tolerance, qPrintable(QString::number(lab[0], 'g', 10)));
        QVERIFY2(std::abs(lab[1] - A) <= tolerance, qPrintable(QString::number(lab[1], 'g', 10)));
        QVERIFY2(std::abs(lab[2] - B) <= tolerance, qPrintable(QString::number(lab[2], 'g', 10)));
    }

    void lightnessUsesTheSinglePrecisionConstants()
    {
        // (23, 23, 23) has Y = 0.00857 < 0.008856: L* = 903.3f x Y exactly.
        const int32_t rgb[3] = {23, 23, 23};
        double lab[3];
        RGB2Lab::convert(rgb, lab);
        const double v = RGB2Lab::gamma(23.0 / 255.0);
        const double Y = 0.212671 * v + 0.71516 * v + 0.072169 * v;
        QVERIFY(Y < 0.008856);
        QCOMPARE(lab[0], double(903.3f) * Y);
    }

    void nearestStandard_data()
    {
        QTest::addColumn<std::vector<StandardRecord>>("standards");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("expected");
        const std::vector<StandardRecord> ring = {
            {11, 250, 240, 170}, {12, 200, 220, 120}, {13, 120, 180, 110}, {14, 60, 120, 90}, {15, 30, 60, 70}};
        QTest::newRow("no standards") << std::vector<StandardRecord> {} << 10 << 10 << 10 << 0;
        QTest::newRow("exact match is record 3") << ring << 60 << 120 << 90 << 3;
        QTest::newRow("nearest, not first") << ring << 125 << 178 << 112 << 2;
        QTest::newRow("far from all still picks the nearest") << ring << 0 << 0 << 255 << 4;
        QTest::newRow("two equal nearest: the later wins")
            << std::vector<StandardRecord> {{1, 0, 0, 0}, {2, 90, 90, 90}, {3, 90, 90, 90}, {4, 255, 255, 255}} << 95
            << 95 << 95 << 2;
        QTest::newRow("all equal: the last wins")
            << std::vector<StandardRecord> {{1, 5, 5, 5}, {2, 5, 5, 5}, {3, 5, 5, 5}} << 200 << 10 << 10 << 2;
    }
    void nearestStandard()
    {
        QFETCH(std::vector<StandardRecord>, standards);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(int, expected);
        const int32_t rgb[3] = {r, g, b};
        QCOMPARE(getResultId::getResult(rgb, standards.data(), int32_t(standards.size())), expected);
    }

    void nonPositiveLengthGivesZeroWithoutReading()
    {
        const int32_t rgb[3] = {1, 2, 3};
        QCOMPARE(getResultId::getResult(rgb, nullptr, 0), 0);
        QCOMPARE(getResultId::getResult(rgb, nullptr, -5), 0);
    }

    void reference_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::addColumn<double>("expected");
        QTest::newRow("red largest: blue") << 200.0 << 100.0 << 50.0 << 50.0;
        QTest::newRow("green ties blue: green") << 10.0 << 20.0 << 20.0 << 20.0;
        QTest::newRow("blue largest") << 10.0 << 20.0 << 30.0 << 30.0;
        QTest::newRow("green ties red: green") << 30.0 << 30.0 << 10.0 << 30.0;
        QTest::newRow("green largest") << 10.0 << 40.0 << 30.0 << 40.0;
    }
    void reference()
    {
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        QFETCH(double, expected);
        QCOMPARE(WhiteBalance::max(r, g, b), expected);
    }

    void whiteLevel_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("brightCount");
        QTest::addColumn<double>("expected");
        // 100 pixels, threshold 10: ten bright pixels are not more than the threshold.
        QTest::newRow("ten of 100 bright") << 10 << 10 << 10 << 115.5;
        QTest::newRow("eleven of 100 bright") << 10 << 10 << 11 << 255.0;
        // 99 pixels, threshold 9 (truncated): ten bright pixels are enough.
        QTest::newRow("ten of 99, not square") << 33 << 3 << 10 << 255.0;
        QTest::newRow("nine of 99, not square") << 3 << 33 << 9 << (9 * 255.0 + 90 * 100.0) / 99.0;
        QTest::newRow("single pixel") << 1 << 1 << 0 << 100.0;
    }
    void whiteLevel()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, brightCount);
        QFETCH(double, expected);
        PixelBuffer buffer = filled(width, height, PixelBuffer::pack(100, 100, 100));
        for (int i = 0; i < brightCount; ++i)
            buffer.data()[i * 3 % (width * height)] = PixelBuffer::pack(255, 100, 40);
        QCOMPARE(WhiteBalance::calWhite(buffer.data(), width, height, 0), expected);
        QCOMPARE(WhiteBalance::calWhite(buffer.data(), width, height, 1), 100.0);
        // Blue is 40 in the bright pixels: the walk stops at 100 at once.
        QCOMPARE(WhiteBalance::calWhite(buffer.data(), width, height, 2), 100.0);
    }

    void whiteLevelOfAnEmptyBufferIsZero()
    {
        QCOMPARE(WhiteBalance::calWhite(nullptr, 0, 0, 0), 0.0);
        PixelBuffer none;
        QCOMPARE(WhiteBalance::calWhite(none.data(), 0, 5, 1), 0.0);
    }

    void uniformGreyIsUnchanged()
    {
        const PixelBuffer grey = filled(7, 4, PixelBuffer::pack(128, 128, 128, 200));
        const PixelBuffer balanced = WhiteBalance::getWhiteBalance(grey);
        QCOMPARE(balanced.width(), 7);
        QCOMPARE(balanced.height(), 4);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 7; ++x)
                QCOMPARE(balanced.pixel(x, y), PixelBuffer::pack(128, 128, 128, 255));
    }

    void castIsRemovedAndClampedPerChannel()
    {
        // A warm cast: the white card reads (250, 200, 160), a patch (120, 100, 80).
        // Green is below red, so blue (160) is the reference.
        PixelBuffer picture = filled(10, 10, PixelBuffer::pack(250, 200, 160));
        for (int i = 0; i < 30; ++i)
            picture.data()[i * 3 + 1] = PixelBuffer::pack(120, 100, 80);
        const double levels[3] = {WhiteBalance::calWhite(picture.data(), 10, 10, 0),
                                  WhiteBalance::calWhite(picture.data(), 10, 10, 1),
                                  WhiteBalance::calWhite(picture.data(), 10, 10, 2)};
        QCOMPARE(levels[0], 250.0);
        QCOMPARE(levels[2], 160.0);
        const PixelBuffer balanced = WhiteBalance::getWhiteBalance(picture);
        // The card: red 250 x 0.64 = 160, green 200 x 0.8 = 160, blue 160.
        QCOMPARE(balanced.pixel(0, 0), PixelBuffer::pack(160, 160, 160));
        QCOMPARE(balanced.pixel(1, 0), PixelBuffer::pack(76, 80, 80));

        // A cool cast with one bright pixel: levels (107, 126.5, 250), blue is the
        // reference; the bright pixel's red and green overflow and clamp on their own.
        PixelBuffer cool = filled(4, 5, PixelBuffer::pack(100, 120, 250));
        cool.data()[0] = PixelBuffer::pack(240, 250, 250);
        const PixelBuffer coolBalanced = WhiteBalance::getWhiteBalance(cool);
        QCOMPARE(coolBalanced.pixel(0, 0), PixelBuffer::pack(255, 255, 250));
        QCOMPARE(coolBalanced.pixel(1, 0), PixelBuffer::pack(233, 237, 250));
    }

    void redOnlyComesBackBlack()
    {
        PixelBuffer picture = filled(6, 6, PixelBuffer::pack(200, 0, 0));
        picture.data()[3] = PixelBuffer::pack(90, 0, 0, 17);
        const PixelBuffer balanced = WhiteBalance::getWhiteBalance(picture);
        for (int32_t i = 0; i < 36; ++i)
            QCOMPARE(balanced.data()[i], PixelBuffer::pack(0, 0, 0, 255));
    }

    void zeroChannelStaysZeroAndOthersAreScaled()
    {
        // No blue at all; green is the reference (green >= blue 0 and >= red).
        PixelBuffer picture = filled(5, 2, PixelBuffer::pack(50, 200, 0));
        picture.data()[9] = PixelBuffer::pack(10, 20, 0);
        const PixelBuffer balanced = WhiteBalance::getWhiteBalance(picture);
        QCOMPARE(balanced.pixel(0, 0), PixelBuffer::pack(200, 200, 0));
        QCOMPARE(balanced.pixel(4, 1), PixelBuffer::pack(40, 20, 0));
    }

    void everyPixelOfANonSquarePictureOnce_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("wide") << 13 << 5;
        QTest::newRow("tall") << 5 << 13;
    }
    void everyPixelOfANonSquarePictureOnce()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        PixelBuffer picture(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                picture.setPixel(x, y,
                                 PixelBuffer::pack(uint32_t(40 + 7 * x + 3 * y), uint32_t(90 + 5 * y),
                                                   uint32_t(30 + 11 * x), uint32_t(100 + x)));
        double levels[3];
        for (int c = 0; c < 3; ++c)
            levels[c] = WhiteBalance::calWhite(picture.data(), width, height, c);
        const double reference = WhiteBalance::max(levels[0], levels[1], levels[2]);
        const PixelBuffer balanced = WhiteBalance::getWhiteBalance(picture);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t in = picture.pixel(x, y);
                uint32_t expected = 0xFF000000u;
                for (int c = 0; c < 3; ++c)
                    expected |= balancedChannel(reference / levels[c], PixelBuffer::channel(in, c)) << (8 * c);
                QCOMPARE(balanced.pixel(x, y), expected);
            }
    }

    void emptyPictureGivesEmptyPicture() { QVERIFY(WhiteBalance::getWhiteBalance(PixelBuffer()).isEmpty()); }
};

QTEST_GUILESS_MAIN(TestColourAnalysis)
#include "tst_coloranalysis.moc"
