#pragma once

// What the status screen and the notification-area tooltip show: one copy
// of the shared records, taken by the front end's own loop.

#include <string>
#include <vector>

#include "core/game_settings.h"
#include "core/shared_state.h"

struct StatusSnapshot {
    std::string appID;
    std::string vitaIP;
    int port = 0;
    UserData user;
    bool vitaOk = false;
    GameText game; // empty until the link in use has brought a record
    std::string notice; // Discord's latest refusal or notice; empty: none
    // Start-up warnings, shown for as long as the configuration that caused
    // them is in use; set by the front end, not from the shared records.
    std::vector<std::string> warnings;
    DiscoveryStatus discovery; // with `on`, vitaIP is the address in use
    GameSettings gameSettings = {}; // the running game's section, from the configuration
    bool paused = false; // sharing paused (sharing_pause.h): nothing shown in Discord
};

// Copies the shared records, each under its own lock; the configured values
// are passed in as the front end holds them. While discovery is on and has
// found a handheld, vitaIP is the address it found. `games` are the
// configured per-game sections.
StatusSnapshot take_status_snapshot(const std::string& appID, const std::string& vitaIP, int port,
                                    const GameSettingsMap& games);
