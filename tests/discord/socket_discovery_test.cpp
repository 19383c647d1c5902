// Where the library looks for the Discord client's socket.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include <discord_rpc.h>

#include "socket_discovery.h"
#include "support/temp_dir.h"
#include "transport.h"

namespace {

using discord_ipc::ipc_base_dir;
using discord_ipc::ipc_socket_paths;
using discord_ipc::ipc_socket_dirs;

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
    ASSERT_EQ(paths.size(), 90u);
    const std::vector<std::string> first(paths.begin(), paths.begin() + 10);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "/b/discord-ipc-0",
                         "/b/.flatpak/com.discordapp.Discord/xdg-run/discord-ipc-0",
                         "/b/.flatpak/com.discordapp.DiscordCanary/xdg-run/discord-ipc-0",
                         "/b/.flatpak/com.discordapp.DiscordPTB/xdg-run/discord-ipc-0",
                         "/b/.flatpak/dev.vencord.Vesktop/xdg-run/discord-ipc-0",
                         "/b/app/com.discordapp.Discord/discord-ipc-0",
                         "/b/app/com.discordapp.DiscordCanary/discord-ipc-0",
                         "/b/snap.discord/discord-ipc-0",
                         "/b/snap.discord-canary/discord-ipc-0",
                         "/b/discord-ipc-1",
                     }));
    EXPECT_EQ(paths.back(), "/b/snap.discord-canary/discord-ipc-9");
}

// A socket that accepts connections at `path`, its directories made first.
class Listener {
public:
    explicit Listener(const std::string& path)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        EXPECT_EQ(listen(fd_, 4), 0);
    }
    ~Listener() { close(fd_); }

    // Accepts and closes the connections waiting; how many there were.
    int take_waiting()
    {
        int count = 0;
        pollfd ready{fd_, POLLIN, 0};
        while (poll(&ready, 1, 0) == 1) {
            close(accept(fd_, nullptr, nullptr));
            ++count;
        }
        return count;
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

private:
    int fd_ = -1;
};

struct Visited {
    std::vector<std::string> paths;
    std::vector<std::string> answered;
};

void visit(const char* path, int answered, void* context)
{
    auto& visited = *static_cast<Visited*>(context);
    visited.paths.push_back(path);
    if (answered)
        visited.answered.push_back(path);
}

// The public list is the order the library connects in, and tells the
// places that accept from a socket file nobody listens on any more.
TEST(SocketDiscovery, EveryFolderOnTheWayToASocketIsListedOnceAfterItsParent)
{
    EXPECT_EQ(ipc_socket_dirs("/b"), (std::vector<std::string>{
                                         "/b",
                                         "/b/.flatpak",
                                         "/b/.flatpak/com.discordapp.Discord",
                                         "/b/.flatpak/com.discordapp.Discord/xdg-run",
                                         "/b/.flatpak/com.discordapp.DiscordCanary",
                                         "/b/.flatpak/com.discordapp.DiscordCanary/xdg-run",
                                         "/b/.flatpak/com.discordapp.DiscordPTB",
                                         "/b/.flatpak/com.discordapp.DiscordPTB/xdg-run",
                                         "/b/.flatpak/dev.vencord.Vesktop",
                                         "/b/.flatpak/dev.vencord.Vesktop/xdg-run",
                                         "/b/app",
                                         "/b/app/com.discordapp.Discord",
                                         "/b/app/com.discordapp.DiscordCanary",
                                         "/b/snap.discord",
                                         "/b/snap.discord-canary",
                                     }));
}

TEST(SocketDiscovery, TryEndpointsVisitsEveryPlaceInOrderAndTellsWhichAnswer)
{
    testsupport::TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    const std::string vesktop = dir.path() + "/.flatpak/dev.vencord.Vesktop/xdg-run/discord-ipc-0";
    const std::string plain = dir.path() + "/discord-ipc-1";
    const std::string stale = dir.path() + "/.flatpak/com.discordapp.Discord/xdg-run/discord-ipc-0";
    Listener vesktopListener(vesktop);
    Listener plainListener(plain);
    {
        Listener gone(stale); // its socket file stays behind
    }

    Visited visited;
    Discord_TryEndpoints(visit, &visited);
    EXPECT_EQ(visited.paths, ipc_socket_paths(dir.path()));
    EXPECT_EQ(visited.answered, (std::vector<std::string>{vesktop, plain}));
    EXPECT_EQ(vesktopListener.take_waiting(), 1);
    EXPECT_EQ(plainListener.take_waiting(), 1);

    // The library's own connection takes the first that answers.
    discord_ipc::Transport transport;
    ASSERT_TRUE(transport.open());
    EXPECT_EQ(vesktopListener.take_waiting(), 1);
    EXPECT_EQ(plainListener.take_waiting(), 0);
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
