#pragma once

// The pieces of the desktop-file registration, apart for testing.

#include <optional>
#include <string>

namespace discord_ipc {

// `path` as one Exec argument: double-quoted with ", `, $ and \ escaped, then
// escaped once more as a desktop-file string value (\ doubled) and with %
// doubled. Nothing for a path holding control characters, which a desktop
// file cannot carry.
std::optional<std::string> desktop_exec_argument(const std::string& path);

// The desktop file for `applicationId` (already checked) and the program's
// quoted path.
std::string desktop_entry(const std::string& applicationId, const std::string& execArgument);

} // namespace discord_ipc
