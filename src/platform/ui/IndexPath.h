#pragma once

#include <QHashFunctions>
#include <QMetaType>

// A row of a table: its section and its row inside the section.
struct IndexPath
{
    int section = -1;
    int row = -1;

    constexpr IndexPath() = default;
    constexpr IndexPath(int s, int r)
        : section(s)
        , row(r)
    { }
    constexpr bool isValid() const { return section >= 0 && row >= 0; }
    friend constexpr bool operator==(const IndexPath &a, const IndexPath &b)
    {
        return a.section == b.section && a.row == b.row;
    }
    friend constexpr bool operator!=(const IndexPath &a, const IndexPath &b) { return !(a == b); }
    friend constexpr bool operator<(const IndexPath &a, const IndexPath &b)
    {
        return a.section < b.section || (a.section == b.section && a.row < b.row);
    }
};

inline size_t qHash(const IndexPath &p, size_t seed = 0) noexcept
{
    return qHashMulti(seed, p.section, p.row);
}

Q_DECLARE_METATYPE(IndexPath)
