#pragma once

#include <QObject>

// One signal for each change of the data that several screens show: the stored
// detections of a user and the current user. Each is emitted once, where the change
// happens (KXDBManager for detections, UserInfoModel for the user), after the change
// is complete; screens and lists listen instead of re-reading on every appearance.
//
// The notifier lives on the main thread: listeners there are called directly, from
// inside the change, before the caller's own follow-up (the scan, for example,
// restores DetectionHistory after the Detect row is written). A listener that reads
// DetectionHistory rather than the store connects with Qt::QueuedConnection, so it
// reads after that follow-up. The named notifications (AppKeys.h) are still posted
// where they always were.
//
// It sits in model/, not store/, because the current user (UserInfoModel) lives here
// and the store is built on top of this library.
class StoreEvents : public QObject
{
    Q_OBJECT
public:
    explicit StoreEvents(QObject *parent = nullptr);

signals:
    // Stored detections of that user changed: a new detection stored, one deleted,
    // server history stored, or the cache cleared (once for each user who had any).
    void detectionsChanged(qint64 userID);
    // The current user changed: saved (sign-in, profile or field replaced) or reset
    // (sign-out).
    void currentUserChanged();
    // The signed-in account changed: a sign-out, or a sign-in of another account than
    // the one signed in before (or of any account after a sign-out). Emitted right
    // after the currentUserChanged of that change; a save of the same account's
    // fields does not emit it. Screens that show an account's data leave on it.
    void accountChanged();
};

// The process-wide notifier, created on first use and living on the main thread.
StoreEvents *storeEvents();
