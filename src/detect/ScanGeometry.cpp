#include "detect/ScanGeometry.h"

#include "platform/CaptureSession.h"
#include "util/QWImageExtension.h"

QSize ScanGeometry::uprightFrameSizeForPreset(const QString &sessionPreset)
{
    return sessionPreset == CaptureSession::Preset1920x1080 ? QSize(1080, 1920) : QSize(720, 1280);
}

ScanGeometry::ScanGeometry(const QSizeF &viewSize, const QSize &frameSize, double qrSquarePoints)
    : m_viewSize(viewSize)
    , m_frameSize(frameSize)
{
    if (!viewSize.isEmpty())
        m_captureSizeTransform =
            QTransform::fromScale(frameSize.width() / viewSize.width(), frameSize.height() / viewSize.height());
    const QPointF centre(viewSize.width() / 2.0, viewSize.height() / 2.0);
    const double half = kScanSquarePoints / 2.0;
    m_scanArea = QRectF(centre.x() - half, centre.y() - half, kScanSquarePoints, kScanSquarePoints);
    m_QRScanArea =
        QRectF(centre.x() - qrSquarePoints / 2.0, centre.y() - qrSquarePoints / 2.0, qrSquarePoints, qrSquarePoints);
}

QRectF ScanGeometry::scanRect() const
{
    return m_captureSizeTransform.mapRect(m_scanArea);
}

QRectF ScanGeometry::qrScanRect() const
{
    return m_captureSizeTransform.mapRect(m_QRScanArea);
}

QPointF ScanGeometry::pointFromZXResultPoint(const ZXResultPoint &point) const
{
    const QPointF p(double(point.x), double(point.y));
    return m_captureSizeTransform.inverted().map(p) + m_QRScanArea.topLeft();
}

QPointF ScanGeometry::positionInFullImage(const QPointF &viewPoint) const
{
    return m_captureSizeTransform.map(viewPoint - m_scanArea.topLeft());
}

KXQRPosition ScanGeometry::getPointFromZXResult(const QList<ZXResultPoint> &points) const
{
    KXQRPosition position;
    if (points.size() < 3)
        return position;
    const auto at = [&](int i) {
        const QPointF q = positionInFullImage(pointFromZXResultPoint(points.at(i)));
        return KXQRPosition::Point {q.x(), q.y()};
    };
    position.setBottomLeft(at(0));
    position.setTopLeft(at(1));
    position.setTopRight(at(2));
    if (points.size() == 4)
        position.setBottomRight(at(3));
    return position;
}

QImage ScanGeometry::getScannedImage(const QImage &originImage) const
{
    return QWImageExtension::getSubImage(originImage, scanRect());
}
