#pragma once

// The library's own copy of a presence handed over by the caller.

#include <array>
#include <cstdint>
#include <string>

#include "discord_rpc.h"

namespace discord_ipc {

struct Presence {
    std::string name;
    std::string state;
    std::string details;
    int64_t startTimestamp = 0;
    int64_t endTimestamp = 0;
    std::string largeImageKey;
    std::string largeImageText;
    std::string smallImageKey;
    std::string smallImageText;
    std::string partyId;
    int partySize = 0;
    int partyMax = 0;
    std::string matchSecret;
    std::string joinSecret;
    std::string spectateSecret;
    bool instance = false;
    int statusDisplay = DISCORD_STATUS_DISPLAY_UNSET; // one of DISCORD_STATUS_DISPLAY_*
    int type = DISCORD_ACTIVITY_TYPE_PLAYING;          // one of DISCORD_ACTIVITY_TYPE_*
    std::string detailsUrl;
    std::string stateUrl;
    std::string largeImageUrl;
    std::string smallImageUrl;
    std::array<std::string, DISCORD_MAX_BUTTONS> buttonLabels;
    std::array<std::string, DISCORD_MAX_BUTTONS> buttonUrls;
};

bool operator==(const Presence& a, const Presence& b);

// Copies every string (null becomes empty), so the caller may free its own.
// A statusDisplay that is none of DISCORD_STATUS_DISPLAY_* becomes UNSET,
// a type that is none of DISCORD_ACTIVITY_TYPE_* PLAYING.
Presence copy_presence(const DiscordRichPresence& presence);

} // namespace discord_ipc
