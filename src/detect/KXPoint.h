#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <array>
#include <cstdint>

// One colour patch of a scanned card: where it lies in the card picture, the colour
// sampled there, and what it matched. It samples nothing itself; it matches its
// colour against its test item's standards. Its DetectItemValue row is written with
// the detection's Detect row (ScanPointModel::save2DetectTable).
class KXPoint
{
public:
    KXPoint() = default;

    // Looks up the patch's item and standards, picks the nearest standard and takes
    // over its id, degree word and score. True when the patch was matched.
    bool doDatabaseAction();

    // The sampled colour as red, green, blue 0..255 (each component x 255.0, truncated).
    std::array<int32_t, 3> rgbValuePointerFromColor() const;

    QPointF position() const { return m_position; }
    void setPosition(const QPointF &position) { m_position = position; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }
    qint64 productID() const { return m_productID; }
    void setProductID(qint64 productID) { m_productID = productID; }
    qint64 itemID() const { return m_itemID; }
    void setItemID(qint64 itemID) { m_itemID = itemID; }
    // The matched standard's id; 0 until matched.
    qint64 standardID() const { return m_standardID; }
    // The DetectItemValue row of the patch; -1 until the detection is stored.
    qint64 detectItemValueID() const { return m_detectItemValueID; }
    void setDetectItemValueID(qint64 id) { m_detectItemValueID = id; }
    QString determine() const { return m_determine; }
    void setDetermine(const QString &determine) { m_determine = determine; }
    qint64 score() const { return m_score; }
    void setScore(qint64 score) { m_score = score; }

private:
    QPointF m_position;
    QColor m_color;
    qint64 m_index = 0;
    qint64 m_productID = 0;
    qint64 m_itemID = 0;
    qint64 m_standardID = 0;
    qint64 m_detectItemValueID = -1;
    QString m_determine;
    qint64 m_score = 0;
};
