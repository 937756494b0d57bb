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
// A detection is acknowledged when both steps succeeded: its upload_flag is then set
// (KXDBManager::setUploadAcknowledged), which is the only change an upload makes to
// the database. A detection read on this phone stays pending until then and is sent
// again, once each time, when the application starts, when its account signs in and
// when another request to the detection server succeeds (watchPendingUploads), and
// right after a scan stores it (sendPendingUploads). Uploads go only with the token
// of the account that owns the rows; one detection is never in flight twice. The
// server keeps one detection and one record per card, so a detection sent again
// after its reply was lost is not stored twice.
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
            InFlight,     // the detection was already being sent: nothing was sent
        };
        Step failedStep = Done;
        QString failure; // the failure text of that step (null when the server gave none)

        bool succeeded() const { return failedStep == Done; }
    };
    using Completion = std::function<void(const Outcome &outcome)>;

    // At most this many pending detections are sent at each occasion, newest first.
    static constexpr int kPendingBatch = 10;

    // The server form of a stored detection: user_id, qualified, product_id and
    // detect_age_month read from their decimal texts (the last three as 32-bit
    // values), the date, QR text, detail, home id and score as they are, and one
    // DetailValue for each of the first twelve items of detailResults, in that order.
    static ScannedResult scannedResultFrom(const DetectResultModel &detection);

    // Uploads the detection with the token, then inserts the card's record; a stored
    // detection (ID above 0) is marked acknowledged when both succeeded. A detection
    // with fewer than twelve items is not sent (the server takes only twelve values);
    // that counts as a failed upload.
    static void uploadResult(const DetectResultModel &detection, const QString &token, Completion done = {});

    // Sends up to kPendingBatch of the signed-in account's pending detections (none
    // when nobody is signed in), skipping those already in flight. The number sent.
    static int sendPendingUploads();
    // True while the stored detection is being sent.
    static bool isUploading(const DetectResultModel &detection);

    // Sends the pending detections now (sendPendingUploads) and, from the first call
    // on, at each sign-in and after each request to the detection server that
    // succeeds other than the upload's own two. Called at each launch.
    static void watchPendingUploads();
};
