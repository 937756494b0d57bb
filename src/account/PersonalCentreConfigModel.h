#pragma once

#include <QImage>
#include <QString>

// One row of the personal centre: its text, its icon from the application package
// and the scene (storyboard "Others") that it opens.
class PersonalCentreConfigModel
{
public:
    PersonalCentreConfigModel() = default;
    // An absent icon name gives no icon; an absent target opens nothing.
    PersonalCentreConfigModel(const QString &title, const QString &icoName, const QString &target);

    QString title;
    QImage ico;
    QString target;
};
