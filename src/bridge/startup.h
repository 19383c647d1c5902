#pragma once

// What each program (the console program and both trays) does before its
// workers start, once for all of them: the configuration found in its
// places and read, the presence options derived from it, and every warning
// about them collected. Each root keeps only what differs: where it looks,
// how it says that nothing was found, and where the warnings go.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/config_places.h"
#include "platform/instance_lock.h"
#include "presence/presence_options.h"

struct Startup {
    std::string configPath; // the file read, as found
    Config config;
    PresenceOptions presence;
    // The configuration's warnings, then the presence options', then one
    // when `lock` could not tell a second Orvantel apart.
    std::vector<std::string> warnings;
};

// The first orvantel.ini in `places`, read; nothing when none is found or
// it cannot be read (config_places_hint(places) then says what to do). A
// read that `stopRequested` ends gives what was read so far: the caller
// that asked for the stop does not use it.
std::optional<Startup> start_up(const ConfigPlaces& places, const InstanceLock& lock,
                                const std::function<bool()>& stopRequested = {});

// Each warning, one message each (post_message), once at the start.
void post_warnings(const std::vector<std::string>& warnings);
