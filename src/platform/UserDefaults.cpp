#include "platform/UserDefaults.h"

#include "platform/AppEnvironment.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <memory>

namespace {

QMutex g_mutex;
std::unique_ptr<QSettings> g_settings;

// The settings of the current home; called with g_mutex held.
QSettings &settings()
{
    const QString path = AppEnvironment::preferencesPath();
    if (!g_settings || g_settings->fileName() != path) {
        if (g_settings)
            g_settings->sync();
        g_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    return *g_settings;
}

} // namespace

QVariant UserDefaults::value(const QString &key, const QVariant &defaultValue)
{
    QMutexLocker lock(&g_mutex);
    return settings().value(key, defaultValue);
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&g_mutex);
    settings().setValue(key, value);
}

void UserDefaults::remove(const QString &key)
{
    QMutexLocker lock(&g_mutex);
    settings().remove(key);
}

bool UserDefaults::contains(const QString &key)
{
    QMutexLocker lock(&g_mutex);
    return settings().contains(key);
}

bool UserDefaults::synchronize()
{
    QMutexLocker lock(&g_mutex);
    QSettings &s = settings();
    s.sync();
    return s.status() == QSettings::NoError;
}
