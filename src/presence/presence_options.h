#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <discord_rpc.h>

#include "core/config.h"

// The name after "Playing" in Discord: the application's own (App), or the
// running game's title (Game), sent as the activity's name.
enum class ActivityName { App, Game };

// While the handheld is on its home screen the presence shows it (Show) or
// is cleared (Hide).
enum class HomeScreen { Show, Hide };

// How the presence looks in Discord, from the optional keys statusDisplay,
// imageURL, activityName and homeScreen. Without them the presence is the
// plain one: no status display type, image keys from the title ids, the
// application's name, the home screen shown.
struct PresenceOptions {
    std::int8_t statusDisplay = DISCORD_STATUS_DISPLAY_UNSET;
    std::string imageURL; // a template that can give a usable URL, or empty
    ActivityName activityName = ActivityName::App;
    HomeScreen homeScreen = HomeScreen::Show;
};

// The options for `config`. statusDisplay is "name", "state" or "details",
// activityName "game" or "app", homeScreen "show" or "hide", all in any
// letter case, as people write "State" as readily as "state"; an empty
// value leaves the default. An unknown value, or an imageURL that can never
// give a usable URL, is left out and adds one line to `warnings`.
PresenceOptions presence_options(const Config& config, std::vector<std::string>& warnings);
