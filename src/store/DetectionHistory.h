#pragma once

#include "model/DetectResultModel.h"

#include <QList>

// The signed-in user's newest stored detections, newest first, in one list for the
// whole process. restore() reads the ten newest again; between restores the history
// screen appends older pages and removes deleted detections, so it may hold more.
//
// The list is restored by the roads that change the stored detections, right after
// their change (a new detection, the history synchronisation, the cache clearing),
// not by listening to storeEvents(): a deletion keeps the pages the history screen
// appended, and signing in or out leaves the list of the previous user until the
// next restore. Screens that show the list learn of a change from detectionsChanged
// and read the list once the road is done (see StoreEvents.h).
class DetectionHistory
{
public:
    // The process-wide list, created and restored on first use.
    static DetectionHistory *sharedInstance();

    // Replaces items with the current user's ten newest stored detections.
    void restore();

    QList<DetectResultModelPtr> items;

private:
    DetectionHistory() = default;
};
