#pragma once

// What the background program shows of a status snapshot: the tooltip of
// its notification-area icon, the greyed status lines of its menu and the
// line its log gets for each change. Pure functions over the snapshot, the
// same on every platform; texts from outside pass through terminal_safe as
// on the status screen.

#include <cstddef>
#include <string>
#include <vector>

#include "core/status_snapshot.h"

// NOTIFYICONDATAW's szTip holds 128 UTF-16 units, its NUL included.
constexpr std::size_t kTooltipUnits = 127;

// The tooltip while Discord has not answered yet or has gone.
constexpr const char* kWaitingForDiscord = "Orvantel: waiting for Discord";

// The status screen's lines, without line ends.
std::vector<std::string> status_lines(const StatusSnapshot& snapshot);

// One line of the status screen, the one that matters most: what Discord
// refused; else the handheld's line while it cannot be reached; else
// kWaitingForDiscord while no Discord client has answered (none reported a
// user yet, or none is found); else the game ("Playing: …" or "At
// LiveArea"). Cut to kTooltipUnits with a trailing "…", never inside a
// character.
std::u16string render_tooltip(const StatusSnapshot& snapshot);

// The status lines on one line, separated by " | ".
std::string status_log_line(const StatusSnapshot& snapshot);

// `text` as a menu item shows it: "&" doubled, since a single one would
// underline the next character instead of showing itself.
std::string menu_label(const std::string& text);
