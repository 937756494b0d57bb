#pragma once

#include "model/ResultValue.h"

#include <QFont>
#include <QList>
#include <array>

// The four columns of the result detail table (item, value, normal range,
// department), shared by its header and its rows, for a table of a given width.
//
// One rule at every width: each column first gets what its texts need whole, on
// their chips and under the item's question mark, then what is left is shared in the
// laid-out proportions (92, 120, 96 and 117 points), so a table of 425 points has the
// laid-out columns and a wider one widens all four alike; the columns fill the
// table, the last one to its edge. A header title longer than its column wraps onto
// a second line. Only texts that cannot fit side by side at all are cut.
struct ResultDetailColumns
{
    static constexpr int kCount = 4;
    static constexpr std::array<int, kCount> kLaidOut = {92, 120, 96, 117};
    static constexpr int kChipMargin = 4;     // between a chip and its column's edges
    static constexpr int kQuestionMarkSize = 17;
    // From the item's box to its column's right edge: a gap, the question mark, a margin.
    static constexpr int kItemBoxTrail = kChipMargin + 2 + kQuestionMarkSize + 3;

    std::array<int, kCount> x {};
    std::array<int, kCount> width {};

    // Fonts of the chips' texts and of the header's titles.
    static QFont chipFont();
    static QFont headerFont();

    // What each column needs for the header's titles and these rows' texts.
    static std::array<int, kCount> needs(const QList<ResultValue> &rows);
    // The columns of a table this wide.
    static ResultDetailColumns forWidth(int tableWidth, const std::array<int, kCount> &needs);
};
