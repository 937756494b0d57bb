#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class UserInfoModel;

// One profile field sent to the customer/detection server ("/customer/customerEdit"
// with the current user's token): the gender, the province, the city and the text
// fields of the settings list; or the person record with the birthday (below). The current user changes only after the server has
// accepted the value: then `apply` sets the field and the user is saved, so an
// accepted edit is still there after a restart. A refusal or a failed request
// changes nothing and hands over the failure text.
//
// The completion runs once, on the main thread, also when the screen that started
// the edit is gone (the user is changed all the same). When the current user's token
// changed while the request ran (a sign-out, another sign-in), the reply belongs to
// a user who is no longer current: nothing is applied and `userChanged` says so.
class ProfileFieldEdit
{
public:
    struct Result
    {
        bool accepted = false;    // the server accepted the value and the user was changed
        bool userChanged = false; // accepted for a user who is no longer the current one
        QString failureText;      // the client's failure text (may be null)
    };
    using Apply = std::function<void(UserInfoModel &user)>;
    using Completion = std::function<void(const Result &result)>;

    // apply may be empty: then nothing is set and nothing is saved.
    static void run(const QString &key, const QVariant &value, Apply apply, Completion completion);

    // The birthday goes with the person record of the account/content server, which
    // keeps it ("/index/InsertPerson"; the customer record takes no birthday): the
    // record with the user's name and gender and this birthday, as an edit of the
    // user's record when memberID is not 0, else as a new record. Once the server has
    // accepted it, the user's birthday is set and the user saved; otherwise as run.
    static void sendBirthday(const QString &birthday, Completion completion);

    // The user's person record as it stands (name, gender, birthday), sent the same way.
    static void sendPersonRecord(Completion completion);
};
