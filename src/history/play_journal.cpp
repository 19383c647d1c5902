#include "history/play_journal.h"

#include <map>
#include <optional>
#include <utility>

#include "base/text_lines.h"

namespace {

std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<std::string> unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::optional<PlaySession> parse_line(const std::string& line)
{
    const std::vector<std::string> parts = tab_fields(line);
    if (parts.size() != 5 || (parts[0] != "end" && parts[0] != "mark"))
        return std::nullopt;
    const auto titleId = unescaped(parts[1]);
    const auto start = whole_number_field(parts[2]);
    const auto end = whole_number_field(parts[3]);
    const auto title = unescaped(parts[4]);
    if (!titleId || titleId->empty() || !start || !end || *end < *start || !title)
        return std::nullopt;
    return PlaySession{*titleId, *title, *start, *end};
}

} // namespace

std::string journal_line(JournalLineKind kind, const PlaySession& session)
{
    return std::string(kind == JournalLineKind::End ? "end" : "mark") + "\t" + escaped(session.titleId) + "\t"
        + std::to_string(session.start) + "\t" + std::to_string(session.end) + "\t" + escaped(session.title) + "\n";
}

JournalContent read_journal(const std::string& text)
{
    JournalContent content;
    // Where each session (title id and start) is in `sessions`.
    std::map<std::pair<std::string, std::int64_t>, std::size_t> where;
    std::vector<std::string> lines = text_lines(text);
    // A last line without its line end is what a crash cut short.
    if (!text.empty() && text.back() != '\n') {
        content.cutLastLine = true;
        lines.pop_back();
    }
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto session = parse_line(line);
        if (!session) {
            ++content.damagedLines;
            continue;
        }
        const auto key = std::make_pair(session->titleId, session->start);
        const auto found = where.find(key);
        if (found == where.end()) {
            where.emplace(key, content.sessions.size());
            content.sessions.push_back(*session);
        } else {
            content.sessions[found->second] = *session;
        }
    }
    return content;
}
