#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <discord_rpc.h>

#include "core/config.h"

// How the presence looks in Discord, from the optional keys statusDisplay
// and imageURL. Without them the presence is the plain one: no status
// display type, image keys from the title ids.
struct PresenceOptions {
    std::int8_t statusDisplay = DISCORD_STATUS_DISPLAY_UNSET;
    std::string imageURL; // a template that can give a usable URL, or empty
};

// The options for `config`. statusDisplay is "name", "state" or "details",
// in any letter case, as people write "State" as readily as "state"; an
// empty value leaves it unset. An unknown value, or an imageURL that can
// never give a usable URL, is left out and adds one line to `warnings`.
PresenceOptions presence_options(const Config& config, std::vector<std::string>& warnings);
