#pragma once

class ViewController;

// The profile fetch after sign-in, as the sign-in screen runs it after a sign-in and
// the registration screen after its success alert: the current user's profile is
// fetched and copied with absent values kept (ProfileFetch). With or without a
// profile the screen is dismissed, which closes the whole sign-in stack, and
// "kUserLoginNotification" and then "kUserInfoUpdateNotification" are posted (also
// when the screen is gone by then). On a failure only the stored user row is removed:
// the screen stays open, nothing is shown or posted, and the user in memory keeps the
// new sign-in.
class SignInProfileFetch
{
public:
    static void run(ViewController *screen);
};
