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

// Every place to try, in order: for each index 0..9, discord-ipc-N in
//   1. `base` itself (a client installed from a package or a tarball);
//   2. `base`/.flatpak/<app id>/xdg-run for the Flatpak builds of the
//      official client, Canary, PTB and Vesktop, in that order: a Flatpak
//      app's runtime directory, where its client makes its own socket
//      (Flatpak 1.11 and later);
//   3. `base`/app/com.discordapp.Discord and .../DiscordCanary, where those
//      two Flatpaks' wrappers relay the socket;
//   4. `base`/snap.discord and snap.discord-canary (Snap).
// The plain place comes first, so a client installed outside a sandbox
// wins over a sandboxed one at the same index.
std::vector<std::string> ipc_socket_paths(const std::string& base);

// The folders those sockets are made in, and every folder between `base`
// and them, each once, `base` first and every folder after its parent:
// watched, they show a socket appear and a folder that may hold one.
std::vector<std::string> ipc_socket_dirs(const std::string& base);

} // namespace discord_ipc
