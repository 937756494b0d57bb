#pragma once

#include "detect/KXPoint.h"
#include "store/KXDetectTableModel.h"

#include <QImage>
#include <QList>
#include <QString>

// The twelve patches of one scanned card and the Detect row being filled for it:
// samples and matches each patch in the balanced card picture, then scores the card
// and stores the detection with its patches, all or nothing.
class ScanPointModel
{
public:
    // positions: 24 floats, x and y of patches 0 to 11 in pixels of the card picture.
    ScanPointModel(const float *positions, qint64 productID, const QString &qrString);

    // True when every patch centre satisfies 0 <= x < width and 0 <= y < height of the
    // picture; a coordinate that is not a number fails.
    bool checkIfAllPointsInImageRange(const QImage &image) const;

    // Samples and matches the patches in order, then scores and stores the detection.
    // Stops at the first patch that cannot be matched. True when the detection was
    // stored.
    bool startAnalyze();

    // Fills the rest of the Detect row (user, date, age) and stores it with the
    // patches' DetectItemValue rows in one transaction (each patch gets its row id),
    // then reloads the history list. When it cannot be stored nothing of it is, and
    // the answer is false.
    bool save2DetectTable();
    // Sets qualified and score of the Detect row from the twelve patches.
    void calculateAverageScore();

    QImage backImage() const { return m_backImage; }
    void setBackImage(const QImage &image) { m_backImage = image; }
    const QList<KXPoint> &points() const { return m_points; }
    void setPoints(const QList<KXPoint> &points) { m_points = points; }
    const KXDetectTableModel &detectTableModel() const { return m_detectTableModel; }
    void setDetectTableModel(const KXDetectTableModel &model) { m_detectTableModel = model; }
    QString qrString() const { return m_qrString; }
    void setQrString(const QString &qrString) { m_qrString = qrString; }
    // The id of the Detect row stored for this card; -1 until it is stored.
    qint64 detectionID() const { return m_detectionID; }

private:
    QImage m_backImage;
    QList<KXPoint> m_points;
    KXDetectTableModel m_detectTableModel;
    QString m_qrString;
    qint64 m_detectionID = -1;
};
