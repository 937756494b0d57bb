#pragma once

#include "model/KXGetUserInfoModel.h"

#include <QString>
#include <functional>
#include <optional>

class UserInfoModel;

// The profile fetch that follows a sign-in or a registration, and that the home page
// runs as its profile refresh: it asks the account/content server for the person
// record of the current user (with the user's token), copies the record's five fields
// (memberID, name, sex, birthday, create_time) into the current user by the caller's
// rule for absent values and saves the user (the save announces the change through
// StoreEvents::currentUserChanged). Nothing else: the screens post their
// notifications, close themselves and decide what a failure means for the stored
// sign-in; the result says which kind of failure it was, so a refusal by the server
// (the token is no longer valid) can be told from a request that got no answer.
//
// The person record id of the reply is outside input: once the user has one
// (memberID not 0), a reply naming another fails as a reply that could not be read
// (BadReply) and nothing is copied.
//
// Runs on the main thread; the completion runs once, on the main thread, also when
// the screen that started the fetch is gone. When the current user's token changed
// while the request ran (a sign-out, another sign-in), the reply belongs to a user
// that is no longer current: nothing is copied and the outcome says so.
class ProfileFetch
{
public:
    // How a value that the reply lacks (an absent text, a number 0) is copied.
    enum class AbsentValues {
        Keep,  // the user's field keeps its value (sign-in and registration)
        Clear, // the user's field becomes absent or 0 (the home page's refresh)
    };

    struct Result
    {
        enum Outcome {
            Stored,       // a profile was copied into the current user and saved
            NoProfile,    // the account has no person record yet; nothing copied or saved
            SessionEnded, // the server refused the token: it is no longer a session
            Refused,      // the server refused the request for another reason (busy, a garbled code)
            NoAnswer,     // no reply that counts (connection, time-out, status, not JSON)
            BadReply,     // a reply that could not be read
            UserChanged,  // the current user changed while the request ran; nothing copied
        };
        Outcome outcome = NoAnswer;
        // The client's failure text for SessionEnded, Refused, NoAnswer and BadReply
        // (may be null).
        QString failureText;
        // The profile as received, when there was one.
        std::optional<KXGetUserInfoModel> profile;

        bool succeeded() const { return outcome == Stored || outcome == NoProfile; }
    };
    using Completion = std::function<void(const Result &result)>;

    static void run(AbsentValues absentValues, Completion completion);

    // The copy alone: the five fields of the profile into the user, by the rule.
    static void copyProfile(const KXGetUserInfoModel &profile, UserInfoModel &user, AbsentValues absentValues);
};
