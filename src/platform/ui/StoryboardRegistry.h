#pragma once

#include <QString>
#include <functional>

class ViewController;

// Screens by storyboard name and identifier: each scene is a factory registered
// once at start-up. Asking for a scene that was never registered is a programming
// error: debug builds stop at an assertion, other builds log it and get null.
class StoryboardRegistry
{
public:
    using Factory = std::function<ViewController *()>;

    // Registers (or replaces) the factory of a scene.
    static void registerScene(const QString &storyboard, const QString &identifier, Factory factory);
    static bool contains(const QString &storyboard, const QString &identifier);
    // A new screen of that scene, or null (see the class comment).
    static ViewController *instantiate(const QString &storyboard, const QString &identifier);
    // Forgets every scene (tests).
    static void clear();
};
