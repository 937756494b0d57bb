#pragma once

#include "model/DetectResultModel.h"
#include "model/ScannedResult.h"

#include <QString>
#include <functional>

// Sends one stored detection to the customer/detection server: the detection with its
// twelve item values in the order the detail table shows them (most severe first,
// each value with id 0), then, when the server has taken it, the record of the card
// ("/index/InsertRecord", sent through KXNetworkManager with the card's QR text).
//
// The stored detection is only read: neither outcome changes the database, there is
// no retry and nothing is shown to the user. An upload failure writes the debug line
// "Upload scanned result fail.". The chain holds nothing of its caller, so it runs to
// its end when the screen that started it has gone; a caller that wants the outcome
// guards its own objects in the completion (QPointer).
class DetectionUpload
{
public:
    struct Outcome
    {
        enum Step {
            Done,         // uploaded and the record inserted
            Upload,       // the upload failed (nothing further was sent)
            InsertRecord, // uploaded, but the record insertion failed
        };
        Step failedStep = Done;
        QString failure; // the failure text of that step (null when the server gave none)

        bool succeeded() const { return failedStep == Done; }
    };
    using Completion = std::function<void(const Outcome &outcome)>;

    // The server form of a stored detection: user_id, qualified, product_id and
    // detect_age_month read from their decimal texts (the last three as 32-bit
    // values), the date, QR text, detail, home id and score as they are, and one
    // DetailValue for each of the first twelve items of detailResults, in that order.
    static ScannedResult scannedResultFrom(const DetectResultModel &detection);

    // Uploads the detection with the token, then inserts the card's record. A
    // detection with fewer than twelve items is not sent (the server takes only
    // twelve values); that counts as a failed upload.
    static void uploadResult(const DetectResultModel &detection, const QString &token, Completion done = {});
};
