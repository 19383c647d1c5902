#include "history/play_table.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "base/utf8.h"

#include "core/terminal_text.h"

namespace {

constexpr std::size_t kTitleWidth = 34;

// Columns a terminal gives `code`: two for the wide East Asian ranges and
// the pictographs, one for the rest (terminal_safe has taken the controls).
std::size_t columns_of(char32_t code)
{
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F)
        || (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF)
        || (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60)
        || (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F)
        || (code >= 0x1F900 && code <= 0x1F9FF) || (code >= 0x20000 && code <= 0x3FFFD);
    return wide ? 2 : 1;
}

// `text` (terminal_safe's output) in at most `width` columns, ending in "…"
// when cut, padded with blanks to `width`.
std::string column(const std::string& text, std::size_t width)
{
    std::vector<std::pair<std::size_t, std::size_t>> pieces; // (bytes, columns)
    std::size_t total = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = utf8_sequence_at(text, at);
        const std::size_t columns = sequence.wellFormed ? columns_of(sequence.code) : 1;
        pieces.emplace_back(sequence.length, columns);
        total += columns;
        at += sequence.length;
    }
    if (total <= width)
        return text + std::string(width - total, ' ');
    std::string cut;
    std::size_t used = 0, at = 0;
    for (const auto& [bytes, columns] : pieces) {
        if (used + columns > width - 1)
            break;
        cut += text.substr(at, bytes);
        at += bytes;
        used += columns;
    }
    return cut + "\xE2\x80\xA6" + std::string(width - 1 - used, ' ');
}

std::string right(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string row(const std::string& title, const std::string& titleId, const std::string& sessions,
                const std::string& total, const std::string& last)
{
    return column(title, kTitleWidth) + " " + column(titleId, 9) + " " + right(sessions, 8) + " " + right(total, 8)
        + " " + last;
}

// Without the blanks a short last column leaves.
std::string trimmed(std::string line)
{
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line + "\n";
}

} // namespace

std::string played_time(std::int64_t seconds)
{
    const std::int64_t minutes = seconds / 60;
    const std::int64_t inHour = minutes % 60;
    return std::to_string(minutes / 60) + ":" + (inHour < 10 ? "0" : "") + std::to_string(inHour);
}

std::vector<GameTotal> game_totals(const std::vector<PlaySession>& sessions)
{
    std::map<std::string, GameTotal> byId;
    for (const PlaySession& session : sessions) {
        GameTotal& total = byId[session.titleId];
        total.titleId = session.titleId;
        if (session.end >= total.lastPlayed) {
            total.lastPlayed = session.end;
            total.title = session.title;
        }
        ++total.sessions;
        total.seconds += session.end - session.start;
    }
    std::vector<GameTotal> totals;
    for (auto& entry : byId)
        totals.push_back(std::move(entry.second));
    std::stable_sort(totals.begin(), totals.end(),
                     [](const GameTotal& a, const GameTotal& b) { return a.lastPlayed > b.lastPlayed; });
    return totals;
}

std::string history_table(const std::vector<GameTotal>& totals, const TimeText& timeText)
{
    if (totals.empty())
        return "No play history yet\n";
    std::string table = trimmed(row("Title", "Title ID", "Sessions", "Played", "Last played"));
    std::size_t sessions = 0;
    std::int64_t seconds = 0;
    for (const GameTotal& total : totals) {
        table += trimmed(row(terminal_safe(total.title), terminal_safe(total.titleId), std::to_string(total.sessions),
                             played_time(total.seconds), timeText(total.lastPlayed)));
        sessions += total.sessions;
        seconds += total.seconds;
    }
    const std::string games = std::to_string(totals.size()) + (totals.size() == 1 ? " game" : " games");
    return table + trimmed(row("All " + games, "", std::to_string(sessions), played_time(seconds), ""));
}

std::string history_csv(const std::vector<GameTotal>& totals, const TimeText& timeText)
{
    std::string csv = "title_id,title,sessions,seconds,last_played\n";
    for (const GameTotal& total : totals)
        csv += csv_field(terminal_safe(total.titleId)) + "," + csv_field(terminal_safe(total.title)) + ","
            + std::to_string(total.sessions) + "," + std::to_string(total.seconds) + ","
            + csv_field(timeText(total.lastPlayed)) + "\n";
    return csv;
}

std::string sessions_csv(const std::vector<PlaySession>& sessions, const TimeText& timeText)
{
    std::string csv = "title_id,title,start,end,seconds\n";
    for (const PlaySession& session : sessions)
        csv += csv_field(terminal_safe(session.titleId)) + "," + csv_field(terminal_safe(session.title)) + ","
            + csv_field(timeText(session.start)) + "," + csv_field(timeText(session.end)) + ","
            + std::to_string(session.end - session.start) + "\n";
    return csv;
}
