#pragma once

// The road of one scanned card as the scan screen drives it, for tests and the
// scan benchmark, without the screen: the screen's geometry (ScanGeometry: the
// squares, the point mapping and the cut-outs), decoding the QR square as the
// capture does, and running the card analysis. Header only; reads the stored rows
// back for checks.

#include "detect/ResultScanHelper.h"
#include "detect/ScanGeometry.h"
#include "detect/ZXCapture.h"
#include "detect/analysis/KXQRPosition.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/QRDecoder.h"
#include "platform/SqliteDatabase.h"
#include "platform/VideoDataOutput.h"
#include "store/KXDBManager.h"
#include "support/TestHome.h"
#include "support/TestWaits.h"
#include "util/QWImageExtension.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QThread>
#include <QTransform>

namespace ScanRoad {

// The setting of one analysis test: a fresh home with the seed database, the clock at
// 2026-12-12 09:30:15 and a current user with the given ids and birthday. The user
// is forgotten again when it goes.
class Home
{
public:
    Home(qint64 userID, qint64 memberID, const QString &birthday)
    {
        m_home.installSeedDatabase();
        UserInfoModel::resetSharedInstanceForTesting();
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->ID = userID;
        user->memberID = memberID;
        user->birthday = birthday;
        AppEnvironment::setNow(QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15)));
    }
    ~Home() { UserInfoModel::resetSharedInstanceForTesting(); }
    Home(const Home &) = delete;
    Home &operator=(const Home &) = delete;

    TestHome &testHome() { return m_home; }

private:
    TestHome m_home;
};

// The scan screen's geometry (ScanGeometry): a view of viewSize points showing
// frames of frameSize pixels; scan square 250 points, QR square 120 points, both
// centred.
using Geometry = ScanGeometry;

inline Geometry phoneGeometry(QSize frameSize = QSize(1080, 1920), QSizeF viewSize = QSizeF(320, 568),
                              double qrSquarePoints = ScanGeometry::kQRSquarePoints)
{
    return ScanGeometry(viewSize, frameSize, qrSquarePoints);
}

// The decoder's points as the capture hands them over (single precision).
inline QList<ZXResultPoint> resultPoints(const QList<QPointF> &points)
{
    QList<ZXResultPoint> out;
    for (const QPointF &p : points)
        out.append(ZXResultPoint {float(p.x()), float(p.y())});
    return out;
}

inline KXQRPosition getPointFromZXResult(const Geometry &g, const QList<QPointF> &points)
{
    return g.getPointFromZXResult(resultPoints(points));
}

struct Outcome
{
    bool decoded = false;
    QRDecodeResult decode;
    KXQRPosition position;
    QImage scanImage;
    qint64 code = -1;
    QList<KXPoint> points; // the analysed patches (empty when no model was built)
    KXDetectTableModel detect;
};

// The whole road on an upright frame. Without a decoded code with three or more
// points the analysis does not run (code stays -1).
// maxPoints below 4 drops the decoder's later points (as when no alignment pattern
// was found).
inline Outcome run(const QImage &uprightFrame, const Geometry &g = phoneGeometry(), int maxPoints = 4)
{
    Outcome out;
    const QImage qrImage = QWImageExtension::getSubImage(uprightFrame, g.qrScanRect());
    out.decode = QRDecoder::decode(qrImage);
    out.decoded = out.decode.success && out.decode.points.size() >= 3;
    if (!out.decoded)
        return out;
    out.scanImage = g.getScannedImage(uprightFrame);
    out.position = getPointFromZXResult(g, out.decode.points.mid(0, maxPoints));
    ResultScanHelper helper;
    out.code =
        helper.analysisWithFullImage(out.scanImage, out.decode.text, out.position, [&](qint64, ScanPointModel *model) {
            if (model) {
                out.points = model->points();
                out.detect = model->detectTableModel();
            }
        });
    return out;
}

// Waits, without running the event loop, until the capture's queue has handled n
// frames: their results then wait for the main thread. False after the tests' wait floor.
inline bool waitUntilHandled(ZXCapture *capture, quint64 n)
{
    QElapsedTimer t;
    t.start();
    while (capture->output()->framesHandled() < n) {
        if (t.elapsed() > TestWaits::kMinimumTryMs)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// --- the stored rows -------------------------------------------------------------

struct StoredDetect
{
    qint64 id = -1;
    qint64 user_id = 0, home_id = 0, detect_age_month = 0, product_id = 0, qualified = 0, score = 0, upload_flag = 0;
    QString detect_date, qrcode, detail;
    QList<qint64> valueIDs;    // value_id1..12
    QList<qint64> standardIDs; // standard_id of each value row, -1 when the row is missing
    QList<QList<qint64>> rgb;  // value_r, value_g, value_b of each value row
};

inline QString databasePath()
{
    SqliteDatabase db = KXDBManager::kelvuraLocalDB();
    return db.path();
}

inline qint64 count(const QString &table)
{
    SqliteDatabase db(databasePath(), SqliteDatabase::ReadOnly);
    SqliteStatement s = db.prepare(QStringLiteral("SELECT count(*) FROM ") + table);
    return s.step() == SqliteStatement::Row ? s.columnInt64(0) : -1;
}

// The newest Detect row with its value rows; id -1 when there is none.
inline StoredDetect newestDetect()
{
    StoredDetect d;
    SqliteDatabase db(databasePath(), SqliteDatabase::ReadOnly);
    SqliteStatement s = db.prepare(QStringLiteral("SELECT * FROM Detect ORDER BY id DESC LIMIT 1"));
    if (s.step() != SqliteStatement::Row)
        return d;
    const auto i64 = [&](const char *name) { return s.columnInt64(s.columnIndex(QString::fromLatin1(name))); };
    const auto text = [&](const char *name) { return s.columnText(s.columnIndex(QString::fromLatin1(name))); };
    d.id = i64("id");
    d.user_id = i64("user_id");
    d.home_id = i64("home_id");
    d.detect_age_month = i64("detect_age_month");
    d.product_id = i64("product_id");
    d.qualified = i64("qualified");
    d.score = i64("score");
    d.upload_flag = i64("upload_flag");
    d.detect_date = text("detect_date");
    d.qrcode = text("qrcode");
    d.detail = text("detail");
    for (int i = 1; i <= 12; ++i)
        d.valueIDs.append(s.columnInt64(s.columnIndex(QStringLiteral("value_id%1").arg(i))));
    SqliteStatement v =
        db.prepare(QStringLiteral("SELECT standard_id, value_r, value_g, value_b FROM DetectItemValue WHERE id = ?"));
    for (qint64 id : d.valueIDs) {
        v.reset();
        v.bind(1, id);
        if (v.step() == SqliteStatement::Row) {
            d.standardIDs.append(v.columnInt64(0));
            d.rgb.append(QList<qint64> {v.columnInt64(1), v.columnInt64(2), v.columnInt64(3)});
        } else {
            d.standardIDs.append(-1);
            d.rgb.append(QList<qint64>());
        }
    }
    return d;
}

} // namespace ScanRoad
