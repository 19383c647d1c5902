#pragma once

// What the background programs show of a status snapshot: whether the user
// is shown in Discord (the icon's drawing and the tooltip's first line),
// the greyed status lines of the menu and the line the log gets for each
// change, all from the status screen's lines (core/status_lines.h). Pure,
// the same on every platform.

#include <cstddef>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/status_snapshot.h"
#include "tray/icon_pixels.h"

// NOTIFYICONDATAW's szTip holds 128 UTF-16 units, its NUL included.
constexpr std::size_t kTooltipUnits = 127;

// The tooltip's first line while Discord has not answered yet or has gone.
constexpr const char* kWaitingForDiscord = "Not shown: waiting for Discord";

struct TrayText {
    // The status screen's lines, without line ends, its warnings apart.
    std::vector<std::string> lines;
    std::vector<std::string> warnings;
    // Whether the user is shown, in words, by what matters most: the pause
    // ("Paused", the line below it saying so too); else what Discord refused ("Not
    // shown: Discord refused appID …"); else a handheld that cannot be
    // reached; else kWaitingForDiscord while no Discord client has answered;
    // else a hidden game or home screen; else "Shown in Discord: " and the
    // title Discord shows.
    std::string headline;
    // The line below it that says why, or what to do; may be empty.
    std::string detail;
    // The drawing that says the same.
    IconState icon = IconState::kNotShown;
    // The headline and the detail on two lines, cut to kTooltipUnits with a
    // trailing "…", never inside a character.
    std::u16string tooltip;
    // The headline and the detail on one line, as the log gets it.
    std::string tooltipLine;
    // The lines on one line, separated by " | "; not the warnings, which
    // the log has once.
    std::string logLine;
};

// All of them, from one rendering of the snapshot's lines.
TrayText render_tray_text(const StatusSnapshot& snapshot);

// What a background program's status shows beside the shared records, as
// its start-up gave it.
struct TrayStatusSource {
    std::string appID; // shown as on the status screen
    std::string vitaIP;
    int port = 0;
    std::vector<std::string> warnings; // the start-up warnings, shown in the menu
    GameSettingsMap games;             // the per-game sections, for the game's line
    bool homeScreenHidden = false;     // homeScreen=hide: the home screen is not shown in Discord
};

// The source for `config` read at start-up: its handheld on the handheld's
// port, the start-up's `warnings`.
TrayStatusSource tray_status_source(const Config& config, std::vector<std::string> warnings, bool homeScreenHidden);

// The text of the shared records as they are now: a snapshot with the
// start-up warnings before those learnt since, rendered.
TrayText current_tray_text(const TrayStatusSource& source);

// `text` as a menu item shows it where `mark` marks the next character as
// the item's key (Windows' "&", dbusmenu's "_"): each `mark` doubled, so
// that it shows as itself.
std::string mnemonic_safe(const std::string& text, char mark);
