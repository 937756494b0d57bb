/*
 * Checks the whole scan road on rendered test cards: a product-A card is printed with chosen
 * standard colours, TestCardRenderer turns it into a camera frame under light, tilt, noise or
 * compression effects, and ScanRoad::run decodes it and runs the analysis. ScanRoad::newestDetect
 * and ScanRoad::count then read back what the road stored, and the tests compare it with the
 * standards that were printed. The data-driven tests assert exact results. The refusal and failure
 * tests tamper with the database first and then check that no Detect or DetectItemValue row is
 * left behind. misreadLimits only prints a table of results.
 */
#include "detect/KXQRErrorCode2String.h"
#include "detect/ScanRoad.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/SqliteDatabase.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/TestCardRenderer.h"
#include "support/TestHome.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

// The whole road on rendered cards: a card printed with known standard colours is
// placed in a camera frame under light, tilt and sensor effects, its code decoded
// from the QR square, its points mapped into the scan square, and the analysis must
// store the Detect row with the twelve standards that were printed.

namespace {

// Standard step (0 = normal) printed on patch 0..11 of a product-A card, with the
// score the card must get: 85 100 85 100 100 100 100 85 100 65 70 100 -> 1090 / 12.
const QList<int> kMixedSteps = {1, 0, 2, 0, 3, 0, 0, 1, 0, 2, 4, 0};
// Expected stored score: 1090 / 12 is 90.83, so the check expects the fraction to be dropped.
constexpr qint64 kMixedScore = 90;

// One printed card: entry i of each list belongs to patch i, so printed and colors always have the
// same length.
struct Card
{
    // The standard row chosen for each patch; its ID is what a correct reading must store.
    QList<KXDetectItemStandardModel> printed; // per patch
    QList<QColor> colors;
};

// Builds a card for product type A by picking, for each of the 12 patches, the standard at index
// steps[patch] of that patch's item and recording its RGB as the colour to print.
Card productACard(const QList<int> &steps)
{
    Card card;
    const qint64 product = KXDBManager::getProductIDWithType(QStringLiteral("A"));
    for (int patch = 0; patch < 12; ++patch) {
        const qint64 item = KXDBManager::getItemIDForProduct(product, patch);
        const QList<KXDetectItemStandardModel> standards = KXDBManager::getItemStandardArrayWithItemID(item);
        // Steps past the end are clamped to the last standard: a step of 6 on an item with 5
        // standards uses index 4, which lets the severe pattern ask for steps some items lack.
        const KXDetectItemStandardModel s = standards.at(qMin<qsizetype>(steps.at(patch), standards.size() - 1));
        card.printed.append(s);
        card.colors.append(QColor(int(s.standardR), int(s.standardG), int(s.standardB)));
    }
    return card;
}

// Options start from the renderer's defaults and only set the patch colours, so each test changes
// only the effects it is about.
TestCardOptions baseOptions(const Card &card)
{
    TestCardOptions o;
    o.patchColors = card.colors;
    return o;
}

// Lists only the patches whose stored standard differs from the printed one, with the RGB the road
// measured, so an empty string means every patch matched.
QString describe(const ScanRoad::StoredDetect &d, const Card &card)
{
    QStringList parts;
    for (int i = 0; i < 12 && i < d.standardIDs.size(); ++i)
        if (d.standardIDs.at(i) != card.printed.at(i).ID)
            parts << QStringLiteral("patch %1: read %2 (rgb %3) printed %4")
                         .arg(i)
                         .arg(d.standardIDs.at(i))
                         .arg(QStringList({QString::number(d.rgb.at(i).value(0)), QString::number(d.rgb.at(i).value(1)),
                                           QString::number(d.rgb.at(i).value(2))})
                                  .join(','))
                         .arg(card.printed.at(i).ID);
    return parts.join(QStringLiteral("; "));
}

// Result of one card read in misreadLimits; the -1 defaults mark fields the read never reached.
struct Reading
{
    bool decoded = false;
    qint64 code = -1;
    int misread = -1; // patches stored with another standard than printed
    qint64 score = -1;
};

// Renders and runs one card and fills in as much of a Reading as the road got to. A failed render
// leaves decoded false, and a non-success code returns before the stored row is read.
Reading readCard(const Card &card, const TestCardOptions &o, int maxPoints = 4)
{
    Reading r;
    const TestCardRender render = TestCardRenderer::render(o);
    if (!render.ok)
        return r;
    // maxPoints lets misreadLimits run with 3 points, which its table labels as having no
    // alignment point.
    const ScanRoad::Outcome out = ScanRoad::run(render.frame, ScanRoad::phoneGeometry(), maxPoints);
    r.decoded = out.decoded;
    r.code = out.code;
    if (out.code != KXQRErrorCode2String::NoError)
        return r;
    const ScanRoad::StoredDetect d = ScanRoad::newestDetect();
    r.misread = 0;
    for (int i = 0; i < 12; ++i)
        r.misread += d.standardIDs.value(i) != card.printed.at(i).ID ? 1 : 0;
    r.score = d.score;
    return r;
}

// Table cell text, checked in order: no decode, then a result code other than 0 shown by number,
// then the count of misread patches.
QString cell(const Reading &r)
{
    if (!r.decoded)
        return QStringLiteral("no code");
    if (r.code != 0)
        return QStringLiteral("code %1").arg(r.code);
    return r.misread == 0 ? QStringLiteral("ok") : QStringLiteral("%1 misread").arg(r.misread);
}

} // namespace

// Each test gets a new ScanRoad::Home in init and loses it in cleanup. The user and home IDs given
// to it are the ones everyPatchReadRight expects in the stored Detect row.
class TestScanRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanRoad::Home> m_home;

    // Stores one unrelated Detect row for user 4711, so the failure tests can show that their
    // count stays at 1 and that this row is still the newest.
    static void storeEarlierDetection()
    {
        KXDetectTableModel earlier;
        earlier.user_id = 4711;
        earlier.qrcode = QStringLiteral("earlier card");
        earlier.detect_date = QStringLiteral("2026-12-01 08:00:00");
        QVERIFY(KXDBManager::addDetectValueWithModel(earlier) > 0);
    }

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<ScanRoad::Home>(4711, 815, QStringLiteral("1990-03-01"));
        // The shared user model outlives the tests, so these fields are set again in every init
        // whatever an earlier test left in them.
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->gender = 2;
        user->token = QStringLiteral("signed-in");
    }
    void cleanup() { m_home.reset(); }

    void everyPatchReadRight_data()
    {
        QTest::addColumn<double>("gainRed");
        QTest::addColumn<double>("gainGreen");
        QTest::addColumn<double>("gainBlue");
        QTest::addColumn<double>("tiltDegrees");
        QTest::addColumn<double>("rotationDegrees");
        QTest::addColumn<double>("noiseSigma");
        QTest::addColumn<int>("jpegQuality");
        // The rows that are not about compression pass 0 as JPEG quality.
        QTest::newRow("plain") << 1.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.0 << 0;
        // A warm light as the camera exposes it for the card: red and green of the
        // paper at full scale, blue well below.
        QTest::newRow("warm cast") << 1.10 << 1.00 << 0.80 << 0.0 << 0.0 << 0.0 << 0;
        // A cool light, exposed so that the paper's blue just reaches full scale.
        QTest::newRow("cool cast") << 0.85 / 1.15 << 1.00 / 1.15 << 1.0 << 0.0 << 0.0 << 0.0 << 0;
        // The cool-cast gains are a light of 0.85, 1.00, 1.15 divided by 1.15, about 0.739, 0.870
        // and 1.0.
        QTest::newRow("tilt 20 degrees") << 1.0 << 1.0 << 1.0 << 20.0 << 0.0 << 0.0 << 0;
        QTest::newRow("noise sigma 4") << 1.0 << 1.0 << 1.0 << 0.0 << 0.0 << 4.0 << 0;
        QTest::newRow("JPEG quality 70") << 1.0 << 1.0 << 1.0 << 0.0 << 0.0 << 0.0 << 70;
        // Combines the cool cast, tilt, noise and JPEG rows and adds a 30 degree turn, so the
        // effects are checked together.
        QTest::newRow("all at once, turned") << 0.85 / 1.15 << 1.00 / 1.15 << 1.0 << 20.0 << 30.0 << 4.0 << 70;
    }
    void everyPatchReadRight()
    {
        QFETCH(double, gainRed);
        QFETCH(double, gainGreen);
        QFETCH(double, gainBlue);
        QFETCH(double, tiltDegrees);
        QFETCH(double, rotationDegrees);
        QFETCH(double, noiseSigma);
        QFETCH(int, jpegQuality);

        const Card card = productACard(kMixedSteps);
        TestCardOptions o = baseOptions(card);
        o.gainRed = gainRed;
        o.gainGreen = gainGreen;
        o.gainBlue = gainBlue;
        o.tiltDegrees = tiltDegrees;
        o.rotationDegrees = rotationDegrees;
        o.noiseSigma = noiseSigma;
        o.jpegQuality = jpegQuality;
        QElapsedTimer t;
        t.start();
        const TestCardRender render = TestCardRenderer::render(o);
        QVERIFY2(render.ok, qPrintable(render.error));
        // restart returns the render time and starts a new count, so road measures ScanRoad::run
        // alone.
        qint64 rendered = t.restart();

        const ScanRoad::Outcome out = ScanRoad::run(render.frame);
        qint64 road = t.elapsed();
        qInfo("render %lld ms, road %lld ms", rendered, road);
        QVERIFY2(out.decoded, qPrintable(out.decode.error));
        // The road must find all four points, not just the three it needs at least, for this
        // frame.
        QCOMPARE(out.decode.points.size(), 4);
        QCOMPARE(out.code, qint64(KXQRErrorCode2String::NoError));

        const ScanRoad::StoredDetect d = ScanRoad::newestDetect();
        QVERIFY(d.id > 0);
        // describe is only built into the message when patches differ, so a failure names each
        // wrong patch with its measured RGB.
        QVERIFY2(describe(d, card).isEmpty(), qPrintable(describe(d, card)));
        QCOMPARE(d.score, kMixedScore);
        QCOMPARE(d.qualified, qint64(0));
        // The stored code text must be exactly the text the renderer encoded in the QR square.
        QCOMPARE(d.qrcode, o.text);
        QCOMPARE(d.user_id, qint64(4711));
        QCOMPARE(d.home_id, qint64(815));
    }

    void refusedCardsLeaveNothingBehind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("code");
        // kind picks one TestCardRenderer variant per row; each still decodes, so the refusal
        // comes from the analysis and not from the decoder.
        QTest::newRow("15-character code text") << 0 << qint64(KXQRErrorCode2String::WrongProduct);
        QTest::newRow("no product of that type") << 1 << qint64(KXQRErrorCode2String::WrongProduct);
        QTest::newRow("card too large for the scan square") << 2 << qint64(KXQRErrorCode2String::CardNotFound);
    }
    void refusedCardsLeaveNothingBehind()
    {
        QFETCH(int, kind);
        QFETCH(qint64, code);
        const Card card = productACard(kMixedSteps);
        TestCardOptions o = baseOptions(card);
        ScanRoad::Geometry g = ScanRoad::phoneGeometry();
        if (kind == 0)
            o = TestCardRenderer::shortText(o);
        else if (kind == 1)
            o = TestCardRenderer::unknownProduct(o);
        else {
            o = TestCardRenderer::patchesOutside(o);
            // The code is larger than the usual QR square: decode a wider one.
            g = ScanRoad::phoneGeometry(QSize(1080, 1920), QSizeF(320, 568), 200.0);
        }
        const TestCardRender render = TestCardRenderer::render(o);
        QVERIFY2(render.ok, qPrintable(render.error));
        const ScanRoad::Outcome out = ScanRoad::run(render.frame, g);
        QVERIFY2(out.decoded, qPrintable(out.decode.error));
        QCOMPARE(out.decode.text, o.text);
        QCOMPARE(out.code, code);
        // A refused card must leave both tables empty, with neither a Detect row nor loose patch
        // rows.
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), qint64(0));
    }

    // A patch whose item has no standards (the product has gone out of use).
    void patchWithoutStandardsGivesCode4()
    {
        const Card card = productACard(kMixedSteps);
        // The earlier row gives the Detect count a baseline of 1, so a count of 1 afterwards means
        // nothing of this card was added.
        storeEarlierDetection();
        {
            // The braces end this write connection before the road opens the database.
            SqliteDatabase db(ScanRoad::databasePath(), SqliteDatabase::ReadWrite);
            SqliteStatement remove = db.prepare(QStringLiteral("DELETE FROM DetectItemStandard WHERE item_id = ?"));
            // Removes the standards of patch 7's item of product 1, so the analysis meets a patch
            // it cannot match.
            remove.bind(1, KXDBManager::getItemIDForProduct(1, 7));
            QVERIFY(remove.exec());
        }
        // Emptied here so that finding it still empty afterwards shows the history was not
        // reloaded by the failed run.
        DetectionHistory::sharedInstance()->items.clear();

        const ScanRoad::Outcome out = ScanRoad::run(TestCardRenderer::render(baseOptions(card)).frame);
        QCOMPARE(out.code, qint64(KXQRErrorCode2String::ExpiredProduct));
        // Patch 7 stopped the analysis before anything of the card was stored: no
        // patch rows without a detection, and the history was not reloaded.
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), qint64(0));
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QVERIFY(DetectionHistory::sharedInstance()->items.isEmpty());
        // -1 on patches 7 and 8 shows that no patch row was written from patch 7 onwards.
        QCOMPARE(out.points.at(7).detectItemValueID(), qint64(-1));
        QCOMPARE(out.points.at(8).detectItemValueID(), qint64(-1));
    }

    // The Detect row cannot be written: the analysis must not report success, and
    // the twelve patch rows must not stay behind without it.
    void unwritableDetectRowGivesCode4AndNoHalfDetection()
    {
        const Card card = productACard(kMixedSteps);
        storeEarlierDetection();
        {
            SqliteDatabase db(ScanRoad::databasePath(), SqliteDatabase::ReadWrite);
            // The trigger aborts every insert into Detect, so only the Detect write fails while
            // the rest of the road runs normally.
            QVERIFY(db.exec(QStringLiteral(
                "CREATE TRIGGER refuse_detect BEFORE INSERT ON Detect BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        }
        DetectionHistory::sharedInstance()->items.clear();

        const ScanRoad::Outcome out = ScanRoad::run(TestCardRenderer::render(baseOptions(card)).frame);
        // A failed Detect write is reported with the same code as a patch without standards.
        QCOMPARE(out.code, qint64(KXQRErrorCode2String::ExpiredProduct));
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(1));
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), qint64(0));
        QVERIFY(DetectionHistory::sharedInstance()->items.isEmpty());
        // The newest row is still the one storeEarlierDetection wrote, so no partial row for the
        // new card exists.
        QCOMPARE(ScanRoad::newestDetect().qrcode, QStringLiteral("earlier card"));
    }

    // Where the road starts to misread: a table on standard output. Runs only with
    // KELVURA_EXPLORE=1 (it takes a while and asserts nothing).
    void misreadLimits()
    {
        // Skipped unless the variable is set to 1 exactly.
        if (qEnvironmentVariableIntValue("KELVURA_EXPLORE") != 1)
            QSKIP("exploration; set KELVURA_EXPLORE=1");
        const QList<QList<int>> patterns = {
            kMixedSteps, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {4, 3, 4, 5, 6, 4, 5, 5, 3, 5, 4, 3}};
        QList<Card> cards;
        for (const QList<int> &steps : patterns)
            cards.append(productACard(steps));
        // Prints one table row: every card is rendered with the same change applied and read, and
        // each result goes in its column.
        const auto row = [&](const QString &label, const std::function<void(TestCardOptions &)> &apply,
                             int maxPoints = 4) {
            QStringList cells;
            for (const Card &card : cards) {
                TestCardOptions o = baseOptions(card);
                apply(o);
                cells << cell(readCard(card, o, maxPoints));
            }
            // Column widths match the header printed below, so the rows line up as a table.
            std::printf("| %-44s | %-10s | %-10s | %-10s |\n", qPrintable(label), qPrintable(cells.at(0)),
                        qPrintable(cells.at(1)), qPrintable(cells.at(2)));
            // Flushed after each row so progress shows during the long run.
            std::fflush(stdout);
        };
        std::printf("| condition                                    | mixed      | normal     | severe     |\n");
        for (double k : {0.05, 0.1, 0.2, 0.3, 0.4})
            row(QStringLiteral("yellow: blue x %1").arg(1 - k), [k](TestCardOptions &o) { o.gainBlue = 1 - k; });
        for (double k : {0.02, 0.03, 0.04, 0.05, 0.1, 0.2})
            row(QStringLiteral("warm: red x %1, blue x %2, exposed").arg(1 + k).arg(1 - 2 * k),
                [k](TestCardOptions &o) {
                    o.gainRed = 1 + k;
                    o.gainBlue = 1 - 2 * k;
                    // Exposed: for k = 0.1, red 1.1 times brightness 1 / 1.1 comes back to 1.0, so
                    // the red channel stays at full scale.
                    o.brightness = 1 / (1 + k);
                });
        for (double k : {0.02, 0.05, 0.1})
            row(QStringLiteral("warm: red x %1, blue x %2, clipped").arg(1 + k).arg(1 - 2 * k),
                [k](TestCardOptions &o) {
                    // Clipped: without the brightness correction the gains stay above 1, so values
                    // pushed over full scale clip.
                    o.gainRed = 1 + k;
                    o.gainBlue = 1 - 2 * k;
                });
        for (double k : {0.05, 0.1, 0.2, 0.3, 0.4})
            row(QStringLiteral("cool: red x %1, blue x %2, exposed").arg(1 - k).arg(1 + k), [k](TestCardOptions &o) {
                o.gainRed = 1 - k;
                o.gainBlue = 1 + k;
                // Brightness 1 / (1 + k) brings the raised blue gain back to full scale, as the
                // warm rows do for red.
                o.brightness = 1 / (1 + k);
            });
        for (double k : {0.03, 0.05, 0.07, 0.1, 0.2})
            row(QStringLiteral("cool: red x %1, blue x %2, clipped").arg(1 - k).arg(1 + k), [k](TestCardOptions &o) {
                o.gainRed = 1 - k;
                o.gainBlue = 1 + k;
            });
        for (double b : {0.98, 0.96, 0.94, 0.92, 0.9, 0.7, 0.5})
            row(QStringLiteral("brightness x %1").arg(b), [b](TestCardOptions &o) { o.brightness = b; });
        for (double t : {20.0, 40.0, 60.0, 70.0})
            row(QStringLiteral("tilt %1 deg (top away)").arg(t), [t](TestCardOptions &o) { o.tiltDegrees = t; });
        for (double t : {20.0, 30.0, 40.0, 50.0})
            row(QStringLiteral("tilt %1 deg about the diagonal").arg(t), [t](TestCardOptions &o) {
                o.tiltDegrees = t;
                o.tiltAxisDegrees = 45;
            });
        for (double r : {15.0, 90.0, 180.0})
            row(QStringLiteral("rotation %1 deg").arg(r), [r](TestCardOptions &o) { o.rotationDegrees = r; });
        // Noise differs from frame to frame: ten frames per level, "k/10" of them
        // with a misread (at most m patches).
        for (double n : {2.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0}) {
            QStringList cells;
            for (const Card &card : cards) {
                int failed = 0, worst = 0;
                // Seeds 1 to 10 give ten fixed noise frames per level, so the table is the same on
                // every run.
                for (quint32 seed = 1; seed <= 10; ++seed) {
                    TestCardOptions o = baseOptions(card);
                    o.noiseSigma = n;
                    o.noiseSeed = seed;
                    const Reading r = readCard(card, o);
                    // A frame that fails with a code counts as all 12 patches wrong. For example,
                    // 3 failing frames whose worst frame has 2 misreads print "3/10 (<=2)".
                    const int bad = r.code == 0 ? r.misread : 12;
                    failed += bad > 0 ? 1 : 0;
                    worst = std::max(worst, bad);
                }
                cells << (failed == 0 ? QStringLiteral("ok") : QStringLiteral("%1/10 (<=%2)").arg(failed).arg(worst));
            }
            std::printf("| %-44s | %-10s | %-10s | %-10s |\n",
                        qPrintable(QStringLiteral("noise sigma %1, 10 frames").arg(n)), qPrintable(cells.at(0)),
                        qPrintable(cells.at(1)), qPrintable(cells.at(2)));
            std::fflush(stdout);
        }
        // The empty change and maxPoints 3 make this row differ from the plain card only in the
        // point count.
        row(
            QStringLiteral("no alignment point (3 points)"), [](TestCardOptions &) {}, 3);
        row(
            QStringLiteral("no alignment point, tilt 20 deg"), [](TestCardOptions &o) { o.tiltDegrees = 20; }, 3);
        for (int q : {70, 50, 30, 15, 10, 5})
            row(QStringLiteral("JPEG quality %1").arg(q), [q](TestCardOptions &o) { o.jpegQuality = q; });
        for (double b : {1.0, 3.0, 5.0, 8.0})
            row(QStringLiteral("blur sigma %1 px").arg(b), [b](TestCardOptions &o) { o.blurSigma = b; });
        // Pixel sizes per QR module, in pairs of neighbouring values.
        for (double m : {8.0, 9.0, 15.0, 16.0})
            row(QStringLiteral("%1 px per module").arg(m), [m](TestCardOptions &o) { o.modulePixels = m; });
    }
};

// Runs the tests with a QCoreApplication and no GUI, as rendering and decoding need no window.
QTEST_GUILESS_MAIN(TestScanRoad)
#include "tst_scanroad.moc"
