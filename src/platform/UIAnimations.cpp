#include "platform/UIAnimations.h"

#include <QTimer>

namespace {
bool g_enabled = true;
}

bool UIAnimations::enabled()
{
    return g_enabled;
}

void UIAnimations::setEnabled(bool on)
{
    g_enabled = on;
}

int UIAnimations::duration(int ms)
{
    return g_enabled ? ms : 0;
}

int UIAnimations::timerInterval(int ms)
{
    if (g_enabled || ms <= 0)
        return ms;
    return ms / 20 > 0 ? ms / 20 : 1;
}

void UIAnimations::animate(int ms, const std::function<void()> &step, const std::function<void()> &completion)
{
    if (step)
        step();
    if (!completion)
        return;
    const int d = duration(ms);
    if (d <= 0)
        completion();
    else
        QTimer::singleShot(d, completion);
}
