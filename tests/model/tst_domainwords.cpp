#include "model/AppKeys.h"
#include "model/Degree.h"
#include "platform/Reachability.h"
#include "platform/SystemColors.h"

#include <QTest>

// The named words stand for texts that stored files, peers and other programs read:
// each must keep its exact text.
class TestDomainWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wordsKeepTheirText_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");

        QTest::newRow("normal") << Degree::normal.toString() << QStringLiteral("正常");
        QTest::newRow("mild") << Degree::mild.toString() << QStringLiteral("轻症");
        QTest::newRow("moderate") << Degree::moderate.toString() << QStringLiteral("中症");
        QTest::newRow("severe") << Degree::severe.toString() << QStringLiteral("重症");
        QTest::newRow("intro seen") << QString(AppKeys::kHideInforViewKey) << QStringLiteral("hideInforView");
        QTest::newRow("top banners") << QString(AppKeys::kTopBannerImageKey) << QStringLiteral("kTopBannerImageKey");
        QTest::newRow("bottom banners") << QString(AppKeys::kBottomBannerImageKey)
                                        << QStringLiteral("kBottomBannerImageKey");
        QTest::newRow("signed in") << QString(AppKeys::kUserLoginNotification)
                                   << QStringLiteral("kUserLoginNotification");
        QTest::newRow("user info") << QString(AppKeys::kUserInfoUpdateNotification)
                                   << QStringLiteral("kUserInfoUpdateNotification");
        QTest::newRow("new result") << QString(AppKeys::kNewDetectResultNotification)
                                    << QStringLiteral("kNewDetectResultNotification");
        QTest::newRow("foreground") << QString(AppKeys::kEnterForegroundNotification)
                                    << QStringLiteral("EnterForeground");
        QTest::newRow("reachability") << QString(Reachability::ReachabilityDidChangeNotification)
                                      << QStringLiteral("ReachabilityStatusChanged");
    }

    void wordsKeepTheirText()
    {
        QFETCH(QString, word);
        QFETCH(QString, text);
        QCOMPARE(word, text);
    }

    void kitColours_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("bar blue") << SystemColors::barBlue() << QColor(0x21, 0x94, 0xd3);
        QTest::newRow("selected tab") << SystemColors::tabSelectedBlue() << QColor(0x3a, 0x76, 0xa5);
        QTest::newRow("system grey") << SystemColors::gray() << QColor::fromRgbF(0.5f, 0.5f, 0.5f);
        QTest::newRow("system light grey") << SystemColors::lightGray() << QColor::fromRgbF(0.667f, 0.667f, 0.667f);
        QTest::newRow("secondary text") << SystemColors::secondaryTextGray() << QColor(0x8e, 0x8e, 0x93);
        QTest::newRow("separator") << SystemColors::separatorGray() << QColor(0xc8, 0xc7, 0xcc);
        QTest::newRow("grouped background") << SystemColors::groupedBackgroundGray() << QColor(0xef, 0xef, 0xf4);
    }

    void kitColours()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, expected);
        QCOMPARE(colour, expected);
        QCOMPARE(colour.alpha(), 255);
    }
};

QTEST_GUILESS_MAIN(TestDomainWords)
#include "tst_domainwords.moc"
