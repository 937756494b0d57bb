#pragma once

#include <QString>

// The score-ring row of a detection: its score, the degree of its most severe item
// (a shown degree word) and that item's name followed by its value.
struct HealthStatusCellModel
{
    qint64 healthScore = 0;
    QString previousResult;
    QString healthDegree;
};
