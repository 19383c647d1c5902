#pragma once

// Turns what the shared records show, pass by pass, into the journal's
// lines (play_journal.h): a session starts, with a mark line, when a game
// appears, and ends, with its end line, when another game (another title id
// or title), the home screen or nothing (the handheld gone, the program
// stopping) takes its place; while it lasts, a mark line every `markMs`.
// Pure: the caller gives the time and writes the lines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "history/play_journal.h"

struct JournalWrite {
    std::string line;
    bool sessionEnded = false; // the line ends a session: sync it
};

// A game as the journal names it.
struct PlayedGame {
    std::string titleId;
    std::string title;
};

class SessionTracker {
public:
    explicit SessionTracker(long markMs) : markMs_(markMs) {}

    // What is played at `nowMs` (milliseconds since 1970): a game, or
    // nothing (the home screen, no handheld, a game kept out). The lines to
    // append, in order.
    std::vector<JournalWrite> observe(std::int64_t nowMs, const std::optional<PlayedGame>& game);

    // When the next mark is due; nothing while no session lasts.
    std::optional<std::int64_t> next_mark_ms() const;

private:
    long markMs_;
    std::optional<PlaySession> session_; // the one that lasts
    std::int64_t lastMarkMs_ = 0;        // its start, or its last mark
};
