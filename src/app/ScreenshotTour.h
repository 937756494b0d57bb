#pragma once

#include <QString>

class TabBarController;
class Window;

// Walks the main screens in a fresh application home and writes one PNG per
// screen into a folder, so that anyone can look at the application without a
// display. Add a step when a screen lands.
class ScreenshotTour
{
public:
    // Returns 0 when every picture was written, 1 otherwise.
    static int run(const QString &directory);

private:
    static int walk(const QString &directory);
    static bool accountScreens(TabBarController *tabs, Window *window, const QString &directory);
    static bool secondHomePage(TabBarController *tabs, Window *window, const QString &directory);
    static bool contentScreens(TabBarController *tabs, Window *window, const QString &directory);
    // The scan tab of a signed-in user with a card before the camera (a rendered card
    // played as the camera's pictures). Runs last: the card would be read 0.5 s later.
    static bool scanScreen(TabBarController *tabs, Window *window, const QString &directory);
    static bool resultScreens(TabBarController *tabs, Window *window, const QString &directory);
};
