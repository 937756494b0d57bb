#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// Times one piece of work: one warm-up run, then `runs` timed runs; milliseconds.
struct BenchTiming
{
    double median = 0, low = 0, high = 0;

    static BenchTiming measure(int runs, const std::function<void()> &work) { return measure(runs, {}, work); }

    // The same with an untimed setup before each run (and before the warm-up).
    static BenchTiming measure(int runs, const std::function<void()> &setup, const std::function<void()> &work)
    {
        std::vector<double> times;
        times.reserve(size_t(runs));
        if (setup)
            setup();
        work(); // warm-up
        for (int i = 0; i < runs; ++i) {
            if (setup)
                setup();
            QElapsedTimer timer;
            timer.start();
            work();
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        return {times[times.size() / 2], times.front(), times.back()};
    }
};
