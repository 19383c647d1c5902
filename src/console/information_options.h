#pragma once

// The console program's options, checked before anything else: --version
// and --help describe it, --check runs the setup check (check_command.h).

#include <optional>

// When an argument is no option of the program (--chek, /?) nor the game
// named right after --check (--check "Persona 4 Golden"), writes it and
// the usage to standard error and returns 2; when one is --version, --help
// or -h, writes `orvantel <version>` or the usage to standard output and
// returns the exit status (0, or 1 when the text could not be written);
// otherwise returns nothing and writes nothing. Reads no file. -h is the
// same as --help.
std::optional<int> answer_information_options(int argc, const char* const* argv);
