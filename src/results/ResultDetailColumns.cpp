#include "results/ResultDetailColumns.h"

#include "model/Degree.h"

#include <QApplication>
#include <QFontMetrics>

namespace {
// Room around a chip's text, and the item box's laid-out width.
constexpr int kTextInset = 6;
constexpr int kItemBoxWidth = 66;

const std::array<QString, ResultDetailColumns::kCount> &titles()
{
    static const std::array<QString, ResultDetailColumns::kCount> t = {
        QStringLiteral("检测项"), QStringLiteral("检测值"), QStringLiteral("正常值"), QStringLiteral("建议就诊科室")};
    return t;
}
} // namespace

QFont ResultDetailColumns::chipFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(12);
    return f;
}

QFont ResultDetailColumns::headerFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(13);
    return f;
}

std::array<int, ResultDetailColumns::kCount> ResultDetailColumns::needs(const QList<ResultValue> &rows)
{
    const QFontMetrics chip(chipFont());
    const QFontMetrics header(headerFont());
    std::array<int, kCount> widest {};
    for (const ResultValue &row : rows) {
        const QString department = row.valueDegree == Degree::normal ? QStringLiteral("---") : row.department;
        const std::array<QString, kCount> texts = {row.detectionItem, row.detectionValue, row.standardRange, department};
        for (int i = 0; i < kCount; ++i)
            widest[i] = std::max(widest[i], chip.horizontalAdvance(texts[i]));
    }
    std::array<int, kCount> out {};
    for (int i = 0; i < kCount; ++i) {
        // A title may take two lines: its longer half must fit.
        const QString &title = titles()[i];
        const int titleNeed = header.horizontalAdvance(title.left((title.size() + 1) / 2)) + kTextInset;
        const int chipNeed = widest[i] + kTextInset + 2 * kChipMargin;
        out[i] = std::max(titleNeed, chipNeed);
    }
    // The item's box (as laid out, or wider for a longer name) with the question mark
    // beside it.
    out[0] = std::max(out[0], std::max(widest[0] + kTextInset, kItemBoxWidth) + kItemBoxTrail);
    return out;
}

ResultDetailColumns ResultDetailColumns::forWidth(int tableWidth, const std::array<int, kCount> &needs)
{
    ResultDetailColumns c;
    const int total = std::max(0, tableWidth);
    // Columns that need more than their share keep what they need; the others share
    // the rest in the laid-out proportions, until no share falls short of a need.
    std::array<bool, kCount> fixed {};
    std::array<double, kCount> w {};
    int needed = 0;
    for (int n : needs)
        needed += n;
    if (needed >= total) {
        for (int i = 0; i < kCount; ++i)
            w[i] = needed > 0 ? double(needs[i]) * total / needed : double(total) / kCount;
    } else {
        for (bool changed = true; changed;) {
            changed = false;
            double left = total;
            double weight = 0;
            for (int i = 0; i < kCount; ++i) {
                if (fixed[i])
                    left -= needs[i];
                else
                    weight += kLaidOut[i];
            }
            for (int i = 0; i < kCount; ++i) {
                w[i] = fixed[i] ? needs[i] : left * kLaidOut[i] / weight;
                if (!fixed[i] && w[i] < needs[i]) {
                    fixed[i] = true;
                    changed = true;
                }
            }
        }
    }
    int at = 0;
    for (int i = 0; i < kCount; ++i) {
        c.x[i] = at;
        c.width[i] = i + 1 < kCount ? int(w[i]) : total - at;
        at += c.width[i];
    }
    return c;
}
