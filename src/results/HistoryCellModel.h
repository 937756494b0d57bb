#pragma once

#include <QString>

// One row of the history: the score, the date as stored, the degree word, whether
// the server has yet to acknowledge the detection and, when it is never sent, why.
struct HistoryCellModel
{
    qint64 score = 0;
    QString dateString;
    QString healthStatus;
    bool uploadPending = false;
    QString uploadRefusal;
};
