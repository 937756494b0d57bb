#include "util/CameraAbility.h"

#include <QCameraDevice>
#include <QMediaDevices>
#include <QStringList>

namespace {

bool hasCameraAt(QCameraDevice::Position wanted)
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras) {
        QCameraDevice::Position position = camera.position();
        if (position == QCameraDevice::UnspecifiedPosition)
            position = QCameraDevice::FrontFace;
        if (position == wanted)
            return true;
    }
    return false;
}

} // namespace

QString CameraAbility::imageMediaType()
{
    return QStringLiteral("image");
}

QString CameraAbility::movieMediaType()
{
    return QStringLiteral("movie");
}

bool CameraAbility::isSourceTypeAvailable(SourceType sourceType)
{
    if (sourceType == Camera)
        return !QMediaDevices::videoInputs().isEmpty();
    return sourceType == PhotoLibrary;
}

QStringList CameraAbility::availableMediaTypes(SourceType sourceType)
{
    if (!isSourceTypeAvailable(sourceType))
        return {};
    return {imageMediaType()};
}

bool CameraAbility::isCameraAvailable()
{
    return isSourceTypeAvailable(Camera);
}

bool CameraAbility::isRearCameraAvailable()
{
    return hasCameraAt(QCameraDevice::BackFace);
}

bool CameraAbility::isFrontCameraAvailable()
{
    return hasCameraAt(QCameraDevice::FrontFace);
}

bool CameraAbility::doesCameraSupportTakingPhotos()
{
    return cameraSupportsMedia(imageMediaType(), Camera);
}

bool CameraAbility::isPhotoLibraryAvailable()
{
    return isSourceTypeAvailable(PhotoLibrary);
}

bool CameraAbility::canUserPickVideosFromPhotoLibrary()
{
    return cameraSupportsMedia(movieMediaType(), PhotoLibrary);
}

bool CameraAbility::canUserPickPhotosFromPhotoLibrary()
{
    return cameraSupportsMedia(imageMediaType(), PhotoLibrary);
}

bool CameraAbility::cameraSupportsMedia(const QString &mediaType, SourceType sourceType)
{
    if (mediaType.isEmpty())
        return false;
    const QStringList offered = availableMediaTypes(sourceType);
    for (const QString &type : offered) {
        if (type == mediaType)
            return true;
    }
    return false;
}
