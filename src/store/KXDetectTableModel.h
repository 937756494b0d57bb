#pragma once

#include <QString>

// The Detect row of a new detection, filled by the card analysis.
class KXDetectTableModel
{
public:
    qint64 user_id = 0;
    qint64 home_id = 0;
    QString detect_date; // "yyyy-MM-dd HH:mm:ss"
    qint64 detect_age_month = 0;
    QString qrcode;
    qint64 product_id = 0;
    QString detail;
    // DetectItemValue ids in patch order
    qint64 value_id1 = 0;
    qint64 value_id2 = 0;
    qint64 value_id3 = 0;
    qint64 value_id4 = 0;
    qint64 value_id5 = 0;
    qint64 value_id6 = 0;
    qint64 value_id7 = 0;
    qint64 value_id8 = 0;
    qint64 value_id9 = 0;
    qint64 value_id10 = 0;
    qint64 value_id11 = 0;
    qint64 value_id12 = 0;
    qint64 qualified = 0;
    qint64 score = 0;
    qint64 upload_flag = 0;

    static constexpr int kValueCount = 12;
    // value_id1 to value_id12 by patch index (0 to 11).
    qint64 &valueID(int index);
    qint64 valueID(int index) const;
};

inline constexpr qint64 KXDetectTableModel::*kDetectValueIDs[KXDetectTableModel::kValueCount] = {
    &KXDetectTableModel::value_id1,  &KXDetectTableModel::value_id2,  &KXDetectTableModel::value_id3,
    &KXDetectTableModel::value_id4,  &KXDetectTableModel::value_id5,  &KXDetectTableModel::value_id6,
    &KXDetectTableModel::value_id7,  &KXDetectTableModel::value_id8,  &KXDetectTableModel::value_id9,
    &KXDetectTableModel::value_id10, &KXDetectTableModel::value_id11, &KXDetectTableModel::value_id12,
};

inline qint64 &KXDetectTableModel::valueID(int index)
{
    return this->*kDetectValueIDs[index];
}

inline qint64 KXDetectTableModel::valueID(int index) const
{
    return this->*kDetectValueIDs[index];
}
