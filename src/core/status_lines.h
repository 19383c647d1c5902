#pragma once

// The status every front end shows, as typed lines: the console writes
// them as its frame, the notification-area programs pick their tooltip from
// them and list them in their menu. Pure, the same on every platform.

#include <string>
#include <vector>

#include "core/status_snapshot.h"

// What a line tells, so a front end can pick the one it needs.
enum class StatusLineKind {
    DiscordId,     // "Discord ID: …"
    DiscordUser,   // "Discord user: …"
    Vita,          // the handheld's address and link, or discovery's search
    Game,          // "Playing: …" or "At LiveArea"; only while the link is up
    Handhelds,     // several handhelds answered discovery
    DiscoveryNote, // one of discovery's notes
    Notice,        // what Discord refused or said
    Warning,       // one of the snapshot's start-up warnings
};

struct StatusLine {
    StatusLineKind kind;
    std::string text; // without a line end; text from outside has passed through terminal_safe
};

// In this order: the Discord id, the user, the handheld's line, the game
// while the link is up, discovery's lines (several handhelds, notes), the
// notice when there is one, then the warnings. While discovery knows no
// handheld, the handheld's line names the networks it searches; an IPv6
// address is shown in brackets before the port. A game renamed in its
// section is shown by its new title with the handheld's in parentheses, a
// hidden one with "(hidden)". While sharing is paused, the game's line (or
// the handheld's, while the link is down) ends with kPausedMark.
std::vector<StatusLine> status_lines(const StatusSnapshot& snapshot);

// The text of the first line of `kind`; empty when there is none.
std::string status_line_text(const std::vector<StatusLine>& lines, StatusLineKind kind);
