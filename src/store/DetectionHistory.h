#pragma once

#include "model/DetectResultModel.h"

#include <QList>

// The signed-in user's newest stored detections, newest first, in one list for the
// whole process. restore() reads the ten newest again; between restores the history
// screen appends older pages and removes deleted detections, so it may hold more.
//
// The list is restored by the roads that change the stored detections, right after
// their change (a new detection, the history synchronisation, the cache clearing),
// not by listening to detectionsChanged: a deletion keeps the pages the history
// screen appended.
//
// It does follow the current user: when currentUserChanged brings an account id other
// than the one the list was read for (a sign-in, a sign-out, another account), the
// list is restored at once, so nobody sees the detections of the person before them.
// A change of the same user (a profile field, the avatar) leaves the list and its
// appended pages alone. Screens that show the list learn of a change from
// detectionsChanged or currentUserChanged and read the list once the road is done
// (queued, see StoreEvents.h).
//
// At each detectionsChanged of its user the list's detections take their upload
// state from the store (uploadPending, uploadRefusal), before any queued listener
// reads them.
class DetectionHistory
{
public:
    // The process-wide list, created and restored on first use.
    static DetectionHistory *sharedInstance();

    // Replaces items with the current user's ten newest stored detections.
    void restore();

    // The account id the list was last read for.
    qint64 userID() const { return m_userID; }
    // False when the last restore could not open or read the database (a full disk,
    // a read-only home): an empty list then does not mean that there are no records.
    bool readable() const { return m_readable; }

    QList<DetectResultModelPtr> items;

private:
    DetectionHistory() = default;
    void refreshUploadState();

    qint64 m_userID = 0;
    bool m_readable = true;
};
