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
};
