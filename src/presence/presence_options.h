#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <discord_rpc.h>

#include "core/config.h"
#include "presence/art_source.h"

// The name after "Playing" in Discord: the application's own (App), or the
// running game's title (Game), sent as the activity's name.
enum class ActivityName { App, Game };

// While the handheld is on its home screen the presence shows it (Show) or
// is cleared (Hide).
enum class HomeScreen { Show, Hide };

// How the presence looks in Discord, from the optional keys statusDisplay,
// imageURL, activityName, homeScreen, linkURL, smallImage and smallText and
// the per-game sections. Without them the presence is the plain one: no
// status display type, image keys from the title ids, the application's
// name, the home screen shown, no links, no small image.
struct PresenceOptions {
    std::int8_t statusDisplay = DISCORD_STATUS_DISPLAY_UNSET;
    std::string imageURL; // a template that can give a usable URL, or empty
    ActivityName activityName = ActivityName::App;
    HomeScreen homeScreen = HomeScreen::Show;
    std::string linkURL;    // a template as imageURL, for the page a game's texts and picture open
    std::string smallImage; // an asset key or an https:// URL, or empty
    std::string smallText;  // the small image's hover text, or empty
    // [General]'s button1 and button2 ("Label | link template", buttons.h)
    // when usable, else empty; a section's that are not usable are empty
    // in `games`, so that game shows none.
    std::array<std::string, 2> buttons;
    std::string artKey;     // a usable SteamGridDB API key, or empty: no cover art is looked up
    GameSettingsMap games;
    // Where the publisher gets the pictures the cover-art lookup found: set
    // by whoever runs the lookup (not owned; it outlives the publisher), or none.
    ArtSource* art = nullptr;
};

// The options for `config`. statusDisplay is "name", "state" or "details",
// activityName "game" or "app", homeScreen "show" or "hide", all in any
// letter case, as people write "State" as readily as "state"; an empty
// value leaves the default. An unknown value, an imageURL or linkURL that
// can never give a usable URL, or a smallImage that is neither an asset key
// nor an https:// URL, is left out and adds one line to `warnings`; so is a
// button that cannot be made (buttons.h), of [General] or of a section, and
// an artKey that is not printable ASCII without blanks (the line never
// holds the key).
PresenceOptions presence_options(const Config& config, std::vector<ConfigWarning>& warnings);

// `key` as it may be shown: hidden but for its last 4 characters, and
// wholly when it is too short to show any of it safely.
std::string masked_key(const std::string& key);
