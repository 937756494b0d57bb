#pragma once

#include <QDateTime>

// The stand-in's notion of "now". Tests move it forward through the test hook
// (started with --test-hooks) to let SMS codes and verifications expire.
class Clock
{
public:
    static QDateTime now();
    static void advance(qint64 seconds);
    static qint64 offset();
};
