#include "platform/AppEnvironment.h"
#include "support/TestHome.h"
#include "util/QWUtils.h"

#include <QImage>
#include <QTest>

#include <ctime>

#include <ZXing/ReadBarcode.h>

namespace {

// Sets the device's time zone for the life of the object.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const char *zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

bool isBlock(const QImage &image, int x0, int y0, int side)
{
    const uchar value = image.constScanLine(y0)[x0];
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            if (image.constScanLine(y)[x] != value)
                return false;
    return true;
}

} // namespace

class TestQWUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void datesAreWrittenAndReadInTheDeviceTimeZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("UTC+8") << QByteArray("Asia/Shanghai");
        QTest::newRow("UTC-7 summer") << QByteArray("America/Los_Angeles");
        QTest::newRow("UTC") << QByteArray("UTC");
    }

    void datesAreWrittenAndReadInTheDeviceTimeZone()
    {
        QFETCH(QByteArray, zone);
        TimeZoneScope scope(zone.constData());
        // 23:30 on 21 July on the device's own clock.
        const QDateTime moment(QDate(2016, 7, 21), QTime(23, 30, 0), Qt::LocalTime);

        const QString full = QWUtils::convertDateToString(moment, 1);
        QCOMPARE(full, QStringLiteral("2016-07-21 23:30:00"));
        QCOMPARE(QWUtils::convertDateToString(moment, 0), QStringLiteral("2016-07-21"));

        // Read back, the moment is the same and the day does not move to 22 July.
        const QDateTime back = QWUtils::convertStringToDate(full);
        QVERIFY(back.isValid());
        QCOMPARE(back.toMSecsSinceEpoch(), moment.toMSecsSinceEpoch());
        QCOMPARE(QWUtils::convertDateToString(back, 0), QStringLiteral("2016-07-21"));

        // A date-only text is midnight of that day on the device.
        const QDateTime day = QWUtils::convertStringToDate(QStringLiteral("2016-07-21"));
        QCOMPARE(day.toLocalTime().date(), QDate(2016, 7, 21));
        QCOMPARE(day.toLocalTime().time(), QTime(0, 0));
    }

    void aMomentGivenInUtcIsWrittenInLocalTime()
    {
        TimeZoneScope scope("Asia/Shanghai");
        const QDateTime utc(QDate(2016, 7, 21), QTime(15, 30, 0), Qt::UTC);
        QCOMPARE(QWUtils::convertDateToString(utc, 1), QStringLiteral("2016-07-21 23:30:00"));
        QCOMPARE(QWUtils::convertDateToString(utc, 2), QStringLiteral("2016-07-21 23:30:00"));
        QCOMPARE(QWUtils::convertDateToString(QDateTime(), 1), QString());
    }

    void textsThatDoNotFitGiveNoDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("absent") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("slashes") << QStringLiteral("2016/07/21");
        QTest::newRow("no seconds") << QStringLiteral("2016-07-21 08:00");
        QTest::newRow("time only") << QStringLiteral("08:00:00");
        QTest::newRow("no date") << QStringLiteral("yesterday");
        QTest::newRow("31 February") << QStringLiteral("2016-02-31");
    }

    void textsThatDoNotFitGiveNoDate()
    {
        QFETCH(QString, text);
        QVERIFY(!QWUtils::convertStringToDate(text).isValid());
    }

    void monthsSince_data()
    {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<qint64>("months");
        const qint64 day = 86400;
        QTest::newRow("2,591,999 s") << qint64(2591999) << qint64(0);
        QTest::newRow("2,592,000 s") << qint64(2592000) << qint64(1);
        QTest::newRow("29 days 23 hours") << 29 * day + 23 * 3600 << qint64(0);
        QTest::newRow("59 days") << 59 * day << qint64(1);
        QTest::newRow("60 days") << 60 * day << qint64(2);
        QTest::newRow("30 days ahead") << -30 * day << qint64(-1);
        QTest::newRow("45 days ahead") << -45 * day << qint64(-1);
        QTest::newRow("29 days ahead") << -29 * day << qint64(0);
        QTest::newRow("now") << qint64(0) << qint64(0);
        QTest::newRow("40 years") << 40 * 365 * day << qint64(40 * 365 / 30);
    }

    void monthsSince()
    {
        QFETCH(qint64, secondsAgo);
        QFETCH(qint64, months);
        TestHome home;
        const QDateTime now(QDate(2016, 7, 21), QTime(23, 30, 0, 500), Qt::UTC);
        AppEnvironment::setNow(now);
        QCOMPARE(QWUtils::calculateMonthsSince(now.addSecs(-secondsAgo)), months);
    }

    void monthsSinceTruncatesFractionsOfSeconds()
    {
        TestHome home;
        const QDateTime now(QDate(2016, 7, 21), QTime(12, 0), Qt::UTC);
        AppEnvironment::setNow(now);
        // 0.9 s short of 30 days is still 0 months; 0.9 s short of -30 days is 0 too.
        QCOMPARE(QWUtils::calculateMonthsSince(now.addMSecs(-2592000000LL + 900)), qint64(0));
        QCOMPARE(QWUtils::calculateMonthsSince(now.addMSecs(2592000000LL - 900)), qint64(0));
        QCOMPARE(QWUtils::calculateMonthsSince(QDateTime()), qint64(0));
    }

    void birthdayTextGivesAgeInMonths()
    {
        TestHome home;
        TimeZoneScope scope("Asia/Shanghai");
        AppEnvironment::setNow(QDateTime(QDate(2016, 7, 21), QTime(23, 30), Qt::LocalTime));
        // 1990-01-01 to 2016-07-21 is 9698 days (and 23.5 hours): 323 whole 30-day months.
        const QDateTime birthday = QWUtils::convertStringToDate(QStringLiteral("1990-01-01"));
        QCOMPARE(QWUtils::calculateMonthsSince(birthday), qint64(9698 / 30));
    }

    void validators_data()
    {
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        enum { Tel, Password, Code, EMail, IdCard };

        QTest::newRow("tel 11 digits from 1") << int(Tel) << "13812345678" << true;
        QTest::newRow("tel from 2") << int(Tel) << "23812345678" << false;
        QTest::newRow("tel 10 digits") << int(Tel) << "1381234567" << false;
        QTest::newRow("tel 12 digits") << int(Tel) << "138123456789" << false;
        QTest::newRow("tel country code") << int(Tel) << "+8613812345678" << false;
        QTest::newRow("tel trailing newline") << int(Tel) << "13812345678\n" << false;
        QTest::newRow("tel full-width digits") << int(Tel) << QStringLiteral("１３８１２３４５６７８") << false;
        QTest::newRow("tel absent") << int(Tel) << QString() << false;

        QTest::newRow("password 6") << int(Password) << "abc123" << true;
        QTest::newRow("password 20") << int(Password) << QString(20, QLatin1Char('a')) << true;
        QTest::newRow("password 5") << int(Password) << "abc12" << false;
        QTest::newRow("password 21") << int(Password) << QString(21, QLatin1Char('a')) << false;
        QTest::newRow("password underscore") << int(Password) << "abc_123" << false;
        QTest::newRow("password space") << int(Password) << "abc 123" << false;
        QTest::newRow("password trailing symbol") << int(Password) << "abc123!" << false;
        QTest::newRow("password Chinese") << int(Password) << QStringLiteral("abc123密码") << false;
        QTest::newRow("password empty") << int(Password) << "" << false;

        QTest::newRow("code 4") << int(Code) << "a1B2" << true;
        QTest::newRow("code 3") << int(Code) << "123" << false;
        QTest::newRow("code 5") << int(Code) << "12345" << false;
        QTest::newRow("code symbol") << int(Code) << "12-4" << false;

        QTest::newRow("mail dotted, hyphen, 2-letter top") << int(EMail) << "li.ming@mail-box.cn" << true;
        QTest::newRow("mail 4-letter top") << int(EMail) << "a+b@x.info" << true;
        QTest::newRow("mail 1-letter top") << int(EMail) << "a@b.c" << false;
        QTest::newRow("mail 5-letter top") << int(EMail) << "a@b.abcde" << false;
        QTest::newRow("mail no at") << int(EMail) << "li.ming.mail.cn" << false;
        QTest::newRow("mail text around") << int(EMail) << "mail: a@b.cn" << false;
        QTest::newRow("mail trailing space") << int(EMail) << "a@b.cn " << false;

        QTest::newRow("id 15 digits") << int(IdCard) << "110105491231002" << true;
        QTest::newRow("id 18 with X") << int(IdCard) << "11010519491231002X" << true;
        QTest::newRow("id 18 with x") << int(IdCard) << "11010519491231002x" << true;
        QTest::newRow("id 16 digits") << int(IdCard) << "1101051949123100" << false;
        QTest::newRow("id X inside") << int(IdCard) << "1101051949123X002" << false;
    }

    void validators()
    {
        QFETCH(int, check);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        bool result = false;
        switch (check) {
        case 0:
            result = QWUtils::checkTelNumber(text);
            break;
        case 1:
            result = QWUtils::checkPassword(text);
            break;
        case 2:
            result = QWUtils::checkVerifyCode(text);
            break;
        case 3:
            result = QWUtils::checkEMail(text);
            break;
        default:
            result = QWUtils::checkIdentityCard(text);
            break;
        }
        QCOMPARE(result, accepted);
    }

    void databasePaths()
    {
        TestHome home;
        QCOMPARE(QWUtils::KXWritableDatabasePath(), home.documents() + "/Kelvura_core.db");
        QCOMPARE(QWUtils::KXSeedDatabasePath(), AppEnvironment::bundlePath() + "/Kelvura_core.db");
    }

    void qrScalingTruncates()
    {
        // 38 units at side 250: 38 x (250 / 38) is just below 250, so 249 pixels.
        QImage code38(38, 38, QImage::Format_Grayscale8);
        code38.fill(255);
        const QImage big = QWUtils::createNonInterpolatedUIImageFormCIImage(code38, 250);
        QCOMPARE(big.size(), QSize(249, 249));

        // 25 units at side 200: exactly 200 pixels, every module an 8 x 8 block.
        QImage code25(25, 25, QImage::Format_Grayscale8);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x)
                code25.scanLine(y)[x] = ((x * 7 + y * 3) % 5 < 2) ? 0 : 255;
        const QImage scaled = QWUtils::createNonInterpolatedUIImageFormCIImage(code25, 200);
        QCOMPARE(scaled.size(), QSize(200, 200));
        for (int my = 0; my < 25; ++my) {
            for (int mx = 0; mx < 25; ++mx) {
                QVERIFY(isBlock(scaled, mx * 8, my * 8, 8));
                QCOMPARE(scaled.constScanLine(my * 8)[mx * 8], code25.constScanLine(my)[mx]);
            }
        }

        // Wider than high: the smaller scale fits both sides.
        QImage wide(40, 20, QImage::Format_Grayscale8);
        wide.fill(0);
        QCOMPARE(QWUtils::createNonInterpolatedUIImageFormCIImage(wide, 100).size(), QSize(100, 50));

        QVERIFY(QWUtils::createNonInterpolatedUIImageFormCIImage(QImage(), 100).isNull());
        QVERIFY(QWUtils::createNonInterpolatedUIImageFormCIImage(code25, 0).isNull());
    }

    void qrImageDecodesToItsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        QTest::newRow("card code") << QStringLiteral("A2016072100012345") << 250;
        QTest::newRow("Chinese") << QStringLiteral("用户 42 张三") << 200;
        QTest::newRow("small side") << QStringLiteral("x") << 70;
    }

    void qrImageDecodesToItsText()
    {
        QFETCH(QString, text);
        QFETCH(int, side);
        const QImage image = QWUtils::createQRImageWithContent(text, side);
        QVERIFY(!image.isNull());
        QVERIFY(image.width() <= side && image.width() > side - 25);
        QCOMPARE(image.width(), image.height());
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const uchar v = image.constScanLine(y)[x];
                QVERIFY2(v == 0 || v == 255, "hard edges: black or white only");
            }

        // Give the reader a quiet zone around the code.
        QImage framed(image.width() + 40, image.height() + 40, QImage::Format_Grayscale8);
        framed.fill(255);
        for (int y = 0; y < image.height(); ++y)
            memcpy(framed.scanLine(y + 20) + 20, image.constScanLine(y), image.width());
        const ZXing::ImageView view(framed.constBits(), framed.width(), framed.height(), ZXing::ImageFormat::Lum,
                                    int(framed.bytesPerLine()));
        const ZXing::Result result =
            ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        QVERIFY(result.isValid());
        QCOMPARE(QString::fromStdString(result.text()), text);
    }

    void qrImageOfUnencodableInput()
    {
        QVERIFY(QWUtils::createQRImageWithContent(QString(), 200).isNull());
        // Far beyond the capacity of the largest code.
        QVERIFY(QWUtils::createQRImageWithContent(QString(8000, QLatin1Char('a')), 200).isNull());
    }

    void scaleImageStretchesToExactSize()
    {
        QImage source(40, 10, QImage::Format_RGB32);
        source.fill(QColor(10, 200, 30));
        source.setDevicePixelRatio(2.0);
        const QImage scaled = QWUtils::scaleImage(source, QSize(80, 80));
        QCOMPARE(scaled.size(), QSize(80, 80));
        QCOMPARE(scaled.devicePixelRatio(), 1.0);
        // Stretched over the whole square, not letter-boxed.
        QCOMPARE(scaled.pixelColor(0, 0), QColor(10, 200, 30));
        QCOMPARE(scaled.pixelColor(79, 79), QColor(10, 200, 30));
        QCOMPARE(scaled.pixelColor(40, 1), QColor(10, 200, 30));
        QVERIFY(QWUtils::scaleImage(source, QSize(0, 10)).isNull());
    }

    void torchWithoutCameraDoesNothing()
    {
        QWUtils::turnTorchOn(true);
        QWUtils::turnTorchOn(false);
    }
};

QTEST_MAIN(TestQWUtils)
#include "tst_qwutils.moc"
