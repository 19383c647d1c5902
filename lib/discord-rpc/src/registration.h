#pragma once

// Registering the running program as the handler of the discord-<id> URL
// scheme, so that Discord can start it. Linux: a desktop file plus xdg-mime
// (registration_linux.cpp); Windows: the user's registry
// (registration_win.cpp).

#include <string>

namespace discord_ipc {

// True for a non-empty id made only of decimal digits: nothing else is
// registered, so an id can never smuggle text into a file or a command.
bool is_registrable_id(const std::string& applicationId);

// Registers the running program for `applicationId`; true when the handler
// was recorded. Every failure means "not registered" and is silent. Blocks
// for at most a few seconds (a helper program may run).
bool register_launch_handler(const std::string& applicationId);

} // namespace discord_ipc
