#pragma once

#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"

#include <QObject>
#include <QPointer>

class ViewController;

// The avatar road of the profile settings and the personal centre: an action sheet
// ("拍照", "从相册中选取", "取消"), the image picker (the camera where there is one
// that takes photos, the front camera where there is a front camera; otherwise, and
// for "从相册中选取", the photo library), the circular cropper pushed on the
// picker's stack, then AvatarUpload. On success the picker is dismissed and
// "kUserInfoUpdateNotification" is posted with the host screen as its object. A
// failure shows the error alert and leaves the picker open on the cropper, so the
// user can crop again or cancel; cancelling changes nothing.
//
// The road belongs to its host screen (it is a child of it) and presents the picker
// from it. No overlay is shown while the requests run.
class AvatarRoad : public QObject, public ActionSheetDelegate, public ImagePickerDelegate, public ImageCropperDelegate
{
    Q_OBJECT
public:
    explicit AvatarRoad(ViewController *host);

    // Step 1: the action sheet, shown in the host's view.
    void start();

    // The picker while it is presented (for tests), else null.
    ImagePicker *picker() const { return m_picker; }

    // Button indices of the action sheet.
    static constexpr int kCameraIndex = 0;
    static constexpr int kLibraryIndex = 1;
    static constexpr int kCancelIndex = 2;

    void actionSheetClickedButtonAtIndex(ActionSheet *actionSheet, int buttonIndex) override;
    void imagePickerDidFinishPickingImage(ImagePicker *picker, const QImage &originalImage) override;
    void imagePickerDidFailToPick(ImagePicker *picker, const QString &message) override;
    void imageCropperDidCancelCrop(ImageCropper *cropper) override;
    void imageCropperDidCropImage(ImageCropper *cropper, const QImage &croppedImage) override;

signals:
    // The new avatar address was stored in the current user.
    void avatarChanged(const QString &avatarURL);

private:
    void openPicker(int buttonIndex);

    QPointer<ViewController> m_host;
    QPointer<ImagePicker> m_picker;
};
