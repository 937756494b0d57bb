#include "Clock.h"

namespace {
qint64 g_offsetSeconds = 0;
}

QDateTime Clock::now()
{
    return QDateTime::currentDateTime().addSecs(g_offsetSeconds);
}

void Clock::advance(qint64 seconds)
{
    g_offsetSeconds += seconds;
}

qint64 Clock::offset()
{
    return g_offsetSeconds;
}
