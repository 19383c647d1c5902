#pragma once

// What the background program shows of a status snapshot: the tooltip of
// its notification-area icon, the greyed status lines of its menu and the
// line its log gets for each change, all from the status screen's lines
// (core/status_lines.h). Pure, the same on every platform.

#include <cstddef>
#include <string>
#include <vector>

#include "core/status_snapshot.h"

// NOTIFYICONDATAW's szTip holds 128 UTF-16 units, its NUL included.
constexpr std::size_t kTooltipUnits = 127;

// The tooltip while Discord has not answered yet or has gone.
constexpr const char* kWaitingForDiscord = "Orvantel: waiting for Discord";

struct TrayText {
    // The status screen's lines, without line ends.
    std::vector<std::string> lines;
    // One of those lines, the one that matters most: what Discord refused;
    // else, while sharing is paused, the line that says so (the game's, or
    // the handheld's while the link is down); else the handheld's line while
    // it cannot be reached; else
    // kWaitingForDiscord while no Discord client has answered (none reported
    // a user yet, or none is found); else the game ("Playing: …" or "At
    // LiveArea"). Cut to kTooltipUnits with a trailing "…", never inside a
    // character.
    std::u16string tooltip;
    // The lines on one line, separated by " | ".
    std::string logLine;
};

// All three, from one rendering of the snapshot's lines.
TrayText render_tray_text(const StatusSnapshot& snapshot);

// `text` as a menu item shows it: "&" doubled, since a single one would
// underline the next character instead of showing itself.
std::string menu_label(const std::string& text);
