#pragma once

#include <QtGlobal>

// System sounds by number, as the phone plays them (4095: vibrate). A desktop has
// neither a vibration motor nor the phone's sounds: each call writes an
// informational line (category "kelvura") and nothing else happens.
class SystemSound
{
public:
    static constexpr quint32 kSystemSoundIDVibrate = 4095;

    static void playSystemSound(quint32 soundID);

    // How many sounds were asked for in this process (tests and diagnostics).
    static int playedCount();
};
