#pragma once

// The setup check's part for orvantel.ini: which file is used, each key's
// value, and every warning the reader and the presence options give.

#include <optional>

#include "check/check_line.h"
#include "core/config.h"
#include "core/config_places.h"

// Reports the file found in `places` (or a problem when there is none) and a
// line per key of [General]. A key that a warning is about is a problem with
// that warning beside its value; a warning that names no key is a problem
// line of its own. The configuration read, or nothing when no file was found.
std::optional<Config> check_config(const ConfigPlaces& places, const CheckReport& report);
