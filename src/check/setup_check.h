#pragma once

// `--check`: one run that answers "why does nobody see it?" and ends. It
// reports, in this order: the configuration file and each key, every place
// Discord was looked for and the user it names after a handshake (nothing is
// published), the handheld, and the reminders of what no program can see
// (Discord's activity sharing, an invisible status).
//
// Runs on the calling thread; the Discord library's thread and the handheld
// client's worker live only during their step. The socket layer must be
// ready (platform/socket_layer.h).

#include <string>

#include "check/check_line.h"
#include "core/config_places.h"

// True when an argument is `option` (--check, --verbose).
bool option_given(int argc, const char* const* argv, const char* option);

// The game named right after --check (--check "Persona 4 Golden"), whose
// cover art the check looks up; empty when none is.
std::string check_title(int argc, const char* const* argv);

// Reports every finding through `report` as it is made; 0 when none is a
// problem, 1 otherwise. Without a configuration file only that is
// reported. `verbose` names every place Discord was looked for. With an
// artKey, cover art is looked up for `artTitle`, or for the game seen last
// when it is empty.
int run_setup_check(const ConfigPlaces& places, bool verbose, const CheckReport& report,
                    const std::string& artTitle = "");
