#pragma once

#include <QString>

// What the user-info cell shows: the name and the avatar address (gender and score
// are carried along but not shown).
class UserInfoCellModel
{
public:
    qint64 gender = 0;
    qint64 score = 0;
    QString name;       // absent: the cell shows its sign-in button
    QString avatar_url; // absent or empty: the placeholder picture
};
