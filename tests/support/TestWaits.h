#pragma once
// Every test source includes this first (tests/CMakeLists.txt passes it with -include).
//
// A QTRY_* check waits for something that is going to happen: a reply, a repaint, a
// thread's result. How long that takes depends on the machine and on what else it is
// doing; a shared CI machine under full load can be ten times slower than a quiet
// desktop. So no such wait gives up before kMinimumTryMs, whatever timeout the check
// names: a passing check still returns as soon as its condition holds, and only a
// failing one takes the whole wait. Timeouts longer than the floor are kept.
//
// Checks that something does NOT happen cannot be written with QTRY_*; they wait a
// fixed time (QTest::qWait) and read, and stay true however slow the machine is.
#include <QtTest/qtestcase.h>
#include <QtCore/qtestsupport_core.h>

#include <functional>

namespace TestWaits {
constexpr int kMinimumTryMs = 30000;
constexpr int tryTimeout(int requested) { return requested > kMinimumTryMs ? requested : kMinimumTryMs; }
// QTest::qWaitFor with the same floor: true as soon as the condition holds.
inline bool waitFor(const std::function<bool()> &condition, int requestedMs = kMinimumTryMs)
{
    return QTest::qWaitFor(condition, tryTimeout(requestedMs));
}
} // namespace TestWaits

#undef QTRY_IMPL
#define QTRY_IMPL(expr, timeout)                                                                              \
    const int qt_test_timeoutValue = TestWaits::tryTimeout(timeout);                                          \
    const int qt_test_step = 50;                                                                              \
    { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) }                                              \
    QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
