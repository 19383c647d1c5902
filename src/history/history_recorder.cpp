#include "history/history_recorder.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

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
// starts on a line of its own. A journal that cannot be opened stays closed.
void open_journal(const std::string& path, AppendFile& journal)
{
    const std::optional<std::string> before = read_regular_file(path);
    std::string error;
    if (!journal.open(path, false, error)) {
        post_message("Warning: the play history is not recorded: cannot open " + terminal_safe(path) + ": " + error);
        return;
    }
    if (!before || before->empty()) {
        journal.write(kJournalHeader);
        return;
    }
    const JournalContent content = read_journal(*before);
    if (content.cutLastLine || content.damagedLines > 0) {
        const std::size_t skipped = content.damagedLines + (content.cutLastLine ? 1 : 0);
        post_message("Warning: the play history " + terminal_safe(path) + " has " + std::to_string(skipped)
                     + (skipped == 1 ? " line" : " lines") + " cut or damaged (after a crash?), skipped");
    }
    if (before->back() != '\n')
        journal.write("\n");
}

} // namespace

std::string journal_path()
{
    return state_directory_file(kJournalFileName);
}

HistoryRecorder::HistoryRecorder(HistoryOptions options) : options_(std::move(options)), tracker_(options_.markMs)
{
    const std::size_t slash = options_.journalPath.find_last_of("/\\");
    if (slash != std::string::npos)
        make_directories(options_.journalPath.substr(0, slash));
    open_journal(options_.journalPath, journal_);
}

HistoryRecorder::~HistoryRecorder()
{
    if (journal_.is_open())
        write(tracker_.observe(now_ms(), std::nullopt));
}

void HistoryRecorder::follow()
{
    if (journal_.is_open())
        write(tracker_.observe(now_ms(), played_now(options_)));
}

std::optional<long> HistoryRecorder::ms_to_next_mark() const
{
    const auto mark = journal_.is_open() ? tracker_.next_mark_ms() : std::nullopt;
    if (!mark)
        return std::nullopt;
    return static_cast<long>(std::clamp<std::int64_t>(*mark - now_ms(), 1, kLongestWaitMs));
}

void HistoryRecorder::write(const std::vector<JournalWrite>& writes)
{
    for (const JournalWrite& one : writes) {
        journal_.write(one.line);
        if (one.sessionEnded)
            journal_.sync();
    }
}
