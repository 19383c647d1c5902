#pragma once

// Registering the running program as the handler of the discord-<id> URL
// scheme, so that Discord can start it. Linux: a desktop file plus xdg-mime
// (registration_linux.cpp); Windows: the user's registry
// (registration_win.cpp).

#include <string>
#include <thread>

#include "stop_signal.h"

namespace discord_ipc {

// True for a non-empty id made only of decimal digits: nothing else is
// registered, so an id can never smuggle text into a file or a command.
bool is_registrable_id(const std::string& applicationId);

// Registers the running program for `applicationId`; true when the handler
// was recorded. Every failure means "not registered" and is silent. May take
// a few seconds (a helper program may run); a stop request ends it at once,
// killing and reaping a helper that still runs.
bool register_launch_handler(const std::string& applicationId, const StopSignal& stop);

// register_launch_handler on a thread of its own, so that neither the first
// connection nor a shutdown waits for a slow helper.
class BackgroundRegistration {
public:
    explicit BackgroundRegistration(std::string applicationId);
    // Stops a registration still in progress and joins its thread.
    ~BackgroundRegistration();
    BackgroundRegistration(const BackgroundRegistration&) = delete;
    BackgroundRegistration& operator=(const BackgroundRegistration&) = delete;

private:
    StopSignal stop_;
    std::thread thread_; // last: starts after stop_ exists
};

} // namespace discord_ipc
