#pragma once

#include "detect/ZXResult.h"
#include "detect/analysis/KXQRPosition.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

// The scan screen's geometry: two squares around the centre of its view, the scan
// square (250 points) that the overlay leaves clear and from which the card picture
// is cut, and the QR square (120 points) inside it in which codes are decoded; and
// the scale from view points to pixels of the upright camera frame.
//
// A decoded point (pixels of the QR-square cut-out) reaches the scan-square cut-out
// through the view: back to a view point inside the QR square, then into the scan
// square's pixels. The scale being pure, that is the point moved by the 65-point
// margin between the squares, in pixels.
class ScanGeometry
{
public:
    static constexpr double kScanSquarePoints = 250.0;
    static constexpr double kQRSquarePoints = 120.0;

    // The upright frame size the screen maps a session preset to: 1080 x 1920 for the
    // 1920x1080 preset, 720 x 1280 for any other.
    static QSize uprightFrameSizeForPreset(const QString &sessionPreset);

    ScanGeometry() = default;
    // A view of viewSize points (its centre is the squares' centre) showing upright
    // frames of frameSize pixels. A QR square of another side serves tests only.
    ScanGeometry(const QSizeF &viewSize, const QSize &frameSize, double qrSquarePoints = kQRSquarePoints);

    QSizeF viewSize() const { return m_viewSize; }
    QSize frameSize() const { return m_frameSize; }
    // View points to frame pixels (a pure scale).
    QTransform captureSizeTransform() const { return m_captureSizeTransform; }
    QRectF scanArea() const { return m_scanArea; }     // view points
    QRectF QRScanArea() const { return m_QRScanArea; } // view points
    QRectF scanRect() const;                           // the scan square in frame pixels
    QRectF qrScanRect() const;                         // the QR square in frame pixels: the capture's scanRect

    // Decoder point to view point: inverse scale, then moved to the QR square.
    QPointF pointFromZXResultPoint(const ZXResultPoint &point) const;
    // View point to pixel of the scan-square cut-out.
    QPointF positionInFullImage(const QPointF &viewPoint) const;
    // The reference points of a result: point 0 bottom-left, 1 top-left, 2 top-right
    // and 3 bottom-right only when there are exactly four; otherwise bottom-right stays
    // (0, 0). Fewer than three points leave every point at (0, 0).
    KXQRPosition getPointFromZXResult(const QList<ZXResultPoint> &points) const;
    // The scan square cut out of a whole upright frame (widened to whole pixels and
    // clipped to the frame).
    QImage getScannedImage(const QImage &originImage) const;

private:
    QSizeF m_viewSize;
    QSize m_frameSize;
    QTransform m_captureSizeTransform;
    QRectF m_scanArea;
    QRectF m_QRScanArea;
};
