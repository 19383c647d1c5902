#include "core/ini_text.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "base/utf16.h"
#include "base/utf8.h"

namespace {

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_ini_space(text[begin]))
        ++begin;
    while (end > begin && is_ini_space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The name of the name=value pair that the read part of a line starts, as
// inih takes it; empty for a comment, a section header, a continuation line
// or a part without a separator.
std::string key_of(const std::string& readPart)
{
    if (readPart.empty() || is_ini_space(readPart[0]))
        return {};
    const char first = readPart[0];
    if (first == ';' || first == '#' || first == '[')
        return {};
    const std::size_t separator = readPart.find_first_of("=:");
    if (separator == std::string::npos)
        return {};
    return trimmed(readPart.substr(0, separator));
}

// Where inih's search of `line` from `from` for one of `chars` ends: at the
// first of them, at an inline comment (a ";" after white space) or at the
// end.
std::size_t find_chars_or_comment(const std::string& line, std::size_t from, const char* chars)
{
    bool afterSpace = false;
    std::size_t at = from;
    for (; at < line.size(); ++at) {
        const char c = line[at];
        if (std::string_view(chars).find(c) != std::string_view::npos || (afterSpace && c == ';'))
            break;
        afterSpace = is_ini_space(c);
    }
    return at;
}

} // namespace

bool is_ini_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::optional<std::string> utf8_from_utf16(const std::string& bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    bool littleEndian;
    if (byte(0) == 0xFF && byte(1) == 0xFE)
        littleEndian = true;
    else if (byte(0) == 0xFE && byte(1) == 0xFF)
        littleEndian = false;
    else
        return std::nullopt;

    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2)
        units += static_cast<char16_t>(littleEndian ? byte(at + 1) << 8 | byte(at) : byte(at) << 8 | byte(at + 1));
    std::string text = utf8_from_utf16(std::u16string_view(units));
    if (bytes.size() % 2 != 0)
        append_utf8(text, kReplacementCharacter);
    return text;
}

std::vector<CutLine> cut_lines(const std::string& text)
{
    std::vector<CutLine> cut;
    std::string section;
    int number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        ++number;
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        // A section header as inih reads one: "[" first, up to its "]".
        const std::string header = trimmed(line);
        if (!header.empty() && header[0] == '[') {
            const std::size_t close = find_chars_or_comment(header, 1, "]");
            if (close < header.size() && header[close] == ']')
                section = header.substr(1, close - 1);
        }
        if (line.size() <= kIniLineLimit)
            continue;
        bool lost = false;
        for (std::size_t i = kIniLineLimit; i < line.size() && !lost; ++i)
            lost = !is_ini_space(line[i]);
        if (!lost)
            continue;
        // inih skips a UTF-8 byte order mark before it reads the first name.
        std::string readPart = line.substr(0, kIniLineLimit);
        if (number == 1 && readPart.compare(0, 3, "\xEF\xBB\xBF") == 0)
            readPart.erase(0, 3);
        cut.push_back(CutLine{number, key_of(readPart), section});
    }
    return cut;
}

std::vector<SkippedLine> skipped_lines(const std::string& text)
{
    const std::string readable = text.substr(0, text.find('\0'));
    std::vector<SkippedLine> skipped;
    // inih's "previous name": set by a name=value pair with a name, cleared
    // by a section header; while it is set, an indented line continues it.
    bool valueOpen = false;
    int number = 0;
    bool atLineStart = true;
    for (std::size_t begin = 0; begin < readable.size();) {
        // inih reads at most kIniLineLimit bytes at a time, up to and
        // including a line end.
        std::size_t end = readable.find('\n', begin);
        end = std::min(end == std::string::npos ? readable.size() : end + 1, begin + kIniLineLimit);
        std::string piece = readable.substr(begin, end - begin);
        begin = end;
        const bool wholeLineStart = atLineStart;
        atLineStart = piece.back() == '\n';
        if (wholeLineStart)
            ++number;
        if (number == 1 && wholeLineStart && piece.compare(0, 3, "\xEF\xBB\xBF") == 0)
            piece.erase(0, 3);

        const bool indented = !piece.empty() && is_ini_space(piece[0]);
        const std::string line = trimmed(piece);
        if (line.empty() || line[0] == ';' || line[0] == '#' || (valueOpen && indented))
            continue;
        bool skip;
        if (line[0] == '[') {
            const std::size_t close = find_chars_or_comment(line, 1, "]");
            skip = close == line.size() || line[close] != ']';
            if (!skip)
                valueOpen = false;
        } else {
            const std::size_t separator = find_chars_or_comment(line, 0, "=:");
            skip = separator == line.size() || line[separator] == ';';
            if (!skip)
                valueOpen = !trimmed(line.substr(0, separator)).empty();
        }
        if (skip && wholeLineStart)
            skipped.push_back(SkippedLine{number, line, line[0] == '['});
    }
    return skipped;
}
