#pragma once

// Per-game settings: the sections of orvantel.ini named by a title id, such
// as [PCSE00120], and [livearea] for the handheld's home screen. Each may
// rename the game, give it its own picture and link, change the activity's
// type or keep the game from being published.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config_warning.h"
#include "core/ini_text.h"

// The verb Discord puts before the activity's name.
enum class ActivityType { Playing, Listening, Watching, Competing };

// What one section sets; every member left as it is means "as without the
// section".
struct GameSettings {
    std::string title; // shown instead of the handheld's title; empty: the handheld's
    std::string image; // an asset key or an https:// URL; empty: as without the section
    std::string link;  // an https:// URL the texts and the picture open; empty: none
    ActivityType type = ActivityType::Playing;
    bool hide = false; // publish nothing while this game runs
    // button1 and button2 as written ("Label | link template"); an empty
    // one removes [General]'s for this game, none keeps it.
    std::array<std::optional<std::string>, 2> buttons;
};

// The sections by title id in lower case, so that [PCSE00120] and
// [pcse00120] are the same game.
using GameSettingsMap = std::map<std::string, GameSettings>;

// Whether a section named `name` is a game's: a title id (9 ASCII letters
// and digits, as PCSE00120 or VITASHELL) or "livearea", in any letter case.
bool is_title_id(const std::string& name);

// The game sections of `ini`; a section of any other name is no game's and
// is ignored. The keys are those of config_keys.h for a game's section:
// title, image, link, type (playing, listening, watching or competing),
// hide (yes or no), button1 and button2, in any letter case, as are the
// values of type and hide; an empty value is no value, but for a button,
// whose empty value removes [General]'s. An unknown key (with the key it is near), a
// value that cannot be used, a key given more than once and a line that
// continues a value each add one warning, naming the section and the key;
// the key is then left as without it, or for a repeat the first value used.
// An image or link on a line longer than inih reads is not used either.
GameSettingsMap read_game_settings(const IniText& ini, std::vector<ConfigWarning>& warnings);

// "Warning: line <line> of orvantel.ini begins with blanks, so it continues
// <key>'s value: remove them": an indented line that inih appends to the
// value above it.
std::string continued_line_warning(int line, const std::string& key);

// The settings for `titleId` (any letter case); all defaults without a
// section for it.
GameSettings game_settings_for(const GameSettingsMap& games, const std::string& titleId);

// Why `image` is neither an asset key (1 to DISCORD_MAX_ASSET_KEY_BYTES bytes
// of printable ASCII without blanks, not a URL) nor an https:// URL of at
// most DISCORD_MAX_IMAGE_URL_BYTES bytes of printable ASCII without blanks
// (the limits of discord_rpc.h), as the end of a sentence ("is neither
// ..."); nothing when it is one of them.
std::optional<std::string> image_value_problem(const std::string& image);

// The same for a link: an https:// URL of at most DISCORD_MAX_IMAGE_URL_BYTES
// bytes of printable ASCII without blanks.
std::optional<std::string> link_value_problem(const std::string& link);
