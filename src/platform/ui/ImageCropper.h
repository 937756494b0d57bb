#pragma once

#include "platform/ui/ViewController.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

class ImageCropper;
class QAbstractButton;
class CropArea;

class ImageCropperDelegate
{
public:
    virtual ~ImageCropperDelegate() = default;
    virtual void imageCropperDidCancelCrop(ImageCropper *cropper) = 0;
    // The cropped picture: in circle mode a square whose corners outside the circle
    // are transparent.
    virtual void imageCropperDidCropImage(ImageCropper *cropper, const QImage &croppedImage) = 0;
};

// Lets the user choose the part of a picture to keep: the picture lies under a
// dimmed mask with a clear circle (or square); dragging moves the picture and the
// wheel zooms it, and the picture always covers the clear area. "取消" cancels,
// "选取" crops. The crop keeps the picture's own resolution inside the clear area.
// It hides the navigation bar of its stack while it is on screen.
class ImageCropper : public ViewController
{
    Q_OBJECT
public:
    enum CropMode { CropModeCircle, CropModeSquare };

    ImageCropper(const QImage &image, CropMode mode, QWidget *parent = nullptr);

    QImage originalImage() const { return m_image; }
    CropMode cropMode() const { return m_mode; }

    // The delegate is not owned; one that is a QObject is not called after its end.
    void setDelegate(ImageCropperDelegate *delegate);

    // The clear area in view coordinates.
    QRectF maskRect() const;
    // The part of the picture under the clear area, in picture pixels.
    QRectF cropRect() const;

    // Zoom relative to the smallest zoom at which the picture covers the clear area
    // (1 at the start); values below 1 are raised to 1, the largest is 10.
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    // Moves the picture by a distance in view coordinates (as a drag does), kept
    // so that the picture still covers the clear area.
    void moveImageBy(const QPointF &delta);

    // The cropped picture of the current position (what "选取" hands over).
    QImage croppedImage() const;

    // Crops a rectangle of a picture; in circle mode everything outside the circle
    // inside that rectangle is transparent.
    static QImage crop(const QImage &image, const QRectF &rect, CropMode mode);

    QAbstractButton *cancelButton() const { return m_cancel; }
    QAbstractButton *chooseButton() const { return m_choose; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class CropArea;
    void layoutControls();
    void clampOffset();
    qreal baseScale() const;
    qreal scale() const { return baseScale() * m_zoom; }
    // The picture's rectangle in view coordinates.
    QRectF imageRect() const;
    void cancelTouched();
    void chooseTouched();

    QImage m_image;
    CropMode m_mode;
    ImageCropperDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    qreal m_zoom = 1.0;
    QPointF m_offset; // shift of the picture's centre from the clear area's centre
    CropArea *m_area = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QAbstractButton *m_choose = nullptr;
    bool m_barWasHidden = false;
};
