#include "socket_discovery.h"

#include <algorithm>

namespace discord_ipc {

namespace {

const char* const kSubDirs[] = {
    "",
    "/.flatpak/com.discordapp.Discord/xdg-run",
    "/.flatpak/com.discordapp.DiscordCanary/xdg-run",
    "/.flatpak/com.discordapp.DiscordPTB/xdg-run",
    "/.flatpak/dev.vencord.Vesktop/xdg-run",
    "/app/com.discordapp.Discord",
    "/app/com.discordapp.DiscordCanary",
    "/snap.discord",
    "/snap.discord-canary",
};

} // namespace

std::string ipc_base_dir(const EnvLookup& getenv)
{
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
        const char* value = getenv(name);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

std::vector<std::string> ipc_socket_paths(const std::string& base)
{
    std::vector<std::string> paths;
    for (int index = 0; index < 10; ++index)
        for (const char* subDir : kSubDirs)
            paths.push_back(base + subDir + "/discord-ipc-" + std::to_string(index));
    return paths;
}

std::vector<std::string> ipc_socket_dirs(const std::string& base)
{
    std::vector<std::string> dirs;
    for (const std::string subDir : kSubDirs) {
        // Each folder on the way, parents first: ".flatpak", then
        // ".flatpak/com.discordapp.Discord", then its "xdg-run".
        for (std::size_t end = 0; end != std::string::npos;) {
            end = subDir.find('/', end + 1);
            const std::string dir = base + subDir.substr(0, end);
            if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
                dirs.push_back(dir);
        }
    }
    return dirs;
}

} // namespace discord_ipc
