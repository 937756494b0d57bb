#pragma once

#include "model/ResultValue.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

// One stored detection as the screens show it. The detection database fills it and
// calls resetResultsOrder(); lists of detections share the models by reference.
class DetectResultModel
{
public:
    qint64 ID = 0;            // Detect row id
    QString user_id;          // account id (decimal text)
    qint64 home_id = 0;       // person record id
    QString productVersion;   // the product's description line
    QString dateString;       // "yyyy-MM-dd HH:mm:ss"
    QString qrString;         // the card's whole QR text
    qint64 score = 0;         // 0 to 100
    QString department;       // of the most severe item
    QString valueDegree;      // degree word of the most severe item
    QString qualified;        // "1" when every item was normal at the analysis, else "0"
    QString product_id;       // decimal text
    QString detect_age_month; // decimal text
    QString detail;
    QList<ResultValue> detailResults; // twelve items, most severe first after resetResultsOrder
    // Read on this phone and stored, but the server has not acknowledged its upload.
    bool uploadPending = false;
    // Why it is never sent (the server refused its data for good, or its stored
    // values are damaged), in the words the user reads; null while it may still go.
    QString uploadRefusal;
    // Some of its twelve item values were not found where the Detect row points.
    bool valuesMissing = false;

    // The reason shown for a detection whose values are missing: it is never sent.
    static QString damagedValuesText() { return QStringLiteral("检测数据已损坏"); }
    // Takes the upload state the store gives (refusal null while it may still go); a
    // detection not on the server whose values are missing reads as damaged.
    void setUploadState(bool pending, const QString &refusal);

    // Sorts the items most severe first (Degree::severe, moderate, mild, then everything
    // else as normal) and takes department and degree from the first item. Items of the
    // same degree keep their order.
    void resetResultsOrder();
    // Each item's degree word becomes its sort letter: severe A, moderate B, mild C, else D.
    void convertValueDegreeString2Letter();
    // Each sort letter goes back to its word: A severe, B moderate, C mild, else normal.
    void convertValueLetter2DegreeString();

    // True exactly when the detection's degree is Degree::normal.
    bool eachItemNormal() const;
    // "%d天": whole days from the detection to now (0 for an unreadable date).
    QString timeIntervalSinceNow() const;
    // "yyyy-MM-dd" of the next check: 30 days after the detection, or today when that
    // day has passed or the date cannot be read.
    QString suggestedExamineDate() const;
};

using DetectResultModelPtr = QSharedPointer<DetectResultModel>;
