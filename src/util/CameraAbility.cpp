#include "util/CameraAbility.h"

#include "platform/VideoDevices.h"

#include <QStringList>

namespace {

bool hasCameraAt(VideoDevice::Position wanted)
{
    const QList<VideoDevice> cameras = VideoDevices::videoDevices();
    for (const VideoDevice &camera : cameras) {
        VideoDevice::Position position = camera.position;
        if (position == VideoDevice::Position::Unspecified)
            position = VideoDevice::Position::Front;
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
        return !VideoDevices::videoDevices().isEmpty();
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
    return hasCameraAt(VideoDevice::Position::Back);
}

bool CameraAbility::isFrontCameraAvailable()
{
    return hasCameraAt(VideoDevice::Position::Front);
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
