#include "platform/SystemSound.h"

#include "platform/Logging.h"

#include <atomic>

namespace {
std::atomic<int> g_played {0};
}

void SystemSound::playSystemSound(quint32 soundID)
{
    ++g_played;
    if (soundID == kSystemSoundIDVibrate)
        qCInfo(lcKelvura) << "Vibration asked for: this machine has no vibration motor";
    else
        qCInfo(lcKelvura) << "System sound" << soundID << "asked for: this machine plays no system sounds";
}

int SystemSound::playedCount()
{
    return g_played.load();
}
