#pragma once

// Registering the running program as the handler of the discord-<id> URL
// scheme, so that Discord can start it. Linux: a desktop file plus xdg-mime
// (registration_linux.cpp); Windows: the user's registry
// (registration_win.cpp).

#include <string>
#include <thread>

#include "event_queue.h"
#include "stop_signal.h"

namespace discord_ipc {

// What register_launch_handler did.
enum class Registration {
    Failed,     // not registered: the id is not all digits, or nothing could be written
    Registered, // the handler is recorded
    // The handler is recorded, but the tool that makes it the default for
    // its URL scheme could not be run (Linux: xdg-mime, from xdg-utils).
    RegisteredWithoutDefault,
};

// True for a non-empty id made only of decimal digits: nothing else is
// registered, so an id can never smuggle text into a file or a command.
bool is_registrable_id(const std::string& applicationId);

// Registers the running program for `applicationId`. A failure means "not
// registered" and says nothing itself; the result tells whether the handler
// was registered without being made the default. May take a few seconds (a helper program
// may run); a stop request ends it at once, killing and reaping a helper
// that still runs.
Registration register_launch_handler(const std::string& applicationId, const StopSignal& stop);

// The text of the DISCORD_ERROR_NO_DEFAULT_HANDLER event for `applicationId`.
std::string no_default_handler_message(const std::string& applicationId);

// register_launch_handler on a thread of its own, so that neither the first
// connection nor a shutdown waits for a slow helper. A registration without
// the default handler is told once through `events` (an errored event with
// DISCORD_ERROR_NO_DEFAULT_HANDLER); `events` outlives this object.
class BackgroundRegistration {
public:
    BackgroundRegistration(std::string applicationId, EventQueue& events);
    // Stops a registration still in progress and joins its thread.
    ~BackgroundRegistration();
    BackgroundRegistration(const BackgroundRegistration&) = delete;
    BackgroundRegistration& operator=(const BackgroundRegistration&) = delete;

private:
    StopSignal stop_;
    std::thread thread_; // last: starts after stop_ exists
};

} // namespace discord_ipc
