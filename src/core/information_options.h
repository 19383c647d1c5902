#pragma once

// The options every program answers before it reads anything: --version and
// --help (or -h), and the refusal of an argument that is none of its
// options. Each program gives its own table and usage text.

#include <cstddef>
#include <optional>
#include <string>

// One option a program takes, one line of its usage.
struct ProgramOption {
    const char* name;
    const char* alias; // another spelling, or nullptr
    const char* help;
    // True when the argument right after it may be a value of its own (one
    // that does not start with "-"), such as the game --check looks up.
    bool takesValue = false;
};

struct ProgramInformation {
    const char* program; // as --version and the refusal name it
    const char* version;
    const ProgramOption* options; // every option it takes, in the usage's order
    std::size_t optionCount;
    std::string (*usage)(); // the text --help prints
};

// "  <name>" padded to the column of the usage's texts, then `text`, a line;
// a "\n" in `text` starts a further line at that column.
std::string usage_column(const std::string& name, const char* text);

// The usage's lines for `program`'s options, in the order of its table.
std::string option_lines(const ProgramInformation& program);

// When an argument is no option of `program` (--chek, /?) nor the value of
// the one before it, writes it and the usage to standard error and returns
// 2; when one is --version, --help or -h, writes `<program> <version>` or
// the usage to standard output and returns the exit status (0, or 1 when
// the text could not be written); otherwise returns nothing and writes
// nothing. Reads no file.
std::optional<int> answer_information_options(int argc, const char* const* argv, const ProgramInformation& program);
