#pragma once

#include <QString>

// One row of the profile settings list: its title (also what a tap on it does) and
// the current value shown at the right (absent when there is none).
class PersonalSettingConfigModel
{
public:
    PersonalSettingConfigModel() = default;
    PersonalSettingConfigModel(const QString &title, const QString &value)
        : title(title)
        , value(value)
    { }

    QString title;
    QString value;
};
