#include "history/session_tracker.h"

#include <algorithm>

std::vector<JournalWrite> SessionTracker::observe(std::int64_t nowMs, const std::optional<PlayedGame>& game)
{
    const std::int64_t now = nowMs / 1000;
    std::vector<JournalWrite> writes;
    // Another title under the same id is another game, as the presence's
    // start time has it.
    if (session_ && (!game || game->titleId != session_->titleId || game->title != session_->title)) {
        session_->end = std::max(now, session_->start);
        writes.push_back({journal_line(JournalLineKind::End, *session_), true});
        session_.reset();
    }
    if (!game)
        return writes;
    if (!session_) {
        // Marked at once, so the history shows a game from its start on.
        session_ = PlaySession{game->titleId, game->title, now, now};
        writes.push_back({journal_line(JournalLineKind::Mark, *session_), false});
        lastMarkMs_ = nowMs;
    } else if (nowMs - lastMarkMs_ >= markMs_) {
        session_->end = std::max(now, session_->start);
        writes.push_back({journal_line(JournalLineKind::Mark, *session_), false});
        lastMarkMs_ = nowMs;
    }
    return writes;
}

std::optional<std::int64_t> SessionTracker::next_mark_ms() const
{
    if (!session_)
        return std::nullopt;
    return lastMarkMs_ + markMs_;
}
