#pragma once

// The console's `--check` (check/setup_check.h): the report on standard
// output, one line per finding.

#include <string>

#include "core/config_places.h"

// Runs the check over `places` (`verbose`: every place Discord was looked
// for) and returns its exit status. In a console
// window of its own (the tray's "Check setup", a shortcut) it waits for
// Enter before the window closes.
// `artTitle`: the game whose cover art is looked up, or empty.
int run_check_command(const ConfigPlaces& places, bool verbose, const std::string& artTitle);
