#pragma once

#include <QString>

// One row of the history: the score, the date as stored and the degree word.
struct HistoryCellModel
{
    qint64 score = 0;
    QString dateString;
    QString healthStatus;
};
