#pragma once

#include "app/CommandLine.h"

// What the entry point does between reading its command line and running the
// launch sequence of AppDelegate, once the application object exists: the
// application's names, the scenes of its storyboards and the pictures played as
// the camera. Tests that start the whole application as a user would call it with
// the options they pass.
class AppLaunch
{
public:
    static void prepare(const LaunchOptions &options);
};
