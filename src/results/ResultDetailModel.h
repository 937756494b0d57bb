#pragma once

#include <QString>

// One item of a detail list as four texts. Kept with the detail screen's models; no
// screen creates or reads it.
struct ResultDetailModel
{
    QString detectionItem;
    QString detectionValue;
    QString normalValue;
    QString possibleDisease;
};
