#pragma once

#include <QString>
#include <QVariant>

// The standard preferences of the application (user defaults): an INI file at
// AppEnvironment::preferencesPath(). The file follows the application home, so a
// home switched at run time (tests) gets its own preferences.
class UserDefaults
{
public:
    // The stored value, or defaultValue (an invalid QVariant unless given) when absent.
    static QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    static bool contains(const QString &key);

    // Writes pending changes to storage at once; false when the file cannot be written.
    static bool synchronize();
};
