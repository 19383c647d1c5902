#include "core/ini_text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <ini.h>

#include "base/ascii.h"
#include "base/utf16.h"
#include "base/utf8.h"

namespace {

// White space as inih's trimming counts it (isspace in the C locale).
bool is_ini_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_ini_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ini_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Hands inih the text as its own string reader does, a line or the first
// kIniLineLimit bytes of one at a time, and keeps what inih makes of each
// piece: a pair reaches the handler, and a piece that reaches none is a
// comment, a section header or a line inih skips. Each line end is found
// once, so a long line costs its length, not its length squared.
class Reader {
public:
    Reader(std::string_view text, const std::function<bool()>& stopRequested, IniText& out)
        : text_(text), stopRequested_(stopRequested), out_(out)
    {
    }

    static char* read(char* into, int size, void* self) { return static_cast<Reader*>(self)->next(into, size); }

    static int handle(void* self, const char* section, const char* name, const char* value)
    {
        static_cast<Reader*>(self)->pair(section, name, value);
        return 1;
    }

    // Tells what the last piece was once inih is done with it.
    void finish()
    {
        if (!pieceOpen_)
            return;
        pieceOpen_ = false;
        // A line is cut once, at its first piece; the pieces after it are its rest.
        if (cut_ && !rest_)
            out_.cutLines.push_back(CutLine{line_, cutKey_, section_});
        if (!pieceHadPair_)
            no_pair(piece_);
    }

private:
    char* next(char* into, int size)
    {
        finish();
        if (stopRequested_ && stopRequested_()) {
            out_.stopped = true;
            return nullptr;
        }
        if (at_ >= text_.size() || size < 2)
            return nullptr;
        rest_ = !atLineStart_;
        if (atLineStart_) {
            ++line_;
            lineEnd_ = text_.find('\n', at_);
            if (lineEnd_ == std::string_view::npos)
                lineEnd_ = text_.size();
            lastByte_ = lineEnd_;
            while (lastByte_ > at_ && is_ini_space(text_[lastByte_ - 1]))
                --lastByte_;
        }
        const std::size_t lineTail = (lineEnd_ < text_.size() ? lineEnd_ + 1 : lineEnd_) - at_;
        const std::size_t length = std::min(lineTail, static_cast<std::size_t>(size - 1));
        std::memcpy(into, text_.data() + at_, length);
        into[length] = '\0';
        piece_ = text_.substr(at_, length);
        at_ += length;
        atLineStart_ = at_ > lineEnd_ || at_ >= text_.size();
        cut_ = at_ < lastByte_;
        indented_ = !piece_.empty() && is_ini_space(piece_.front());
        pieceOpen_ = true;
        pieceHadPair_ = false;
        cutKey_.clear();
        return into;
    }

    void pair(const char* section, const char* name, const char* value)
    {
        // inih continues the last name while one is open: after a pair
        // with a name, until a section header.
        const bool continuation = indented_ && valueOpen_;
        std::string text = value ? value : "";
        if (cut_)
            text.resize(utf8_whole_length(text));
        out_.pairs.push_back(IniPair{section, name, std::move(text), line_, continuation, cut_, rest_});
        pieceHadPair_ = true;
        if (!continuation) {
            valueOpen_ = *name != '\0';
            if (cut_)
                cutKey_ = name;
        }
    }

    void no_pair(std::string_view piece)
    {
        if (line_ == 1 && !rest_ && piece.substr(0, 3) == "\xEF\xBB\xBF")
            piece.remove_prefix(3);
        const std::string_view line = trimmed(piece);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            return;
        if (line.front() == '[') {
            // inih's header ends at the first "]" that is not inside an
            // inline comment (a ";" after white space).
            std::size_t close = 1;
            while (close < line.size() && line[close] != ']'
                   && !(line[close] == ';' && is_ini_space(line[close - 1])))
                ++close;
            if (close < line.size() && line[close] == ']') {
                section_ = std::string(line.substr(1, close - 1));
                out_.sections.push_back(IniSection{section_, line_});
                valueOpen_ = false;
                return;
            }
        }
        if (!rest_)
            out_.skippedLines.push_back(SkippedLine{line_, std::string(line), line.front() == '['});
    }

    std::string_view text_;
    const std::function<bool()>& stopRequested_;
    IniText& out_;
    std::size_t at_ = 0;
    std::size_t lineEnd_ = 0;  // of the line being read: its newline, or the end of the text
    std::size_t lastByte_ = 0; // one past its last byte that is not white space
    int line_ = 0;
    bool atLineStart_ = true;
    std::string section_;
    bool valueOpen_ = false;
    // The piece inih has now.
    std::string_view piece_;
    bool pieceOpen_ = false;
    bool pieceHadPair_ = false;
    bool cut_ = false;
    bool rest_ = false;
    bool indented_ = false;
    std::string cutKey_;
};

std::string value_key(const std::string& section, const std::string& name)
{
    return ascii_lower(section) + "=" + ascii_lower(name);
}

} // namespace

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

IniText read_ini_text(const std::string& text, const std::function<bool()>& stopRequested)
{
    IniText out;
    Reader reader(std::string_view(text).substr(0, text.find('\0')), stopRequested, out);
    ini_parse_stream(&Reader::read, &reader, &Reader::handle, &reader);
    reader.finish();
    return out;
}

IniValues::IniValues(const std::vector<IniPair>& pairs)
{
    for (const IniPair& pair : pairs) {
        std::string& value = values_[value_key(pair.section, pair.name)];
        if (!value.empty())
            value += '\n';
        value += pair.value;
    }
}

std::string IniValues::get_string(const std::string& section, const std::string& name,
                                  const std::string& fallback) const
{
    const auto found = values_.find(value_key(section, name));
    return found == values_.end() || found->second.empty() ? fallback : found->second;
}

long IniValues::get_integer(const std::string& section, const std::string& name, long fallback) const
{
    const std::string value = get_string(section, name, "");
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 0);
    return end > value.c_str() ? number : fallback;
}
