#pragma once

#include "platform/ui/ImageView.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;
class QPropertyAnimation;

// The scan screen's overlay, a transparent view over the camera picture: it dims
// everything but the clear scan square, marks the four corners of the scan square
// and of the QR square inside it, and moves a scan line down the scan square every
// 2 s, without end. The line starts again at the top whenever the animation is
// started, also when the application comes back to the foreground ("EnterForeground").
class ScanView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kScanLineHeight = 3;
    static constexpr int kScanLineDurationMs = 2000;

    explicit ScanView(QWidget *parent = nullptr);
    // No screen uses this one: both squares at once, the line placed without a redraw.
    ScanView(const QRect &frame, const QRectF &scanArea, const QRectF &QRScanArea, QWidget *parent = nullptr);
    ~ScanView() override;

    // The clear square; until set, 100 x 100 points around the view's centre.
    QRectF scanArea() const { return m_scanArea; }
    void setScanArea(const QRectF &scanArea);
    // The inner square whose corners are marked; empty until set.
    QRectF QRScanArea() const { return m_QRScanArea; }
    void setQRScanArea(const QRectF &QRScanArea);

    // The scan line ("qr_scan_line"): (scan x, scan y, scan width, 3), in the view
    // once the animation has started.
    ImageView *scanLineImageView() const { return m_scanLineImageView; }
    void setScanLineImageView(ImageView *view);

    // Starts the scan line from the top of the scan square.
    void startAnimation();
    // The line's running animation (null before the first start).
    QPropertyAnimation *scanLineAnimation() const;

    // The drawing steps, in the order paintEvent runs them.
    static void addScreenFillRect(QPainter &painter, const QRectF &rect);
    static void addCenterClearRect(QPainter &painter, const QRectF &rect);
    static void addCornerLineWithContext(QPainter &painter, const QRectF &rect, qreal lineWidth);
    static void addLine(const QPointF &pointA, const QPointF &pointB, QPainterPath &path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setup();
    void placeScanLine();
    QImage overlay();

    QRectF m_scanArea;
    QRectF m_QRScanArea;
    QPointer<ImageView> m_scanLineImageView;
    QImage m_overlay; // drawn once per size and squares
};
