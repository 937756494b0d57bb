#include "app/AppLaunch.h"

#include "KelvuraConfig.h"
#include "app/AppScenes.h"

#include <QApplication>

void AppLaunch::prepare(const LaunchOptions &options)
{
    Q_UNUSED(options)
    QApplication::setApplicationName(QStringLiteral("Kelvura"));
    QApplication::setApplicationVersion(QStringLiteral(KELVURA_VERSION));
    AppScenes::registerAll();
}
