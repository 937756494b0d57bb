#pragma once

#include "model/DetectResultModel.h"
#include "model/ScannedResult.h"

#include <QString>
#include <functional>

// Sends stored detections to the customer/detection server: the detection with its
// twelve item values in the order the detail table shows them (most severe first,
// each value with id 0), then, when the server has taken it, the record of the card
// ("/index/InsertRecord", sent through KXNetworkManager with the card's QR text).
//
// A detection is acknowledged when both steps succeeded and the server's reply to the
// first names what it stored: a result with the id the server gave the detection
// (a number above 0) and, when it names a card, this detection's card; a record reply
// that names another card does not count either. Its upload_flag is then set
// (KXDBManager::setUploadAcknowledged). A success that names nothing, or another
// card, leaves the detection pending.
//
// A detection the server refuses for good (its answer for data it never takes, code
// kInvalidDataCode: a score out of range, a card text longer than it keeps) is marked
// refused with the server's reason (KXDBManager::setUploadRefused) and never sent
// again; so is one whose stored values are missing (DetectResultModel::valuesMissing),
// which is not sent as zeros. Everything else (no connection, a status outside
// 200-299, a busy server, an ended session) leaves it pending. These marks are the
// only changes an upload makes to the database.
//
// A detection read on this phone stays pending until then and is sent again, once
// each time, when the application starts, when its account signs in and when another
// request to the detection server succeeds (watchPendingUploads), and right after a
// scan stores it (sendPendingUploads). Uploads go only with the token of the account
// that owns the rows. One detection is never in flight twice, also not from two
// copies of the application on one home: a stored detection is sent only under a
// lock file of its own beside the database (QLockFile; the lock of a process that
// ended is taken over), and only when the store still has it pending once the lock is
// held. The server keeps one detection and one record per card, so a detection sent
// again after its reply was lost is not stored twice.
//
// An upload failure writes the debug line "Upload scanned result fail.". The chain
// holds nothing of its caller, so it runs to its end when the screen that started it
// has gone; a caller that wants the outcome guards its own objects in the completion
// (QPointer).
class DetectionUpload
{
public:
    struct Outcome
    {
        enum Step {
            Done,         // uploaded and the record inserted
            Upload,       // the upload failed (nothing further was sent)
            InsertRecord, // uploaded, but the record insertion failed
            InFlight,     // the detection was already being sent (here or by another
                          // copy of the application): nothing was sent
            NotPending,   // the stored detection is no longer waiting (acknowledged or
                          // refused meanwhile): nothing was sent
        };
        Step failedStep = Done;
        QString failure; // the failure text of that step (null when the server gave none)
        // The detection was marked as never to be sent (the server refused it for good,
        // or its values are missing).
        bool refused = false;

        bool succeeded() const { return failedStep == Done; }
    };
    using Completion = std::function<void(const Outcome &outcome)>;

    // At most this many pending detections are sent at each occasion, newest first.
    static constexpr int kPendingBatch = 10;
    // The server's code for data it does not take (a refusal for good).
    static inline const QString kInvalidDataCode = QStringLiteral("10001");

    // The server form of a stored detection: user_id, qualified, product_id and
    // detect_age_month read from their decimal texts (the last three as 32-bit
    // values), the date, QR text, detail, home id and score as they are, and one
    // DetailValue for each of the first twelve items of detailResults, in that order.
    static ScannedResult scannedResultFrom(const DetectResultModel &detection);

    // Uploads the detection with the token, then inserts the card's record; a stored
    // detection (ID above 0) is marked acknowledged when both succeeded, or refused
    // (see above). A detection with fewer than twelve items is not sent (the server
    // takes only twelve values); that counts as a failed upload. True when a request
    // went out.
    static bool uploadResult(const DetectResultModel &detection, const QString &token, Completion done = {});

    // Sends up to kPendingBatch of the signed-in account's pending detections (none
    // when nobody is signed in), skipping those already in flight. The number sent.
    // A refused detection is no longer pending, so it never holds back older ones.
    static int sendPendingUploads();
    // True while the stored detection is being sent by this process.
    static bool isUploading(const DetectResultModel &detection);
    // The lock file that claims a stored detection while a process sends it.
    static QString lockFilePath(const DetectResultModel &detection);

    // Sends the pending detections now (sendPendingUploads) and, from the first call
    // on, at each sign-in and after each request to the detection server that
    // succeeds other than the upload's own two. Called at each launch.
    static void watchPendingUploads();
};
