#pragma once

// The configuration file's text read once, line by line, by inih's own
// parser: what each line held, and the values as inih's INIReader keeps
// them.

#include <cstddef>
#include <functional>
#include <map>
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

// One name=value pair, or an indented line that continues the value above,
// as inih hands it over.
struct IniPair {
    std::string section; // as written
    std::string name;    // as written; for a continuation, the name it continues
    std::string value;   // trimmed, without an inline comment
    int line;            // of the file, from 1
    bool continuation;   // an indented line that inih appends to the value above
    bool cut;            // on a line longer than inih reads: `value` is what was read, less a half character
    bool rest;           // the rest of a cut line, which inih reads as a line of its own
};

// A section header.
struct IniSection {
    std::string name; // as written between the brackets
    int line;
};

// A line of the file that is longer than inih reads.
struct CutLine {
    int number;          // from 1
    std::string key;     // the name of its name=value pair; empty when the line holds none
    std::string section; // the section it lies in, as written; empty before the first header
};

// A line of the file that inih skips as a syntax error.
struct SkippedLine {
    int number;       // from 1
    std::string text; // trimmed, as inih reads it
    bool section;     // it opens a section header that has no closing "]"
};

// Everything one reading of the text found, each in file order. The rest
// of a cut line is never a skipped line: the cut names the line.
struct IniText {
    std::vector<IniPair> pairs;
    std::vector<IniSection> sections;
    std::vector<CutLine> cutLines;
    std::vector<SkippedLine> skippedLines;
    bool stopped = false; // `stopRequested` ended the reading early
};

// Reads `text` (which ends at its first NUL, as for inih's parse of a
// buffer) once, in time linear in its length. `stopRequested`, when given,
// is asked before each piece inih reads, so a stop ends even the read of a
// huge file at once.
IniText read_ini_text(const std::string& text, const std::function<bool()>& stopRequested = {});

// The values of `pairs` as INIReader keeps them: by section and name in any
// letter case, the lines of one key (repeats and continuations) joined by a
// newline.
class IniValues {
public:
    explicit IniValues(const std::vector<IniPair>& pairs);
    // The value, or `fallback` when the key is missing or empty.
    std::string get_string(const std::string& section, const std::string& name, const std::string& fallback) const;
    // The value read by strtol with base 0, or `fallback` when no digit can
    // be read.
    long get_integer(const std::string& section, const std::string& name, long fallback) const;

private:
    std::map<std::string, std::string> values_;
};
