#pragma once

// orvantel --pause and orvantel --resume: keep the choice in the state
// directory (core/sharing_pause.h), where every running Orvantel program of
// the user follows it at once, say what was done and exit.

#include <optional>

// When an argument is --pause or --resume, keeps the choice, writes what it
// did to standard output and returns the exit status (0; 1 when the state
// file cannot be written, with the reason on standard error). Otherwise
// returns nothing and does nothing.
std::optional<int> answer_pause_options(int argc, const char* const* argv);
