#pragma once

// What orvantel --history prints of the journal's sessions: per game, the
// sessions, the time played and when it was played last, as a table for a
// terminal or as CSV for a spreadsheet. Every title and title id passes
// through terminal_safe, so nothing from the handheld acts on a terminal.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "history/play_journal.h"

// The widest line of history_table, in characters.
constexpr std::size_t kHistoryTableWidth = 79;

struct GameTotal {
    std::string titleId;
    std::string title; // as the game's latest session has it
    std::size_t sessions = 0;
    std::int64_t seconds = 0;
    std::int64_t lastPlayed = 0; // the latest session's end
};

// Per title id, the last played first (equal times by title id).
std::vector<GameTotal> game_totals(const std::vector<PlaySession>& sessions);

// How a time (seconds since 1970) is shown: local_minute_text in the
// program, a fixed form in tests.
using TimeText = std::function<std::string(std::int64_t)>;

// A header line, one line per game and a line of the sums; a title too
// wide is cut with "…". "No play history yet" for no games.
std::string history_table(const std::vector<GameTotal>& totals, const TimeText& timeText);

// "title_id,title,sessions,seconds,last_played", then a row per game.
std::string history_csv(const std::vector<GameTotal>& totals, const TimeText& timeText);

// "title_id,title,start,end,seconds", then a row per session, oldest first.
std::string sessions_csv(const std::vector<PlaySession>& sessions, const TimeText& timeText);

// `seconds` as hours and minutes, "12:05".
std::string played_time(std::int64_t seconds);
