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
    // Warnings, shown for as long as the program runs: those learnt since
    // the start (lateWarnings), to which the front end adds its start-up
    // warnings in front.
    std::vector<std::string> warnings;
    DiscoveryStatus discovery; // with `on`, vitaIP is the address in use
    GameSettings gameSettings = {}; // the running game's section, from the configuration
    bool paused = false; // sharing paused (sharing_pause.h): nothing shown in Discord
    bool homeScreenHidden = false; // set by the front end: homeScreen=hide is configured
    unsigned linkLosses = 0; // the link record's: connections that ended without a record
};

// Copies the shared records, each under its own lock (the warnings are the
// late ones); the configured values
// are passed in as the front end holds them. While discovery is on and has
// found a handheld, vitaIP is the address it found. `games` are the
// configured per-game sections.
StatusSnapshot take_status_snapshot(const std::string& appID, const std::string& vitaIP, int port,
                                    const GameSettingsMap& games);
