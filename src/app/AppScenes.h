#pragma once

// The scenes of the storyboards "Main" and "Others": every screen that is made by
// storyboard name and identifier is registered here at start-up.
class AppScenes
{
public:
    static void registerAll();
};
