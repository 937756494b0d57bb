#pragma once

#include <functional>

// Global switch for view animations and for the timers of transient views
// (notices, deselect fades, spinners). Tests turn animations off: transitions
// then finish at once and timers run a short fixed fraction of their time.
class UIAnimations
{
public:
    static bool enabled();
    static void setEnabled(bool on);

    // Duration in milliseconds that an animation of the given length really takes:
    // the length itself, or 0 while animations are off.
    static int duration(int ms);

    // Interval in milliseconds for a timer of the given length: the length itself,
    // or one twentieth of it (at least 1) while animations are off.
    static int timerInterval(int ms);

    // Runs step now and completion when an animation of the given length would have
    // ended: at once while animations are off or ms is 0, otherwise later from the
    // event loop. step may be empty.
    static void animate(int ms, const std::function<void()> &step, const std::function<void()> &completion = {});
};
