#include "history/history_recorder.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/change_signal.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/terminal_text.h"
#include "core/wait_limit.h"
#include "history/play_journal.h"
#include "history/session_tracker.h"
#include "platform/append_file.h"
#include "platform/files.h"
#include "platform/state_dir.h"

namespace {

std::int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The game the records show now, or nothing: no link, no record, the home
// screen or a game kept out.
std::optional<PlayedGame> played_now(const HistoryOptions& options)
{
    const LinkState link = copy_link();
    if (!link.vitaOk || !link.hasRecord)
        return std::nullopt;
    const GameText game = game_text(link);
    if (game.homeScreen || game.titleId.empty())
        return std::nullopt;
    if (!options.keepHidden && game_settings_for(options.games, game.titleId).hide)
        return std::nullopt;
    return PlayedGame{game.titleId, game.title};
}

// Reads what the journal holds and readies it for appending: one warning for
// what a crash left, and a line end after a cut last line, so the next line
// starts on a line of its own.
bool open_journal(const std::string& path, AppendFile& journal)
{
    const std::optional<std::string> before = read_regular_file(path);
    std::string error;
    if (!journal.open(path, false, error)) {
        post_message("Warning: the play history is not recorded: cannot open " + terminal_safe(path) + ": " + error);
        return false;
    }
    if (!before || before->empty()) {
        journal.write(kJournalHeader);
        return true;
    }
    const JournalContent content = read_journal(*before);
    if (content.cutLastLine || content.damagedLines > 0) {
        const std::size_t skipped = content.damagedLines + (content.cutLastLine ? 1 : 0);
        post_message("Warning: the play history " + terminal_safe(path) + " has " + std::to_string(skipped)
                     + (skipped == 1 ? " line" : " lines") + " cut or damaged (after a crash?), skipped");
    }
    if (before->back() != '\n')
        journal.write("\n");
    return true;
}

} // namespace

std::string journal_path()
{
    const std::string directory = state_directory();
    return directory.empty() ? std::string() : state_file_path(directory, kJournalFileName);
}

void runHistory(const HistoryOptions& options)
{
    const std::size_t slash = options.journalPath.find_last_of("/\\");
    if (slash != std::string::npos)
        make_directories(options.journalPath.substr(0, slash));
    AppendFile journal;
    if (!open_journal(options.journalPath, journal))
        return;
    SessionTracker tracker(options.markMs);
    const auto write = [&](const std::vector<JournalWrite>& writes) {
        for (const JournalWrite& one : writes) {
            journal.write(one.line);
            if (one.sessionEnded)
                journal.sync();
        }
    };
    std::uint64_t seen = change_count();
    for (;;) {
        // Once more after the stop's wake-up: a game that came just before
        // it is still a session.
        write(tracker.observe(now_ms(), played_now(options)));
        if (!work.load())
            break;
        const auto mark = tracker.next_mark_ms();
        seen = wait_for_change(seen, mark ? static_cast<long>(std::max<std::int64_t>(*mark - now_ms(), 1))
                                          : static_cast<long>(kLongestWaitMs));
    }
    write(tracker.observe(now_ms(), std::nullopt));
}
