#pragma once

// Where a front end looks for orvantel.ini. The console program looks in
// the working directory first, on Linux then in ~/.config/orvantel, then
// in the folder of its executable (a
// program started by Discord through its URL protocol, or by a shortcut
// without "Start in", has some other working directory); the Windows
// background program only in the folder of its executable, the Linux tray
// program in the working directory and then ~/.config/orvantel.

#include <optional>
#include <string>
#include <vector>

// A place is a folder; the empty string is the working directory.
using ConfigPlaces = std::vector<std::string>;

// The path of the first regular file named kConfigFileName in `places`, in
// their order, or nothing when none has one.
std::optional<std::string> find_config_file(const ConfigPlaces& places);

// The lines that follow "Failed to find ini file", joined by "\n": where the
// file was looked for, by the working directory's real path (the folder of
// an installed program, such as /usr/bin, is not named: nobody should put
// the file there), and how to make one: rename an orvantel.ini.txt found in
// a place (Windows hides that ending), or copy the example to the place
// that holds it, else to the first place, and fill in appID.
std::string config_places_hint(const ConfigPlaces& places);
