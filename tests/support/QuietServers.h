#pragma once

#include "support/ScriptedHttpPeer.h"

// Both servers pointed at a scripted peer that answers what the tab screens ask for
// when they load (banners, hot news, history) with empty successes and leaves a
// profile request unanswered, for
// tests of the whole tab bar that are about something else: nothing reaches the
// configured addresses and no failure alert comes up. The destructor points the
// addresses back at the configuration.
class QuietServers
{
public:
    QuietServers();
    ~QuietServers();
    QuietServers(const QuietServers &) = delete;
    QuietServers &operator=(const QuietServers &) = delete;

    ScriptedHttpPeer &peer() { return m_peer; }

private:
    ScriptedHttpPeer m_peer;
};
