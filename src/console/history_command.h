#pragma once

// orvantel --history: the play history kept in the state directory, per
// game as a table (--csv: as CSV; --sessions --csv: every session as CSV),
// on standard output.

#include <optional>

// When an argument is --history, writes the history and returns the exit
// status (0; 1 when it could not be written or there is no state
// directory), a warning about the journal on standard error. Otherwise
// returns nothing and writes nothing.
std::optional<int> answer_history_option(int argc, const char* const* argv);
