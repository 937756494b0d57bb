#include "account/AvatarRoad.h"

#include "flows/AvatarUpload.h"
#include "model/AppKeys.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "util/CameraAbility.h"
#include "util/QWUtils.h"

AvatarRoad::AvatarRoad(ViewController *host)
    : QObject(host)
    , m_host(host)
{ }

void AvatarRoad::start()
{
    if (!m_host)
        return;
    auto *sheet = new ActionSheet(QString(), this, QStringLiteral("取消"), QString(),
                                  {QStringLiteral("拍照"), QStringLiteral("从相册中选取")});
    sheet->showInView(m_host);
}

void AvatarRoad::actionSheetClickedButtonAtIndex(ActionSheet *, int buttonIndex)
{
    if (buttonIndex == kCameraIndex || buttonIndex == kLibraryIndex)
        openPicker(buttonIndex);
}

void AvatarRoad::openPicker(int buttonIndex)
{
    if (!m_host || m_picker)
        return;
    auto *picker = new ImagePicker;
    if (buttonIndex == kCameraIndex) {
        if (CameraAbility::isCameraAvailable() && CameraAbility::doesCameraSupportTakingPhotos()) {
            if (CameraAbility::isFrontCameraAvailable())
                picker->setCameraDevice(ImagePicker::CameraDeviceFront);
            picker->setSourceType(ImagePicker::SourceTypeCamera);
        }
        // Otherwise the picker keeps its default source, the photo library.
    } else if (CameraAbility::isPhotoLibraryAvailable()) {
        picker->setSourceType(ImagePicker::SourceTypePhotoLibrary);
    }
    picker->setMediaTypes({CameraAbility::imageMediaType()});
    picker->setDelegate(this);
    m_picker = picker;
    m_host->presentViewController(picker, true);
}

void AvatarRoad::imagePickerDidFinishPickingImage(ImagePicker *picker, const QImage &originalImage)
{
    auto *cropper = new ImageCropper(originalImage, ImageCropper::CropModeCircle);
    cropper->setDelegate(this);
    picker->pushViewController(cropper, true);
}

void AvatarRoad::imagePickerDidFailToPick(ImagePicker *, const QString &message)
{
    QWUtils::showErrorMessage(message);
}

void AvatarRoad::imageCropperDidCancelCrop(ImageCropper *)
{
    if (m_picker)
        m_picker->dismissViewController(true);
}

void AvatarRoad::imageCropperDidCropImage(ImageCropper *, const QImage &croppedImage)
{
    QPointer<AvatarRoad> self(this);
    AvatarUpload::run(croppedImage, [self](const AvatarUpload::Result &result) {
        if (!self)
            return;
        if (!result.succeeded) {
            QWUtils::showErrorMessage(result.failureText);
            return;
        }
        if (self->m_picker)
            self->m_picker->dismissViewController(true);
        if (result.userChanged)
            return;
        NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification, self->m_host);
        emit self->avatarChanged(result.avatarURL);
    });
}
