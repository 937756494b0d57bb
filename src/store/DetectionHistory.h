#pragma once

#include "model/DetectResultModel.h"

#include <QList>

// The signed-in user's newest stored detections, newest first, in one list for the
// whole process. restore() reads the ten newest again; between restores the history
// screen appends older pages and removes deleted detections, so it may hold more.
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
