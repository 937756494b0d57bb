#pragma once

#include <QString>
#include <QStringList>

// What the image picker offers on this machine: the camera (any device of
// VideoDevices, the list that the scan capture and the torch use: the machine's
// cameras, or the pictures of --camera-frames as the back camera) and the photo
// library (the file chooser, always there, still images only). A camera whose
// position is not known (a desktop webcam) faces the user and counts as a front
// camera.
class CameraAbility
{
public:
    // Sources of the image picker.
    enum SourceType { PhotoLibrary = 0, Camera = 1 };
    // Camera devices.
    enum CameraDevice { Rear = 0, Front = 1 };

    // Media types.
    static QString imageMediaType(); // "image"
    static QString movieMediaType(); // "movie"

    static bool isCameraAvailable();
    static bool isRearCameraAvailable();
    static bool isFrontCameraAvailable();
    static bool doesCameraSupportTakingPhotos();
    static bool isPhotoLibraryAvailable();
    static bool canUserPickVideosFromPhotoLibrary();
    static bool canUserPickPhotosFromPhotoLibrary();

    // True when the picker offers that media type for the source; false at once for an
    // empty or absent media type.
    static bool cameraSupportsMedia(const QString &mediaType, SourceType sourceType);

    // Whether the picker can use that source at all.
    static bool isSourceTypeAvailable(SourceType sourceType);
    // The media types that the picker offers for the source, in order.
    static QStringList availableMediaTypes(SourceType sourceType);
};
