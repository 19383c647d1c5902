#include "history/play_journal.h"

#include <charconv>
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

std::optional<std::int64_t> seconds(const std::string& text)
{
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value < 0)
        return std::nullopt;
    return value;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

std::optional<PlaySession> parse_line(const std::string& line)
{
    const std::vector<std::string> parts = fields(line);
    if (parts.size() != 5 || (parts[0] != "end" && parts[0] != "mark"))
        return std::nullopt;
    const auto titleId = unescaped(parts[1]);
    const auto start = seconds(parts[2]);
    const auto end = seconds(parts[3]);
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
