#pragma once

#include "flows/ProfileFieldEdit.h"
#include "util/QWUtils.h"

// What the profile screens do with the outcome of a field edit: a refusal or a failed
// request shows its text in the error alert. True when the current user took the
// value; false also when the reply came for a user who is no longer the current one.
inline bool profileEditTaken(const ProfileFieldEdit::Result &result)
{
    if (!result.accepted) {
        QWUtils::showErrorMessage(result.failureText);
        return false;
    }
    return !result.userChanged;
}
