#pragma once

// The configuration file's text as inih meets it, looked at before inih
// parses it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The most of one line that inih reads as a line, in bytes (its default
// INI_MAX_LINE of 200, less the terminating NUL). The rest of a longer line
// is read as a line of its own.
constexpr std::size_t kIniLineLimit = 199;

// `bytes` as UTF-8 when they start with a UTF-16 byte order mark (FF FE:
// little-endian, FE FF: big-endian), without the mark; nothing when they do
// not. Notepad and Windows PowerShell 5.1 write such files. An unpaired
// surrogate or a lone last byte becomes U+FFFD.
std::optional<std::string> utf8_from_utf16(const std::string& bytes);

// White space as inih's trimming counts it (isspace in the C locale).
bool is_ini_space(char c);

// A line of the file that is longer than inih reads.
struct CutLine {
    int number;          // from 1
    std::string key;     // the name of its name=value pair; empty when the line holds none
    std::string section; // the section it lies in, as written; empty before the first header
};

// The lines of `text` that inih cuts: those with something other than white
// space after their first kIniLineLimit bytes (the line end not counted).
std::vector<CutLine> cut_lines(const std::string& text);

// A line of the file that inih skips as a syntax error.
struct SkippedLine {
    int number;       // from 1
    std::string text; // trimmed, as inih reads it
    bool section;     // it opens a section header that has no closing "]"
};

// The lines of `text` that inih skips: neither blank, a comment, a section
// header, a name=value pair (the first "=" or ":" not inside an inline
// comment) nor the continuation of a value. The rest of a cut line is
// never among them (cut_lines names the line). `text` ends at its first NUL,
// as it does for inih's parse of a buffer.
std::vector<SkippedLine> skipped_lines(const std::string& text);
