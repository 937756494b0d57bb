#pragma once

#include <QString>

// One row of the history: the score, the date as stored, the degree word and whether
// the server has yet to acknowledge the detection.
struct HistoryCellModel
{
    qint64 score = 0;
    QString dateString;
    QString healthStatus;
    bool uploadPending = false;
};
