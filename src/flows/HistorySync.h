#pragma once

#include "model/ScannedResult.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>

// Copies the detections that the customer/detection server holds and the phone does
// not yet hold into the local detection database, for the signed-in user.
//
// The reply is outside input, and so are the account ids its records name: a record
// is stored under the account that asked for the list (its ID when the request
// went out), and a record naming another account is skipped, never stored where
// that account would find it later on this phone.
//
// The server lists the user's detections ("/detect/getDetect", newest first). The
// records of the account that are new to the phone are taken, newest first, and
// handed to the store in the reverse order (the oldest first). New means that the
// phone neither holds the card nor had it deleted by the user here
// (KXDBManager::heldOrDeletedQRCodes, read when the request goes out); a card the
// reply names twice is taken once. The walk does not stop at the newest local
// detection: a card read here may reach the server before the phone's first
// synchronisation (read offline, or the first synchronisation failed), and the
// account's older records must still come. The order in which records are stored
// does not matter to what the user sees: the store reads detections by their dates.
//
// One synchronisation takes at most kMaxRecordsPerReply new records, in one
// transaction; the reply is read only until it has given that many (records held
// already are looked at, not read whole). A server that lists more fills a new
// phone over successive synchronisations, the newest first; a reply of thousands of
// records (a server that lists every detection ever made, or anything that answers
// in its place) costs no more stored rows per synchronisation than the bound. The
// store keeps its own rules: values under local ids, each record all or nothing, and
// a record whose qrcode the user already has or deleted here, or without a user id,
// is skipped. The store announces what it stored (StoreEvents::detectionsChanged).
//
// Whatever the reply, DetectionHistory is restored afterwards and the completion runs,
// so the caller can reload: a failed reply (transport error or another code) writes
// the debug line "Fetch history items fail." and stores nothing; a reply without its
// list stores nothing. The chain holds nothing of its caller: the records are stored
// and the list restored also when the screen that started it has gone.
class HistorySync
{
public:
    // The most new records one synchronisation stores: twice the stand-in's reply, a
    // page of 100.
    static constexpr int kMaxRecordsPerReply = 200;

    struct Outcome
    {
        bool answered = false; // the server answered with its success code
        bool hadList = false;  // ... and with the list of detections
        QString failure;       // the failure text when it did not answer (null when none)
        int taken = 0;         // new records handed to the store
    };
    using Completion = std::function<void(const Outcome &outcome)>;

    // Runs the synchronisation for the current user (UserInfoModel). Without a
    // sign-in token nothing is requested and the completion runs at once with a
    // failure (the list is not restored).
    static void fetchHistoryItemsFromServer(Completion done = {});

    // The records of a reply to store for the account userID, in the order to store
    // them: the reply's first kMaxRecordsPerReply records of the account that are new
    // to the phone (their card not in held, nor taken before in this reply), the last
    // of them first. A record naming another account than userID is passed over as if
    // the reply did not hold it; a record naming none, or without a card, is left to
    // the store, which skips it or stores it.
    static QList<ScannedResult> recordsToStore(const QList<ScannedResult> &reply, qint64 userID,
                                               const QSet<QString> &held = {});
    // The same choice, record by record (for the reading of the reply): true for a
    // record to take. Each filter remembers the cards it took.
    static ScannedResult::RecordFilter newRecordsFilter(qint64 userID, const QSet<QString> &held);
};
