#include "util/ColorHexString.h"
#include "util/KXColorHelper.h"
#include "util/QWImageExtension.h"

#include <QImage>
#include <QTest>

#include <limits>

namespace {

QColor rgba(int r, int g, int b, int a = 255)
{
    return QColor(r, g, b, a);
}

// Components as 8-bit values, for readable failures.
QString bytes(const QColor &c)
{
    return QStringLiteral("%1,%2,%3,%4").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

class TestColors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hexText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hash") << "#FF0000"
                              << "255,0,0,255";
        QTest::newRow("white space around") << " \t#FF0000\n "
                                            << "255,0,0,255";
        QTest::newRow("lower-case 0x") << "0xff0000"
                                       << "255,0,0,255";
        QTest::newRow("upper-case 0X") << "0X00FF00"
                                       << "0,255,0,255";
        QTest::newRow("no prefix") << "81c345"
                                   << "129,195,69,255";
        QTest::newRow("palette grey") << "#636363"
                                      << "99,99,99,255";
        QTest::newRow("three digits") << "#FFF"
                                      << "0,0,0,0";
        QTest::newRow("empty") << ""
                               << "0,0,0,0";
        QTest::newRow("absent") << QString() << "0,0,0,0";
        QTest::newRow("two hashes") << "##FF0000"
                                    << "0,0,0,0";
        QTest::newRow("only one prefix dropped") << "#0XFF00"
                                                 << "0,255,0,255";
        QTest::newRow("eight digits") << "#FF000080"
                                      << "0,0,0,0";
        QTest::newRow("space inside counts") << "#FF 000"
                                             << "255,0,0,255";
        QTest::newRow("bad pair gives 0") << "#GG8000"
                                          << "0,128,0,255";
        QTest::newRow("sign is not a digit") << "#+F8000"
                                             << "0,128,0,255";
    }

    void hexText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(bytes(ColorHexString::colorWithHexString(text)), expected);
    }

    void hexTextWithAlpha()
    {
        const QColor half = ColorHexString::colorWithHexString(QStringLiteral("#f82c4d"), 0.5);
        QCOMPARE(half.red(), 0xf8);
        QCOMPARE(half.green(), 0x2c);
        QCOMPARE(half.blue(), 0x4d);
        QVERIFY(qAbs(half.alphaF() - 0.5) < 1e-4);
        // A text that is not six digits stays fully transparent whatever alpha is asked.
        QCOMPARE(ColorHexString::colorWithHexString(QStringLiteral("#fff"), 1.0).alpha(), 0);
        // Alpha out of range is held to 0..1, never an invalid colour.
        QVERIFY(ColorHexString::colorWithHexString(QStringLiteral("#000000"), 7.0).isValid());
        QCOMPARE(ColorHexString::colorWithHexString(QStringLiteral("#000000"), 7.0).alpha(), 255);
        QCOMPARE(ColorHexString::colorWithHexString(QStringLiteral("#000000"), -1.0).alpha(), 0);
        QCOMPARE(ColorHexString::colorWithHexString(QStringLiteral("#000000"), std::numeric_limits<double>::quiet_NaN())
                     .alpha(),
                 0);
    }

    void palette()
    {
        QCOMPARE(KXColorHelper::kelvuraBackColor(), rgba(0xe2, 0xea, 0xeb));
        QCOMPARE(KXColorHelper::systemBlack(), rgba(0x63, 0x63, 0x63));
        QCOMPARE(KXColorHelper::systemBlue(), rgba(0x76, 0xa9, 0xd1));
        QCOMPARE(KXColorHelper::systemGray(), rgba(0x63, 0x63, 0x63));
        QCOMPARE(KXColorHelper::systemRed(), rgba(0xf8, 0x2c, 0x4d));
        QCOMPARE(KXColorHelper::systemLightRed(), rgba(0xfc, 0xbe, 0xc8));
        QCOMPARE(KXColorHelper::systemLightBlue(), KXColorHelper::kelvuraBackColor());
        QCOMPARE(KXColorHelper::systemBackColorForRed(), rgba(0xf1, 0xb0, 0xba));
        QCOMPARE(KXColorHelper::systemOrange(), rgba(0xfa, 0x80, 0x2a));
        QCOMPARE(KXColorHelper::systemBackColorForOrange(), rgba(0xf1, 0xc7, 0xa7));
        QCOMPARE(KXColorHelper::systemYellow(), rgba(0xfa, 0xdc, 0x00));
        QCOMPARE(KXColorHelper::systemBackColorforYellow(), rgba(0xe8, 0xe3, 0xa7));
        QCOMPARE(KXColorHelper::systemGreen(), rgba(0x81, 0xc3, 0x45));
        QCOMPARE(KXColorHelper::systemBackColorForGreen(), rgba(0xc5, 0xdc, 0xb7));
        const QColor border = KXColorHelper::systemGrayWithTransparency();
        QCOMPARE(border.rgb(), rgba(0x63, 0x63, 0x63).rgb());
        QCOMPARE(border.alphaF(), 0.2f);
    }

    void colorAtWholePoints_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB32") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32") << int(QImage::Format_ARGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
        QTest::newRow("RGBX8888") << int(QImage::Format_RGBX8888);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
        QTest::newRow("BGR888") << int(QImage::Format_BGR888);
    }

    void colorAtWholePoints()
    {
        QFETCH(int, format);
        QImage image(4, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                image.setPixel(x, y, qRgb(10 * x + 1, 20 * y + 2, 3 + x + y));
        image = image.convertToFormat(QImage::Format(format));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(x, y))),
                         bytes(rgba(10 * x + 1, 20 * y + 2, 3 + x + y)));
    }

    void colorAtFractionalPointsAveragesTheCoveredPixels()
    {
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::black);
        image.setPixel(0, 0, qRgb(100, 0, 0));
        image.setPixel(1, 0, qRgb(0, 100, 0));
        image.setPixel(0, 1, qRgb(0, 0, 100));
        image.setPixel(1, 1, qRgb(1, 1, 1));

        // Both coordinates fractional: the 2 x 2 pixels, equal weights, whatever the fraction.
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(0.5, 0.5))), "25,25,25,255");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(0.1, 0.9))), "25,25,25,255");
        // Only x fractional: two pixels side by side.
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(0.25, 0))), "50,50,0,255");
        // Only y fractional: two pixels one above the other.
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(0, 0.75))), "50,0,50,255");
        // Halves are rounded to the nearest: (1 + 0) / 2 = 0.5 -> 1.
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(1, 1.5))), "1,1,1,255");
    }

    void colorAtEdges()
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(qRgb(40, 80, 120));
        image.setPixel(1, 1, qRgb(200, 100, 0));
        // Last pixel, and a fractional point beyond it: the part outside is left out.
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(1, 1))), "200,100,0,255");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(1.5, 1.5))), "200,100,0,255");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(-0.5, -0.5))), "40,80,120,255");
        // Nothing inside: fully transparent.
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(2, 0))), "0,0,0,0");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(-1, 0))), "0,0,0,0");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(qQNaN(), 0))), "0,0,0,0");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(1e300, 1e300))), "0,0,0,0");
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(QImage(), QPointF(0, 0))), "0,0,0,0");
    }

    void colorAtIsPremultiplied()
    {
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(255, 128, 0, 128));
        image.setPixel(1, 0, qRgba(0, 0, 0, 0));
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(0, 0))),
                 bytes(QColor::fromRgba(qPremultiply(qRgba(255, 128, 0, 128)))));
        // A half-transparent pixel beside a transparent one averages in premultiplied form.
        const QRgb p = qPremultiply(qRgba(255, 128, 0, 128));
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(0.5, 0))),
                 bytes(rgba((qRed(p) + 1) / 2, (qGreen(p) + 1) / 2, 0, 64)));
    }

    void colorAtIgnoresDevicePixelRatio()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setPixel(3, 3, qRgb(7, 8, 9));
        image.setDevicePixelRatio(2.0);
        QCOMPARE(bytes(QWImageExtension::colorAtPosition(image, QPointF(3, 3))), "7,8,9,255");
    }

    void imageWithColor()
    {
        const QImage image = QWImageExtension::imageWithColor(QColor(0x63, 0x63, 0x63, 51), QSize(5, 2));
        QCOMPARE(image.size(), QSize(5, 2));
        QCOMPARE(image.devicePixelRatio(), 1.0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 5; ++x)
                QCOMPARE(image.pixelColor(x, y).alpha(), 51);
        QCOMPARE(QWImageExtension::imageWithColor(Qt::red, QSize(1, 1)).pixelColor(0, 0), QColor(Qt::red));
        QVERIFY(QWImageExtension::imageWithColor(Qt::red, QSize(0, 1)).isNull());
    }

    void subImage()
    {
        QImage image(6, 4, QImage::Format_RGB32);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                image.setPixel(x, y, qRgb(x, y, 0));
        image.setDevicePixelRatio(2.0);

        const QImage sub = QWImageExtension::getSubImage(image, QRectF(2, 1, 3, 2));
        QCOMPARE(sub.size(), QSize(3, 2));
        QCOMPARE(sub.devicePixelRatio(), 1.0);
        QCOMPARE(sub.pixel(0, 0), qRgb(2, 1, 0));
        QCOMPARE(sub.pixel(2, 1), qRgb(4, 2, 0));
        // Fractional edges widen to whole pixels.
        QCOMPARE(QWImageExtension::getSubImage(image, QRectF(1.5, 0.5, 1, 1)).size(), QSize(2, 2));
        // Clipped to the bitmap; nothing inside gives a null image.
        QCOMPARE(QWImageExtension::getSubImage(image, QRectF(4, 3, 10, 10)).size(), QSize(2, 1));
        QVERIFY(QWImageExtension::getSubImage(image, QRectF(6, 0, 2, 2)).isNull());
    }
};

QTEST_MAIN(TestColors)
#include "tst_colors.moc"
