#pragma once

#include <QDateTime>
#include <QString>

// Where the application lives: its home directory (Documents, preferences, stores),
// the folder of its package (seed database, property lists, texts, images) and the
// clock that every "now" comes from. Tests and local runs point these elsewhere.
class AppEnvironment
{
public:
    // Home directory of the application. Defaults to $KELVURA_HOME, else
    // ~/.local/share/Kelvura. The folder and its Documents folder are created on use.
    static QString homePath();
    static void setHomePath(const QString &path);

    // homePath() + "/Documents", created when missing.
    static QString documentsPath();

    // Folder of the application package. Defaults to $KELVURA_BUNDLE_DIR, else the
    // "bundle" folder beside the executable's folder, else the folder of the build.
    static QString bundlePath();
    static void setBundlePath(const QString &path);

    // Path of a file of the application package ("DetectItem", "plist").
    static QString pathForResource(const QString &name, const QString &type);

    // Preferences file (user defaults) inside the home directory.
    static QString preferencesPath();

    // The current moment. Tests can freeze it; an invalid value returns to the real clock.
    static QDateTime now();
    static void setNow(const QDateTime &fixed);
};
