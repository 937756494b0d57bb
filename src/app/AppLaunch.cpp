#include "app/AppLaunch.h"

#include "KelvuraConfig.h"
#include "app/AppScenes.h"
#include "platform/VideoDevices.h"

#include <QApplication>

void AppLaunch::prepare(const LaunchOptions &options)
{
    // Pictures played as the camera; without the option, KELVURA_CAMERA_FRAMES says.
    if (!options.cameraFrames.isEmpty())
        VideoDevices::setPicturesPath(options.cameraFrames);
    QApplication::setApplicationName(QStringLiteral("Kelvura"));
    QApplication::setApplicationVersion(QStringLiteral(KELVURA_VERSION));
    AppScenes::registerAll();
}
