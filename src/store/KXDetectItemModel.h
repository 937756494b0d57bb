#pragma once

#include <QString>

// One SysDetectItem row: a test item with the texts shown with a result.
class KXDetectItemModel
{
public:
    qint64 ID = 0;
    QString item;
    QString reaction;
    QString itemHint;
    QString department;
    QString diseaseFull;
    QString standardRange; // normal range followed directly by its unit
    qint64 diseaseId = 0;
};
