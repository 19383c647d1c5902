#include "core/ini_text.h"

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
    int number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        ++number;
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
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
        cut.push_back(CutLine{number, key_of(readPart)});
    }
    return cut;
}
