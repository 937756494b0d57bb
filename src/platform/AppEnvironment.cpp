#include "platform/AppEnvironment.h"

#include "KelvuraConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString g_home;
QString g_bundle;
QDateTime g_now;

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}
} // namespace

QString AppEnvironment::homePath()
{
    if (g_home.isEmpty()) {
        const QString env = qEnvironmentVariable("KELVURA_HOME");
        g_home = !env.isEmpty() ? env : QDir::homePath() + QStringLiteral("/.local/share/Kelvura");
    }
    return ensured(g_home);
}

void AppEnvironment::setHomePath(const QString &path)
{
    g_home = path;
}

QString AppEnvironment::documentsPath()
{
    return ensured(homePath() + QStringLiteral("/Documents"));
}

QString AppEnvironment::bundlePath()
{
    if (!g_bundle.isEmpty())
        return g_bundle;
    const QString env = qEnvironmentVariable("KELVURA_BUNDLE_DIR");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        const QString besideApp =
            QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../bundle"));
        if (QFileInfo::exists(besideApp + QStringLiteral("/Kelvura_core.db")))
            return QDir::cleanPath(besideApp);
    }
    return QStringLiteral(KELVURA_BUNDLE_DIR);
}

void AppEnvironment::setBundlePath(const QString &path)
{
    g_bundle = path;
}

QString AppEnvironment::pathForResource(const QString &name, const QString &type)
{
    QString file = name;
    if (!type.isEmpty())
        file += QLatin1Char('.') + type;
    return bundlePath() + QLatin1Char('/') + file;
}

QString AppEnvironment::preferencesPath()
{
    return ensured(homePath() + QStringLiteral("/Library/Preferences")) + QStringLiteral("/preferences.ini");
}

QDateTime AppEnvironment::now()
{
    return g_now.isValid() ? g_now : QDateTime::currentDateTime();
}

void AppEnvironment::setNow(const QDateTime &fixed)
{
    g_now = fixed;
}
