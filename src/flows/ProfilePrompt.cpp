/*
 * Holds one process-wide flag: false at start, set by noteAsked, and cleared only by
 * resetForTesting.
 */
#include "flows/ProfilePrompt.h"

namespace {
bool g_asked = false;
}

void ProfilePrompt::noteAsked()
{
    g_asked = true;
}

bool ProfilePrompt::askedThisRun()
{
    return g_asked;
}

void ProfilePrompt::resetForTesting()
{
    g_asked = false;
}
