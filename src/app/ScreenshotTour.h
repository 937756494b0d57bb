#pragma once

#include <QString>

class PersonalCentreViewController;
class TabBarController;
class Window;

// Walks every screen in a fresh application home and writes one PNG per screen into
// a folder, named after the screen, so that anyone can look at the application
// without a display. First the screens of a first start (intro, tabs, account
// screens), then those of a signed-in user with a full profile, an avatar and
// detections of several degrees, with news and banners: the demo account of the
// stand-in servers when they are at hand (started from beside the application, or
// at the addresses given in KELVURA_ACCOUNT_SERVER / KELVURA_DETECT_SERVER), the same
// person on this phone only otherwise. The scan tab comes last, with a rendered card
// before the camera that is then read and stored.
class ScreenshotTour
{
public:
    // Returns 0 when every picture was written, 1 otherwise.
    static int run(const QString &directory);

private:
    // servers: the stand-in servers answer (content, the demo account).
    static int walk(const QString &directory, bool servers);
    // Signs the demo account in (profile, avatar, the server's detections) or, without
    // servers, makes the same person this phone's user; adds detections of the phone.
    static bool signIn(TabBarController *tabs, bool servers);
    static bool personalCentre(TabBarController *tabs, Window *window, const QString &directory);
    // The avatar road from the personal centre's sheet as a user takes it: the photo
    // library on pictures prepared in the application home, the cropper of one picked
    // there, the camera with that picture before it; each cancelled, nothing uploaded.
    static bool avatarPicker(PersonalCentreViewController *centre, Window *window, const QString &directory);
    static bool accountScreens(TabBarController *tabs, Window *window, const QString &directory);
    static bool secondHomePage(TabBarController *tabs, Window *window, const QString &directory);
    static bool contentScreens(TabBarController *tabs, Window *window, const QString &directory);
    // The scan tab of a signed-in user with a card before the camera (a rendered card
    // played as the camera's pictures). Runs last: the card would be read 0.5 s later.
    static bool scanScreen(TabBarController *tabs, Window *window, const QString &directory);
    static bool resultScreens(TabBarController *tabs, Window *window, const QString &directory);
};
