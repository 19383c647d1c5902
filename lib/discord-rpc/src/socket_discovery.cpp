#include "socket_discovery.h"

namespace discord_ipc {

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
    static const char* const kSubDirs[] = {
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
    std::vector<std::string> paths;
    for (int index = 0; index < 10; ++index)
        for (const char* subDir : kSubDirs)
            paths.push_back(base + subDir + "/discord-ipc-" + std::to_string(index));
    return paths;
}

} // namespace discord_ipc
