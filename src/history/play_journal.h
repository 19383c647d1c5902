#pragma once

// The play journal's lines: one game session a line, appended, never
// rewritten. A session's line is written when it ends; while it lasts a
// mark line with the same title id and start, and the time of the mark as
// its end, is written every few minutes, so a crash or a power cut loses at
// most the time since the last mark. The fields are split by tabs:
//   end<TAB>PCSE00120<TAB>1767420000<TAB>1767423600<TAB>Persona 4 Golden
//   mark<TAB>PCSE00120<TAB>1767420000<TAB>1767420300<TAB>Persona 4 Golden
// Times are seconds since 1970 (UTC). In the title id and the title, a
// backslash, a tab, a line feed and a carriage return are written as \\,
// \t, \n and \r. Lines starting with '#' are comments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr const char* kJournalFileName = "play-history";

// The comment the journal starts with.
constexpr const char* kJournalHeader =
    "# Orvantel play history: end or mark, title id, start, end (seconds since 1970, UTC), title\n";

struct PlaySession {
    std::string titleId;
    std::string title;
    std::int64_t start = 0;
    std::int64_t end = 0; // not before start
};

enum class JournalLineKind { End, Mark };

// The line, its line end included, for `session`.
std::string journal_line(JournalLineKind kind, const PlaySession& session);

struct JournalContent {
    // Oldest first, each once: every line of a session (its marks, then its
    // end) gives one session, the latest line's end counting.
    std::vector<PlaySession> sessions;
    // The text ends inside a line, as after a crash during a write; that
    // part is skipped.
    bool cutLastLine = false;
    // Whole lines that are no journal line (a crash's cut line once the
    // next start went on after it, say); each is skipped.
    std::size_t damagedLines = 0;
};

// The sessions of the journal `text`.
JournalContent read_journal(const std::string& text);
