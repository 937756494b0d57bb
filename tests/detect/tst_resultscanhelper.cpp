#include "detect/KXColor.h"
#include "detect/KXPoint.h"
#include "detect/KXQRErrorCode2String.h"
#include "detect/ResultScanHelper.h"
#include "detect/ScanPointModel.h"
#include "detect/ScanRoad.h"
#include "detect/analysis/Four2Twelve.h"
#include "detect/analysis/WhiteBalance.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/SqliteDatabase.h"
#include "store/DetectionHistory.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <csignal>
#include <limits>
#include <memory>
#include <sys/resource.h>

namespace {

// A flat card picture: the card model at 10 pixels per module, shifted by (5, 7),
// white paper with each patch a 40-pixel square of its colour.
constexpr double kScale = 10.0;
const QPointF kShift(5.0, 7.0);

QPointF toPicture(double x, double y)
{
    return QPointF(kScale * x + kShift.x(), kScale * y + kShift.y());
}

QImage flatCard(const QList<QColor> &colors)
{
    QImage image(600, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int i = 0; i < 12; ++i) {
        const QPointF c = toPicture(Four2Twelve::kModelPatchCentres[2 * i], Four2Twelve::kModelPatchCentres[2 * i + 1]);
        p.fillRect(QRectF(c.x() - 20, c.y() - 20, 40, 40), colors.value(i, Qt::white));
    }
    return image;
}

KXQRPosition flatCardPosition()
{
    KXQRPosition position;
    const auto point = [](double x, double y) {
        const QPointF p = toPicture(x, y);
        return KXQRPosition::Point {p.x(), p.y()};
    };
    position.setTopLeft(point(19.125, 19.125));
    position.setTopRight(point(37.125, 19.125));
    position.setBottomLeft(point(19.125, 37.125));
    position.setBottomRight(point(34.125, 34.125));
    return position;
}

// The first standard of the item of each patch of product A.
QList<KXDetectItemStandardModel> normalStandards()
{
    QList<KXDetectItemStandardModel> list;
    for (int patch = 0; patch < 12; ++patch)
        list.append(KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(1, patch)).first());
    return list;
}

QList<QColor> colorsOf(const QList<KXDetectItemStandardModel> &standards)
{
    QList<QColor> colors;
    for (const KXDetectItemStandardModel &s : standards)
        colors.append(QColor(int(s.standardR), int(s.standardG), int(s.standardB)));
    return colors;
}

const float kZeroPositions[24] = {};

QStringList g_debugLines;
void collectDebug(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_debugLines.append(message);
}

} // namespace

using ScoreCase = QList<QPair<QString, qint64>>;
Q_DECLARE_METATYPE(ScoreCase)

class TestResultScanHelper : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanRoad::Home> m_home;

private Q_SLOTS:
    void init() { m_home = std::make_unique<ScanRoad::Home>(31, 97, QStringLiteral("2000-01-01")); }
    void cleanup() { m_home.reset(); }

    void errorTexts_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << QStringLiteral("无错误");
        QTest::newRow("1") << qint64(1) << QStringLiteral("错误的产品型号");
        QTest::newRow("2") << qint64(2) << QStringLiteral("未检测到有效数据");
        QTest::newRow("3") << qint64(3) << QStringLiteral("未检测到色卡，需重新扫描");
        QTest::newRow("4") << qint64(4) << QStringLiteral("已失效的产品");
        QTest::newRow("5") << qint64(5) << QStringLiteral("存储空间不足或无法写入，检测结果未能保存");
        QTest::newRow("6") << qint64(6) << QStringLiteral("常规错误");
        QTest::newRow("-1") << qint64(-1) << QStringLiteral("常规错误");
    }
    void errorTexts()
    {
        QFETCH(qint64, code);
        QFETCH(QString, text);
        QCOMPARE(KXQRErrorCode2String::descriptionForErrorCode(code), text);
    }

    void degreeColours_data()
    {
        QTest::addColumn<QString>("degree");
        QTest::addColumn<QString>("fore");
        QTest::addColumn<QString>("back");
        QTest::newRow("severe") << QStringLiteral("重症") << "#f82c4d"
                                << "#f1b0ba";
        QTest::newRow("moderate") << QStringLiteral("中症") << "#fa802a"
                                  << "#f1c7a7";
        QTest::newRow("mild") << QStringLiteral("轻症") << "#fadc00"
                              << "#e8e3a7";
        QTest::newRow("normal") << QStringLiteral("正常") << "#81c345"
                                << "#c5dcb7";
        QTest::newRow("none") << QString() << "#81c345"
                              << "#c5dcb7";
        QTest::newRow("other word") << QStringLiteral("重症 ") << "#81c345"
                                    << "#c5dcb7";
    }
    void degreeColours()
    {
        QFETCH(QString, degree);
        QFETCH(QString, fore);
        QFETCH(QString, back);
        const KXColor color = KXColor::colorForValueDegree(degree);
        QCOMPARE(color.foreColor().name(), fore);
        QCOMPARE(color.backColor().name(), back);
        QCOMPARE(KXColor().foreColor().name(), QStringLiteral("#81c345"));
    }

    void scoring_data()
    {
        QTest::addColumn<ScoreCase>("patches");
        QTest::addColumn<qint64>("score");
        QTest::addColumn<qint64>("qualified");
        const QString N = QStringLiteral("正常"), M = QStringLiteral("轻症"), O = QStringLiteral("中症"),
                      S = QStringLiteral("重症");
        const auto card = [&](ScoreCase first) {
            while (first.size() < 12)
                first.append({N, 100});
            return first;
        };
        QTest::newRow("all normal, whatever their scores")
            << card({{N, 10}, {N, 0}, {QString(), 50}, {QStringLiteral("未知"), 20}}) << qint64(100) << qint64(1);
        QTest::newRow("one mild 80: average truncated") << card({{M, 80}}) << qint64(98) << qint64(0);
        QTest::newRow("normal scores count in the average") << card({{M, 85}, {N, 40}}) << qint64(93) << qint64(0);
        QTest::newRow("one severe 40") << card({{S, 40}}) << qint64(40) << qint64(0);
        QTest::newRow("one severe, a normal patch lower") << card({{S, 40}, {N, 20}}) << qint64(20) << qint64(0);
        QTest::newRow("two severe, 60 then 30") << card({{S, 60}, {S, 30}}) << qint64(30) << qint64(0);
        QTest::newRow("two severe, 30 then 60") << card({{S, 30}, {S, 60}}) << qint64(18) << qint64(0);
        QTest::newRow("30, 70, 90 with two severe") << card({{S, 30}, {O, 70}, {S, 90}}) << qint64(18) << qint64(0);
        QTest::newRow("moderate and mild average") << card({{O, 70}, {M, 85}, {M, 90}}) << qint64(95) << qint64(0);
    }
    void scoring()
    {
        QFETCH(ScoreCase, patches);
        QFETCH(qint64, score);
        QFETCH(qint64, qualified);
        ScanPointModel model(kZeroPositions, 1, QStringLiteral("A123456789012345"));
        QList<KXPoint> points = model.points();
        for (int i = 0; i < 12; ++i) {
            points[i].setDetermine(patches.at(i).first);
            points[i].setScore(patches.at(i).second);
        }
        model.setPoints(points);
        model.calculateAverageScore();
        QCOMPARE(model.detectTableModel().score, score);
        QCOMPARE(model.detectTableModel().qualified, qualified);
    }

    void pointsInRange_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("inside");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("origin") << 0.0 << 0.0 << true;
        QTest::newRow("last pixel") << 99.9 << 79.9 << true;
        QTest::newRow("x at the width") << 100.0 << 10.0 << false;
        QTest::newRow("y at the height") << 10.0 << 80.0 << false;
        QTest::newRow("negative x") << -0.001 << 10.0 << false;
        QTest::newRow("x not a number") << nan << 10.0 << false;
        QTest::newRow("y not a number") << 10.0 << nan << false;
        QTest::newRow("infinite") << inf << 10.0 << false;
    }
    void pointsInRange()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, inside);
        float positions[24];
        for (int i = 0; i < 24; ++i)
            positions[i] = 5.0f;
        positions[14] = float(x); // patch 7
        positions[15] = float(y);
        ScanPointModel model(positions, 1, QStringLiteral("A123456789012345"));
        QImage picture(100, 80, QImage::Format_RGB32);
        QCOMPARE(model.checkIfAllPointsInImageRange(picture), inside);
        QVERIFY(!model.checkIfAllPointsInImageRange(QImage()));
    }

    void shortTextAsksNoDatabase()
    {
        // Without a database every product query leaves a debug line.
        QFile::remove(m_home->testHome().documents() + QStringLiteral("/Kelvura_core.db"));
        g_debugLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
        int calls = 0;
        qint64 seen = -1;
        ResultScanHelper helper;
        helper.analysisWithFullImage(flatCard({}), QStringLiteral("A12345678901234"), flatCardPosition(),
                                     [&](qint64 code, ScanPointModel *model) {
                                         ++calls;
                                         seen = code;
                                         QVERIFY(!model);
                                     });
        const QStringList afterShort = g_debugLines;
        ResultScanHelper second;
        second.analysisWithFullImage(flatCard({}), QStringLiteral("A123456789012345"), flatCardPosition());
        qInstallMessageHandler(previous);
        QCOMPARE(calls, 1);
        QCOMPARE(seen, qint64(KXQRErrorCode2String::WrongProduct));
        QCOMPARE(helper.productID(), qint64(-1));
        QVERIFY2(afterShort.isEmpty(), qPrintable(afterShort.join('\n')));
        QVERIFY(g_debugLines.size() > afterShort.size());
    }

    void refusedBeforeBalancing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("outside");
        QTest::addColumn<qint64>("code");
        QTest::newRow("unknown type") << QStringLiteral("Z123456789012345") << false << qint64(1);
        QTest::newRow("type is one UTF-16 unit")
            << QStringLiteral("AB") + QString(14, QChar('0')) << false << qint64(0);
        QTest::newRow("patch outside the picture") << QStringLiteral("A123456789012345") << true << qint64(3);
    }
    void refusedBeforeBalancing()
    {
        QFETCH(QString, text);
        QFETCH(bool, outside);
        QFETCH(qint64, code);
        KXQRPosition position = flatCardPosition();
        if (outside) // the card sits 100 pixels further right than the picture shows
            for (auto [get, set] : {std::pair {&KXQRPosition::topLeft, &KXQRPosition::setTopLeft},
                                    std::pair {&KXQRPosition::topRight, &KXQRPosition::setTopRight},
                                    std::pair {&KXQRPosition::bottomLeft, &KXQRPosition::setBottomLeft},
                                    std::pair {&KXQRPosition::bottomRight, &KXQRPosition::setBottomRight}}) {
                KXQRPosition::Point p = (position.*get)();
                p.x += 100;
                (position.*set)(p);
            }
        ResultScanHelper helper;
        ScanPointModel *seenModel = nullptr;
        const qint64 result = helper.analysisWithFullImage(flatCard(colorsOf(normalStandards())), text, position,
                                                           [&](qint64, ScanPointModel *model) { seenModel = model; });
        QCOMPARE(result, code);
        if (code == 1) {
            QVERIFY(!seenModel);
        } else {
            QVERIFY(seenModel);
            QCOMPARE(seenModel, helper.scanPointModel());
            QCOMPARE(seenModel->backImage().isNull(), code == 3);
        }
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), code == 0 ? qint64(12) : qint64(0));
    }

    // Reference points that span no quadrilateral put the patches nowhere (infinite or
    // not a number); the range check refuses the card before anything is stored.
    void degenerateReferencePointsGiveCode3_data()
    {
        QTest::addColumn<QList<double>>("points"); // bottom-left, top-left, top-right, alignment
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("four on a line") << QList<double> {100, 100, 200, 200, 300, 300, 400, 400};
        QTest::newRow("three on a line, no alignment") << QList<double> {100, 300, 100, 200, 100, 100, 0, 0};
        QTest::newRow("not a number") << QList<double> {196, 378, nan, 198, 376, 198, 346, 348};
    }
    void degenerateReferencePointsGiveCode3()
    {
        QFETCH(QList<double>, points);
        KXQRPosition position;
        position.setBottomLeft({points[0], points[1]});
        position.setTopLeft({points[2], points[3]});
        position.setTopRight({points[4], points[5]});
        position.setBottomRight({points[6], points[7]});
        ResultScanHelper helper;
        QCOMPARE(helper.analysisWithFullImage(flatCard(colorsOf(normalStandards())), QStringLiteral("A123456789012345"),
                                              position),
                 qint64(KXQRErrorCode2String::CardNotFound));
        QVERIFY(helper.scanPointModel()->backImage().isNull());
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), qint64(0));
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
    }

    void unreadablePictureGivesCode3()
    {
        ResultScanHelper helper;
        QCOMPARE(helper.analysisWithFullImage(QImage(), QStringLiteral("A123456789012345"), flatCardPosition()),
                 qint64(KXQRErrorCode2String::CardNotFound));
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), qint64(0));
    }

    void threeReferencePointsUseTheMadeUpFourth()
    {
        // bottomRight at exactly (0, 0): three points, the model's fourth point.
        KXQRPosition position;
        position.setBottomLeft({19.125, 37.125});
        position.setTopLeft({19.125, 19.125});
        position.setTopRight({37.125, 19.125});
        ResultScanHelper helper;
        helper.getDetectPointPositions(position, QStringLiteral("A123456789012345"));
        const QPointF patch0 = helper.scanPointModel()->points().at(0).position();
        QVERIFY(std::abs(patch0.x() - 2.8777) < 1e-3 && std::abs(patch0.y() + 8.1704) < 1e-3);
        position.setBottomRight({34.125, 34.125});
        helper.getDetectPointPositions(position, QStringLiteral("A123456789012345"));
        QVERIFY(std::abs(helper.scanPointModel()->points().at(0).position().x() - 4.6875) < 1e-4);
        QCOMPARE(helper.scanPointModel()->points().at(11).index(), qint64(11));
        QCOMPARE(helper.scanPointModel()->detectTableModel().qrcode, QStringLiteral("A123456789012345"));
    }

    // A disk that cannot take the detection is told as such (the scan screen shows the
    // code's text), not as a fault of the card ("错误的产品型号", "已失效的产品").
    void aDiskThatCannotStoreIsToldAsSuch_data()
    {
        QTest::addColumn<bool>("full"); // else: the database file cannot be opened
        QTest::newRow("disk full") << true;
        QTest::newRow("database cannot be opened") << false;
    }
    void aDiskThatCannotStoreIsToldAsSuch()
    {
        QFETCH(bool, full);
        const QImage card = flatCard(colorsOf(normalStandards()));
        const QString text = QStringLiteral("A123456789012345");
        const QString path = KXDBManager::kelvuraLocalDB().path();
        QCOMPARE(KXDBManager::getProductIDWithType(text.left(1)) > 0, true); // the card is fine
        ResultScanHelper helper;
        qint64 code = -1;
        if (full) {
            // Every write past the first byte of a file fails, as on a full disk.
            rlimit before {};
            QVERIFY(getrlimit(RLIMIT_FSIZE, &before) == 0);
            const rlimit tiny {1, before.rlim_max};
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            QVERIFY(setrlimit(RLIMIT_FSIZE, &tiny) == 0);
            code = helper.analysisWithFullImage(card, text, flatCardPosition());
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previous);
        } else {
            for (const QString &file : {path, path + "-wal", path + "-shm"})
                QFile::remove(file);
            QVERIFY(QDir().mkdir(path));
            code = helper.analysisWithFullImage(card, text, flatCardPosition());
            QVERIFY(QDir().rmdir(path));
        }
        QCOMPARE(code, qint64(KXQRErrorCode2String::StorageFailed));
        QCOMPARE(KXQRErrorCode2String::descriptionForErrorCode(code),
                 QStringLiteral("存储空间不足或无法写入，检测结果未能保存"));
        if (full)
            QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
    }

    // Each patch is read from the balanced picture at its centre, and its value row
    // keeps the levels read there.
    void valueRowsHoldTheBalancedSamples()
    {
        QImage card = flatCard(colorsOf(normalStandards()));
        // A warm light: the paper reads (255, 230, 200), so blue is the reference and
        // red and green are scaled down.
        for (int y = 0; y < card.height(); ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(card.scanLine(y));
            for (int x = 0; x < card.width(); ++x)
                line[x] = qRgb(qRed(line[x]), qGreen(line[x]) * 230 / 255, qBlue(line[x]) * 200 / 255);
        }
        ResultScanHelper helper;
        QCOMPARE(helper.analysisWithFullImage(card, QStringLiteral("A123456789012345"), flatCardPosition()), qint64(0));
        const QImage balanced = ResultScanHelper::whiteBalancedImage(card);
        QCOMPARE(helper.scanPointModel()->backImage(), balanced);
        const ScanRoad::StoredDetect d = ScanRoad::newestDetect();
        for (int i = 0; i < 12; ++i) {
            const QPointF at = helper.scanPointModel()->points().at(i).position();
            const QColor sample = QWImageExtension::colorAtPosition(balanced, at);
            QCOMPARE(d.rgb.at(i), (QList<qint64> {sample.red(), sample.green(), sample.blue()}));
            QVERIFY(sample.rgb() != card.pixel(int(at.x()), int(at.y())));
        }
    }

    void storedDetection()
    {
        QList<KXDetectItemStandardModel> printed = normalStandards();
        // Patch 9 (item 10) printed at its "中症" standard.
        printed[9] = KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(1, 9)).at(2);
        DetectionHistory::sharedInstance()->items.clear();

        ResultScanHelper helper;
        const QString text = QStringLiteral("A2026121200000042");
        QCOMPARE(helper.analysisWithFullImage(flatCard(colorsOf(printed)), text, flatCardPosition()), qint64(0));

        const ScanRoad::StoredDetect d = ScanRoad::newestDetect();
        QVERIFY(d.id > 0);
        QCOMPARE(d.user_id, qint64(31));
        QCOMPARE(d.home_id, qint64(97));
        QCOMPARE(d.detect_date, QStringLiteral("2026-12-12 09:30:15"));
        // 2000-01-01 to 2026-12-12 09:30:15 in whole 30-day months.
        const qint64 seconds = QDate(2000, 1, 1).daysTo(QDate(2026, 12, 12)) * 86400 + 9 * 3600 + 30 * 60 + 15;
        QCOMPARE(d.detect_age_month, seconds / (30 * 86400));
        QCOMPARE(d.qrcode, text);
        QCOMPARE(d.product_id, qint64(1));
        QCOMPARE(d.detail, QStringLiteral("PellundDetail"));
        QCOMPARE(d.upload_flag, qint64(0));
        QCOMPARE(d.qualified, qint64(0));
        QCOMPARE(d.score, (11 * 100 + printed[9].score) / 12);
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(d.standardIDs.at(i), printed.at(i).ID);
            QCOMPARE(d.rgb.at(i),
                     (QList<qint64> {printed.at(i).standardR, printed.at(i).standardG, printed.at(i).standardB}));
            QCOMPARE(d.valueIDs.at(i), helper.scanPointModel()->points().at(i).detectItemValueID());
        }
        QCOMPARE(helper.scanPointModel()->points().at(9).determine(), QStringLiteral("中症"));
        // The history list was reloaded with the new detection first.
        QVERIFY(!DetectionHistory::sharedInstance()->items.isEmpty());
        QCOMPARE(DetectionHistory::sharedInstance()->items.first()->ID, d.id);
    }

    void unreadableBirthdayGivesAgeZero()
    {
        UserInfoModel::sharedInstance()->birthday = QString();
        ResultScanHelper helper;
        QCOMPARE(helper.analysisWithFullImage(flatCard(colorsOf(normalStandards())), QStringLiteral("A123456789012345"),
                                              flatCardPosition()),
                 qint64(0));
        QCOMPARE(ScanRoad::newestDetect().detect_age_month, qint64(0));
        QCOMPARE(ScanRoad::newestDetect().score, qint64(100));
        QCOMPARE(ScanRoad::newestDetect().qualified, qint64(1));
    }

    void equalStandardsGoToTheLaterRow()
    {
        // Item 1 (patch 0): give its "±" standard the colour of its normal one.
        {
            SqliteDatabase db(ScanRoad::databasePath(), SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral(
                "UPDATE DetectItemStandard SET standard_r = 241, standard_g = 235, standard_b = 205 WHERE id = 12")));
        }
        const QList<KXDetectItemStandardModel> printed = normalStandards();
        QCOMPARE(printed.at(0).ID, qint64(11));
        ResultScanHelper helper;
        QCOMPARE(helper.analysisWithFullImage(flatCard(colorsOf(printed)), QStringLiteral("A123456789012345"),
                                              flatCardPosition()),
                 qint64(0));
        QCOMPARE(ScanRoad::newestDetect().standardIDs.at(0), qint64(12));
        QCOMPARE(helper.scanPointModel()->points().at(0).determine(), QStringLiteral("轻症"));
    }

    // A patch whose DetectItemValue row cannot be written: the patches and the Detect
    // row are one write, so nothing of the card is stored (not the patches before it
    // either); every patch keeps what it matched, none has a row id.
    void unwritableValueRowStoresNothing_data()
    {
        QTest::addColumn<int>("refusedPatch");
        QTest::newRow("first patch") << 0;
        QTest::newRow("sixth patch") << 5;
        QTest::newRow("last patch") << 11;
    }
    void unwritableValueRowStoresNothing()
    {
        QFETCH(int, refusedPatch);
        QList<KXDetectItemStandardModel> printed = normalStandards();
        // The refused patch printed at a standard other than the first, so that its
        // degree word and score are not those of a default patch.
        printed[refusedPatch] =
            KXDBManager::getItemStandardArrayWithItemID(KXDBManager::getItemIDForProduct(1, refusedPatch)).at(2);
        {
            SqliteDatabase db(ScanRoad::databasePath(), SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER refuse_value BEFORE INSERT ON DetectItemValue "
                                           "WHEN (SELECT count(*) FROM DetectItemValue) >= %1 "
                                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                .arg(refusedPatch)));
        }
        DetectionHistory::sharedInstance()->items.clear();

        ResultScanHelper helper;
        QCOMPARE(helper.analysisWithFullImage(flatCard(colorsOf(printed)), QStringLiteral("A123456789012345"),
                                              flatCardPosition()),
                 qint64(KXQRErrorCode2String::ExpiredProduct));
        const QList<KXPoint> &points = helper.scanPointModel()->points();
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(points.at(i).detectItemValueID(), qint64(-1));
            QCOMPARE(points.at(i).standardID(), printed.at(i).ID);
        }
        const KXPoint &refused = points.at(refusedPatch);
        QCOMPARE(refused.itemID(), KXDBManager::getItemIDForProduct(1, refusedPatch));
        QCOMPARE(refused.determine(), printed.at(refusedPatch).determine);
        QCOMPARE(refused.score(), printed.at(refusedPatch).score);
        QCOMPARE(ScanRoad::count(QStringLiteral("DetectItemValue")), qint64(0));
        QCOMPARE(ScanRoad::count(QStringLiteral("Detect")), qint64(0));
        QVERIFY(DetectionHistory::sharedInstance()->items.isEmpty());
    }

    void sampledColourToLevels_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::newRow("8-bit levels come back exactly") << QColor(12, 255, 0, 200) << 12 << 255 << 0;
        QTest::newRow("fractions truncate") << QColor::fromRgbF(0.5f, 0.999f, 0.0021f) << 127 << 254 << 0;
        QTest::newRow("grey") << QColor::fromRgbF(0.2f, 0.2f, 0.2f) << 51 << 51 << 51;
    }
    void sampledColourToLevels()
    {
        QFETCH(QColor, color);
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        KXPoint point;
        QCOMPARE(point.detectItemValueID(), qint64(-1));
        point.setColor(color);
        const std::array<int32_t, 3> rgb = point.rgbValuePointerFromColor();
        QCOMPARE(rgb[0], r);
        QCOMPARE(rgb[1], g);
        QCOMPARE(rgb[2], b);
    }

    void picturesCrossIntoTheLibraryAsRGBA_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("RGB32 (camera BGRA)") << int(QImage::Format_RGB32);
        QTest::newRow("ARGB32 premultiplied") << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGBA8888") << int(QImage::Format_RGBA8888);
        QTest::newRow("RGB888") << int(QImage::Format_RGB888);
    }
    void picturesCrossIntoTheLibraryAsRGBA()
    {
        QFETCH(int, format);
        QImage source(7, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x)
                source.setPixel(x, y, qRgb(10 + 30 * x, 200 - 20 * y, 5 + x + y));
        const QImage picture = source.convertToFormat(QImage::Format(format));
        const PixelBuffer buffer = ResultScanHelper::pixelBufferFromImage(picture);
        QCOMPARE(buffer.width(), 7);
        QCOMPARE(buffer.height(), 3);
        QCOMPARE(buffer.pixel(2, 1), PixelBuffer::pack(70, 180, 8, 255));

        const QImage balanced = ResultScanHelper::whiteBalancedImage(picture);
        const PixelBuffer expected = WhiteBalance::getWhiteBalance(buffer);
        QCOMPARE(balanced.size(), picture.size());
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 7; ++x) {
                const uint32_t w = expected.pixel(x, y);
                QCOMPARE(balanced.pixel(x, y), qRgba(int(PixelBuffer::channel(w, 0)), int(PixelBuffer::channel(w, 1)),
                                                     int(PixelBuffer::channel(w, 2)), 255));
            }
    }

    void translucentPixelsStayPremultiplied()
    {
        QImage picture(2, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, qRgba(200, 100, 50, 128));
        picture.setPixel(1, 0, qRgba(255, 255, 255, 255));
        const PixelBuffer buffer = ResultScanHelper::pixelBufferFromImage(picture);
        QCOMPARE(PixelBuffer::channel(buffer.pixel(0, 0), 0),
                 uint32_t(qPremultiply(qRgba(200, 100, 50, 128)) >> 16 & 0xFF));
        QCOMPARE(PixelBuffer::channel(buffer.pixel(0, 0), 3), uint32_t(128));
        QVERIFY(ResultScanHelper::whiteBalancedImage(QImage()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestResultScanHelper)
#include "tst_resultscanhelper.moc"
