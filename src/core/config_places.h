#pragma once

// Where a front end looks for orvantel.ini. The console program looks in
// the working directory first, then in the folder of its executable (a
// program started by Discord through its URL protocol, or by a shortcut
// without "Start in", has some other working directory); the background
// program only in the folder of its executable.

#include <optional>
#include <string>
#include <vector>

// A place is a folder; the empty string is the working directory.
using ConfigPlaces = std::vector<std::string>;

// The path of the first regular file named kConfigFileName in `places`, in
// their order, or nothing when none has one.
std::optional<std::string> find_config_file(const ConfigPlaces& places);

// The line that follows "Failed to find ini file": where the file was looked
// for, and how to make one.
std::string config_places_hint(const ConfigPlaces& places);
