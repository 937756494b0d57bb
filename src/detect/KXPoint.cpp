#include "detect/KXPoint.h"

#include "detect/analysis/getResultId.h"
#include "store/KXDBManager.h"

#include <vector>

std::array<int32_t, 3> KXPoint::rgbValuePointerFromColor() const
{
    if (!m_color.isValid())
        return {0, 0, 0};
    // The components in double precision (QColor's float accessors would lose the
    // exact value / 255 of an 8-bit pixel and truncate one level low).
    const QRgba64 rgba = m_color.rgba64();
    const auto channel = [](quint16 component) { return static_cast<int32_t>(double(component) / 65535.0 * 255.0); };
    return {channel(rgba.red()), channel(rgba.green()), channel(rgba.blue())};
}

bool KXPoint::doDatabaseAction()
{
    m_itemID = KXDBManager::getItemIDForProduct(m_productID, m_index);

    const QList<KXDetectItemStandardModel> standards = KXDBManager::getItemStandardArrayWithItemID(m_itemID);
    if (standards.isEmpty())
        return false;

    std::vector<StandardRecord> records;
    records.reserve(size_t(standards.size()));
    for (const KXDetectItemStandardModel &standard : standards)
        records.push_back({int32_t(standard.ID), int32_t(standard.standardR), int32_t(standard.standardG),
                           int32_t(standard.standardB)});

    const std::array<int32_t, 3> rgb = rgbValuePointerFromColor();
    const int32_t nearest = getResultId::getResult(rgb.data(), records.data(), int32_t(records.size()));
    const KXDetectItemStandardModel &standard = standards.at(nearest);

    m_standardID = standard.ID;
    m_determine = standard.determine;
    m_score = standard.score;
    return true;
}
