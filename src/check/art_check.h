#pragma once

// The setup check's part for cover art (artKey): the key, masked, checked
// with one request, then the picture found for a game: the one named on
// the command line, or else the game the lookup was last asked about.
// Nothing is written to the cover-art cache.

#include <string>

#include "check/check_line.h"
#include "presence/presence_options.h"

// `title`: the game to look up, or empty for the last one seen.
void check_art(const PresenceOptions& options, const std::string& title, const CheckReport& report);
