// Where the library looks for the Discord client's socket.

#include <gtest/gtest.h>

#include <map>

#include "socket_discovery.h"

namespace {

using discord_ipc::ipc_base_dir;
using discord_ipc::ipc_socket_paths;

TEST(SocketDiscovery, BaseIsTheFirstSetNonEmptyVariableElseTmp)
{
    const struct {
        std::map<std::string, std::string> env;
        std::string base;
    } cases[] = {
        {{}, "/tmp"},
        {{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"TMPDIR", "/t"}}, "/run/user/1000"},
        {{{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", "/t"}, {"TMP", "/u"}}, "/t"},
        {{{"TMP", "/u"}, {"TEMP", "/v"}}, "/u"},
        {{{"TEMP", "/v"}}, "/v"},
        {{{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", ""}, {"TMP", ""}, {"TEMP", ""}}, "/tmp"},
    };
    for (const auto& c : cases) {
        const auto lookup = [&](const char* name) -> const char* {
            const auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(ipc_base_dir(lookup), c.base);
    }
}

TEST(SocketDiscovery, EveryIndexIsTriedInTheBaseThenInEachSandboxDirectory)
{
    const auto paths = ipc_socket_paths("/b");
    ASSERT_EQ(paths.size(), 60u);
    const std::vector<std::string> first(paths.begin(), paths.begin() + 7);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "/b/discord-ipc-0",
                         "/b/app/com.discordapp.Discord/discord-ipc-0",
                         "/b/app/com.discordapp.DiscordCanary/discord-ipc-0",
                         "/b/app/dev.vencord.Vesktop/discord-ipc-0",
                         "/b/snap.discord/discord-ipc-0",
                         "/b/snap.discord-canary/discord-ipc-0",
                         "/b/discord-ipc-1",
                     }));
    EXPECT_EQ(paths.back(), "/b/snap.discord-canary/discord-ipc-9");
}

} // namespace
