#pragma once

#include <QString>

// Keeps a new sign-in (the sign-in or registration request succeeded) as the current
// user: the stored user row is removed, the current user gets the sign-in name as
// `telephone`, the token, the avatar address and the account id (its other fields
// stay as they are in memory) and is saved as row 1 again, which announces the change
// (StoreEvents::currentUserChanged). A person record id (memberID) kept in memory
// for another account is dropped. The profile fetch (ProfileFetch) follows.
class NewSignIn
{
public:
    static void store(const QString &phone, const QString &token, const QString &avatarURL, qint64 ID);
};
