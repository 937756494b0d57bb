#include "support/SampleCards.h"

#include "platform/SqliteDatabase.h"
#include "support/DetectionFixtures.h"

namespace SampleCards {

QList<Card> cards()
{
    const QList<qint64> normal = DetectionFixtures::normalStandards();
    QList<qint64> mild = normal;
    mild[0] = 13;  // 白细胞 +: stored 中症
    mild[5] = 63;  // 潜血 +: stored 中症
    mild[11] = 123; // 微量白蛋白 80: stored 中症
    QList<qint64> severe = normal;
    severe[3] = 45; // 蛋白质 +++: 重症
    severe[5] = 63; // 潜血 +: stored 中症
    severe[7] = 84; // 酮体 ++: 重症
    severe[9] = 105; // 葡萄糖 +++: 重症
    return {
        {QStringLiteral("1-normal.jpg"), QStringLiteral("A20261212SAMPLE000001"), normal, {}},
        {QStringLiteral("2-mild.jpg"), QStringLiteral("A20261212SAMPLE000002"), mild,
         {QStringLiteral("白细胞: 轻症"), QStringLiteral("潜血: 轻症"), QStringLiteral("微量白蛋白: 轻症")}},
        {QStringLiteral("3-severe.jpg"), QStringLiteral("A20261212SAMPLE000003"), severe,
         {QStringLiteral("蛋白质: 重症"), QStringLiteral("潜血: 轻症"), QStringLiteral("酮体: 重症"),
          QStringLiteral("葡萄糖: 重症")}},
    };
}

QString folder()
{
    return QStringLiteral(KELVURA_SOURCE_DIR "/resources/sample-cards");
}

QImage picture(const Card &card, const QString &seedPath, QString *error)
{
    TestCardOptions o;
    o.text = card.serial;
    {
        SqliteDatabase seed(seedPath, SqliteDatabase::ReadOnly);
        SqliteStatement colour =
            seed.prepare(QStringLiteral("SELECT standard_r, standard_g, standard_b FROM DetectItemStandard WHERE id = ?"));
        for (qint64 standard : card.standards) {
            colour.reset();
            colour.bind(1, standard);
            if (colour.step() != SqliteStatement::Row) {
                *error = QStringLiteral("the seed database %1 has no standard %2").arg(seedPath).arg(standard);
                return QImage();
            }
            o.patchColors << QColor(int(colour.columnInt64(0)), int(colour.columnInt64(1)), int(colour.columnInt64(2)));
        }
    }
    // Inside the scan square of the phone-sized window, as a hand holds it.
    o.modulePixels = 11;
    o.rotationDegrees = 4;
    o.tiltDegrees = 6;
    o.brightness = 0.96;
    o.blurSigma = 0.7;
    o.noiseSigma = 1.5;
    o.noiseSeed = quint32(card.serial.right(1).toUInt() + 1);
    const TestCardRender render = TestCardRenderer::render(o);
    if (!render.ok) {
        *error = render.error;
        return QImage();
    }
    return render.frame;
}

} // namespace SampleCards
