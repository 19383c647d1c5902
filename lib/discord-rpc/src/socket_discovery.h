#pragma once

// Where the Discord client's socket may be on POSIX systems.

#include <functional>
#include <string>
#include <vector>

namespace discord_ipc {

using EnvLookup = std::function<const char*(const char* name)>;

// The first of XDG_RUNTIME_DIR, TMPDIR, TMP, TEMP that is set and not
// empty, else /tmp.
std::string ipc_base_dir(const EnvLookup& getenv);

// Every place to try, in order: for each index 0..9 the socket in `base`,
// then in the sub-directories of the sandboxed builds (Flatpak, Vesktop,
// Snap).
std::vector<std::string> ipc_socket_paths(const std::string& base);

} // namespace discord_ipc
