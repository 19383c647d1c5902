#pragma once

// The program takes no options for its work; these two only describe it.

#include <optional>

// When an argument is --version, --help or -h, writes `orvantel <version>`
// or the usage to standard output and returns the exit status (0, or 1 when
// the text could not be written); otherwise returns nothing and writes
// nothing. Reads no file. -h is the same as --help; every other argument
// is ignored.
std::optional<int> answer_information_options(int argc, const char* const* argv);
