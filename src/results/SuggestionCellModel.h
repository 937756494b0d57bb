#pragma once

#include <QString>

// The next-check row: days since the detection ("%d天"), how many checks are advised
// and the suggested date ("yyyy-MM-dd"). Both texts are absent without a detection.
struct SuggestionCellModel
{
    QString detectInterval;
    qint64 times = 0;
    QString dateString;
};
