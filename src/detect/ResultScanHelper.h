#pragma once

#include "detect/ScanPointModel.h"
#include "detect/analysis/KXQRPosition.h"
#include "detect/analysis/PixelBuffer.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

// Turns one decoded card into a stored detection: finds the product from the code
// text, locates the twelve patches from the code's reference points, checks that
// they lie inside the card picture, white-balances the picture and lets the
// ScanPointModel match, score and store the patches. Answers with an error code of
// KXQRErrorCode2String (0 when the detection was stored).
class ResultScanHelper
{
public:
    // code: 0 to 5 (5: the database could not be opened or written); model: the scan point model, null when none was built.
    using Completion = std::function<void(qint64 code, ScanPointModel *model)>;

    ResultScanHelper() = default;

    // Runs the whole analysis synchronously and calls completion (when given) exactly
    // once before it returns. Returns the code as well.
    qint64 analysisWithFullImage(const QImage &fullImage, const QString &qrString, const KXQRPosition &subImagePosition,
                                 const Completion &completion = {});

    // Locates the twelve patches and replaces scanPointModel with a new one.
    void getDetectPointPositions(const KXQRPosition &subImagePosition, const QString &qrString);

    ScanPointModel *scanPointModel() const { return m_scanPointModel.get(); }
    qint64 productID() const { return m_productID; }
    bool isReversed() const { return m_isReversed; }
    void setIsReversed(bool isReversed) { m_isReversed = isReversed; }

    // The picture balanced against its brightest pixels (same pixel size). A null
    // picture gives a null picture.
    static QImage whiteBalancedImage(const QImage &image);
    // A picture as the colour analysis reads it, and back.
    static PixelBuffer pixelBufferFromImage(const QImage &image);
    static QImage imageFromPixelBuffer(PixelBuffer buffer);

private:
    std::unique_ptr<ScanPointModel> m_scanPointModel;
    qint64 m_productID = -1;
    bool m_isReversed = false;
};
