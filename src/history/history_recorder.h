#pragma once

// The play history's recorder thread: follows the shared records
// (shared_state.h) through the change signal and appends every game session
// to the journal (play_journal.h) in the state directory. The home screen
// is no session; a game whose section hides it is kept out unless
// `keepHidden`. An end line is synced to the disk before the recorder goes
// on; a mark is written every `markMs` while a session lasts.

#include <string>

#include "core/game_settings.h"

// Five minutes: what a power cut may lose at most.
constexpr long kJournalMarkMs = 5L * 60 * 1000;

struct HistoryOptions {
    std::string journalPath; // the file appended to
    bool keepHidden = false; // historyHidden=yes
    GameSettingsMap games;   // the per-game sections, for `hide`
    long markMs = kJournalMarkMs;
};

// The path of the journal in the state directory; empty without one.
std::string journal_path();

// The thread's body, until `work` is false; the session that lasts then is
// ended and synced. At start the journal is read once: a cut last line (a
// crash during a write) or a damaged one is told in one warning and left
// behind a line end of its own. A journal that cannot be opened is told
// once, and nothing is recorded.
void runHistory(const HistoryOptions& options);
