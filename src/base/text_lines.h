#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The lines of `text`, as the state files and the journal are read: each
// without its "\n", and without a "\r" before it, so a file edited on
// Windows reads the same. A last line with no line end is a line too; a
// caller that must tell a cut last line asks whether `text` ends in "\n".
std::vector<std::string> text_lines(const std::string& text);

// The fields of a state file's `line`, split at each tab: one more than
// there are tabs, empty ones included.
std::vector<std::string> tab_fields(const std::string& line);

// A field that holds a time in seconds since 1970, or a count: decimal
// digits alone, in range; nothing for anything else (a sign, a blank, an
// empty field).
std::optional<std::int64_t> whole_number_field(const std::string& text);
