#pragma once

// The play history's recorder: follows the shared records (shared_state.h)
// and appends every game session to the journal (play_journal.h) in the
// state directory. The home screen is no session; a game whose section
// hides it is kept out unless `keepHidden`. An end line is synced to the
// disk before the recorder goes on; a mark is written every `markMs` while
// a session lasts.

#include <cstdint>
#include <optional>
#include <string>

#include "core/game_settings.h"
#include "history/session_tracker.h"
#include "platform/append_file.h"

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

// Owned and called by one thread, which runs follow() after every change of
// the shared records and whenever ms_to_next_mark() has passed.
class HistoryRecorder {
public:
    // Reads the journal once and readies it for appending: a cut last line
    // (a crash during a write) or a damaged one is told in one warning and
    // left behind a line end of its own. A journal that cannot be opened is
    // told once, and nothing is recorded.
    explicit HistoryRecorder(HistoryOptions options);
    // Ends and syncs the session that lasts.
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;

    // Writes what the records show now: a session's start or end, or a
    // mark that is due.
    void follow();

    // How long until the next mark is due; nothing while no session lasts
    // or nothing is recorded.
    std::optional<long> ms_to_next_mark() const;

private:
    void write(const std::vector<JournalWrite>& writes);

    const HistoryOptions options_;
    AppendFile journal_; // closed when it could not be opened: nothing is recorded
    SessionTracker tracker_;
};
