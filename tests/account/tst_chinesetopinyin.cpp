// Chinese to pinyin: the whole-text spelling through GB2312 codes, the index letter
// of a text, and the names of the seed database's provinces and cities.
#include "account/ChineseToPinyin.h"
#include "account/ProvinceSelectionViewController.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"

#include <QtTest>

class TestChineseToPinyin : public QObject
{
    Q_OBJECT
private slots:
    void spellsWholeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pinyin");
        QTest::newRow("two characters") << "北京"
                                        << "BEIJING";
        QTest::newRow("lower case up, the rest unchanged") << "abc XYZ 12"
                                                           << "ABC XYZ 12";
        // Traced: a→A, 1 kept, 北→BEI, b→B, 京→JING, giving A1BEIBJING.
        QTest::newRow("mixed, in order") << "a1北b京"
                                         << "A1BEIBJING";
        QTest::newRow("u-umlaut as U") << "吕女略"
                                       << "LUNULUE";
        QTest::newRow("filed reading of a level-1 character") << "长沙"
                                                              << "CHANGSHA";
        QTest::newRow("customary reading, not the place name's") << "重庆"
                                                                 << "ZHONGQING";
        QTest::newRow("level 2") << "亳州"
                                 << "BOZHOU";
        QTest::newRow("one-letter syllable") << "嗯"
                                             << "N";
        // Punctuation alone gives an empty result that is not null (spellsWholeTexts checks
        // !isNull() on every row); only null or empty input gives a null result.
        QTest::newRow("full-width punctuation only") << "，。！"
                                                     << "";
        QTest::newRow("punctuation between characters") << "北，京"
                                                        << "BEIJING";
        // 0x60 to 0x7F move down by 0x20 like the letters: ` { | } ~ become @ [ \ ] ^.
        QTest::newRow("the six other bytes of the span") << "`{|}~"
                                                         << "@[\\]^";
        // Bytes D7 FA: code 5590, which has no entry.
        QTest::newRow("character without a code entry") << QString::fromUtf8("北\uE810京") << "BEIJING";
        // Bytes 81 40: the lead byte is skipped, the trail byte read on its own ("@").
        QTest::newRow("GBK character") << QString::fromUtf8("北\u4E02京") << "BEI@JING";
        // Bytes 95 32 82 36: the two bytes below 0x80 pass through.
        QTest::newRow("four-byte character") << QString::fromUtf8("北\U00020000京") << "BEI26JING";
    }

    void spellsWholeTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, pinyin);
        const QString result = ChineseToPinyin::pinyinFromChiniseString(text);
        QCOMPARE(result, pinyin);
        QVERIFY(!result.isNull());
    }

    // Null and empty input are handled alike: pinyin comes back null, and the section title is
    // "#".
    void absentAndEmptyTexts()
    {
        QVERIFY(ChineseToPinyin::pinyinFromChiniseString(QString()).isNull());
        QVERIFY(ChineseToPinyin::pinyinFromChiniseString(QStringLiteral("")).isNull());
        QCOMPARE(ChineseToPinyin::sortSectionTitle(QString()), QStringLiteral("#"));
        QCOMPARE(ChineseToPinyin::sortSectionTitle(QStringLiteral("")), QStringLiteral("#"));
    }

    // Codes are region × 100 + position, built the same way in the level-2 count below. The rows
    // sit on span edges (1602 still A, 1603 AI; 5589 ZUO, 5590 empty), before, between and after
    // the two levels (1600, 101, 8801 give empty), and on 1695, which is read as BAO.
    void regionPositionCodes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("syllable");
        QTest::newRow("first code") << 1601 << "A";
        QTest::newRow("end of A") << 1602 << "A";
        QTest::newRow("start of AI") << 1603 << "AI";
        QTest::newRow("end of AI") << 1615 << "AI";
        QTest::newRow("bei") << 1717 << "BEI";
        QTest::newRow("jing") << 3009 << "JING";
        QTest::newRow("lu") << 3432 << "LU";
        QTest::newRow("nu") << 3714 << "NU";
        QTest::newRow("lue") << 3452 << "LUE";
        QTest::newRow("start of ZUO") << 5582 << "ZUO";
        QTest::newRow("last level-1 code") << 5589 << "ZUO";
        QTest::newRow("after level 1") << 5590 << "";
        QTest::newRow("first level-2 code") << 5601 << "CHU";
        QTest::newRow("m") << 6328 << "M";
        QTest::newRow("n") << 6437 << "N";
        QTest::newRow("last code") << 8794 << "ZHA";
        QTest::newRow("before level 1") << 1600 << "";
        QTest::newRow("symbols region") << 101 << "";
        QTest::newRow("after level 2") << 8801 << "";
        QTest::newRow("no position 95") << 1695 << "BAO";
    }

    void regionPositionCodes()
    {
        QFETCH(int, code);
        QFETCH(QString, syllable);
        QCOMPARE(ChineseToPinyin::syllableForRegionPositionCode(code), syllable);
    }

    // 87 − 56 + 1 = 32 regions, and 32 × 94 = 3008 codes, so every position of level 2 must give a
    // non-empty syllable.
    void everyLevel2CodeWithACharacterHasASyllable()
    {
        // Regions 56 to 87 hold 3008 characters; each has a reading.
        int spelled = 0;
        for (int region = 56; region <= 87; ++region)
            for (int position = 1; position <= 94; ++position)
                if (!ChineseToPinyin::syllableForRegionPositionCode(region * 100 + position).isEmpty())
                    ++spelled;
        QCOMPARE(spelled, 3008);
    }

    // Only U+4E00 to U+9FA5 and ASCII letters get a letter; digits, full-width letters and code
    // points just outside the table give "#". Lower-case input comes back upper-case.
    void sectionTitles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("letter");
        QTest::newRow("upper-case letter") << "Beijing"
                                           << "B";
        QTest::newRow("lower-case letter") << "zhong"
                                           << "Z";
        QTest::newRow("digit") << "1号"
                               << "#";
        QTest::newRow("U+4E00") << QString(QChar(0x4E00)) << "Y";
        QTest::newRow("U+4E01") << QString(QChar(0x4E01)) << "D";
        QTest::newRow("U+4E03") << QString(QChar(0x4E03)) << "Q";
        QTest::newRow("U+4E09") << QString(QChar(0x4E09)) << "S";
        QTest::newRow("U+9FA5, the last entry") << QString(QChar(0x9FA5)) << "Y";
        QTest::newRow("U+4DFF, before the table") << QString(QChar(0x4DFF)) << "#";
        QTest::newRow("U+9FA6, after the table") << QString(QChar(0x9FA6)) << "#";
        QTest::newRow("full-width letter") << "Ａ"
                                           << "#";
        QTest::newRow("polyphonic by its customary reading") << "重庆"
                                                             << "Z";
    }

    void sectionTitles()
    {
        QFETCH(QString, text);
        QFETCH(QString, letter);
        QCOMPARE(ChineseToPinyin::sortSectionTitle(text), letter);
    }

    // pinyinFirstLetter answers in lower case, and no letter may be i, u or v, since no pinyin
    // syllable begins with them. c stops at 0x9FA5, well below the char16_t limit, so the loop
    // ends.
    void firstLetterTableHasALetterForEveryCharacter()
    {
        for (char16_t c = 0x4E00; c <= 0x9FA5; ++c) {
            const char letter = ChineseToPinyin::pinyinFirstLetter(c);
            QVERIFY2(letter >= 'a' && letter <= 'z' && letter != 'i' && letter != 'u' && letter != 'v',
                     qPrintable(QStringLiteral("U+%1").arg(int(c), 4, 16)));
        }
    }

    void bytesEndingInALoneLeadByte()
    {
        // A text always encodes to whole characters; the byte walk itself converts
        // every byte before a lone last byte of 0xA1 or more and stops.
        QByteArray bytes = ChineseToPinyin::gb18030Bytes(QStringLiteral("北京"));
        QCOMPARE(bytes.toHex(), QByteArray("b1b1bea9"));
        // The trailing lone 0xB1 is dropped, and the two whole characters before it are still
        // spelled.
        QCOMPARE(ChineseToPinyin::spellGB18030(bytes + char(0xB1)), QStringLiteral("BEIJING"));
        QCOMPARE(ChineseToPinyin::spellGB18030(QByteArray("a") + char(0xC0)), QStringLiteral("A"));
        // 0x80 to 0xA0 are skipped one at a time.
        QCOMPARE(ChineseToPinyin::spellGB18030(QByteArray("\x80\xa0x", 3)), QStringLiteral("X"));
    }

    // Each city name is checked one character at a time, because a whole name could still give a
    // non-empty result with one character missing. The seed database must hold 34 provinces and
    // 393 cities.
    void everySeedNameIsSpelled()
    {
        TestHome home;
        home.installSeedDatabase();
        const QList<ProvinceDBModel> provinces = KXDBManager::getProvinceArray();
        QCOMPARE(provinces.size(), 34);
        int cities = 0;
        for (const ProvinceDBModel &province : provinces) {
            QVERIFY2(!ChineseToPinyin::pinyinFromChiniseString(province.provinceName).isEmpty(),
                     qPrintable(province.provinceName));
            for (const CityDBModel &city : KXDBManager::getCityArrayWithProvinceID(province.provinceID)) {
                // Every character of a name has its syllable.
                for (const QChar c : city.cityName)
                    QVERIFY2(!ChineseToPinyin::pinyinFromChiniseString(QString(c)).isEmpty(),
                             qPrintable(city.cityName));
                ++cities;
            }
        }
        QCOMPARE(cities, 393);
    }

    void provinceLettersAreThoseAReaderExpects()
    {
        TestHome home;
        home.installSeedDatabase();
        // What a reader of Chinese files each province under.
        const QHash<QString, QString> expected = {
            {"北京市", "B"},         {"天津市", "T"},         {"河北省", "H"},           {"山西省", "S"},
            {"内蒙古自治区", "N"},   {"辽宁省", "L"},         {"吉林省", "J"},           {"黑龙江省", "H"},
            {"上海市", "S"},         {"江苏省", "J"},         {"浙江省", "Z"},           {"安徽省", "A"},
            {"福建省", "F"},         {"江西省", "J"},         {"山东省", "S"},           {"河南省", "H"},
            {"湖北省", "H"},         {"湖南省", "H"},         {"广东省", "G"},           {"广西壮族自治区", "G"},
            {"海南省", "H"},         {"重庆市", "C"},         {"四川省", "S"},           {"贵州省", "G"},
            {"云南省", "Y"},         {"西藏自治区", "X"},     {"陕西省", "S"},           {"甘肃省", "G"},
            {"青海省", "Q"},         {"宁夏回族自治区", "N"}, {"新疆维吾尔自治区", "X"}, {"台湾省", "T"},
            {"香港特别行政区", "X"}, {"澳门特别行政区", "A"},
        };
        // recreateProvinceArray groups the provinces under letters; each group carries its letter
        // and its rows.
        const auto groups = ProvinceSelectionViewController::recreateProvinceArray(KXDBManager::getProvinceArray());
        QStringList differing;
        int placed = 0;
        for (const auto &group : groups) {
            for (const ProvinceDBModel &p : group.rows) {
                QVERIFY2(expected.contains(p.provinceName), qPrintable(p.provinceName));
                // Mismatches are collected rather than failing at once, so the final comparison
                // lists every province filed under an unexpected letter.
                if (expected.value(p.provinceName) != group.letter)
                    differing << p.provinceName + QLatin1Char('=') + group.letter;
                ++placed;
            }
        }
        QCOMPARE(placed, 34);
        // The one polyphonic first character: 重 is read zhong, so 重庆 sits under Z.
        QCOMPARE(differing, QStringList {QStringLiteral("重庆市=Z")});
    }
};

// No GUI application is needed: the province grouping is called as a static function, and no view
// is shown.
QTEST_GUILESS_MAIN(TestChineseToPinyin)
#include "tst_chinesetopinyin.moc"
