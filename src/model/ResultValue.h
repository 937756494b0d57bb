#pragma once

#include <QString>

// One test item of a stored detection, as the result screens show it.
class ResultValue
{
public:
    QString detectionItem;  // item name
    QString detectionValue; // value label of the matched standard
    QString standardRange;  // normal range followed by its unit
    QString department;
    QString valueDegree; // degree word (Degree.h)
    QString disease_full;
    qint64 item_id = 0;
    qint64 standard_id = 0;
    qint64 value_r = 0;
    qint64 value_g = 0;
    qint64 value_b = 0;
    qint64 spot = 0; // 0 for detections made on this phone

    bool operator==(const ResultValue &other) const = default;
};
