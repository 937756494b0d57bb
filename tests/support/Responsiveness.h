#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// Watches the event loop of the process it lives in: a timer meant to fire every
// 50 ms notes the longest time between two of its firings. A loop that answers
// within a second throughout keeps longestGapMs() under 1000, however slow the
// machine otherwise is (a liveness check, not a speed target).
class EventLoopWatch : public QObject
{
public:
    explicit EventLoopWatch(QObject *parent = nullptr);

    // The longest time between two firings so far, in ms, including the time since
    // the last one.
    qint64 longestGapMs() const;

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

namespace Responsiveness {

// Resident memory (VmRSS) in MB of this process, or of the process pid, 0 when unknown.
qint64 residentMegabytes(qint64 pid = 0);

// False in the sanitizer build: its quarantine keeps freed memory resident, so
// there is nothing to measure there (the plain build does).
bool memoryMeasured();

// Keeps this thread busy for busyMs at a time, running its event loop only for short
// turns between, until done() holds or 30 s have passed, as a main thread that is
// slow to read its network would. Returns the most resident memory (MB) seen after a
// busy stretch.
qint64 busyUntil(const std::function<bool()> &done, int busyMs = 200);

} // namespace Responsiveness
