// The demo script as `make demo` runs it, on a terminal, stopped by Ctrl-C.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "discord/sim_fixture.h"
#include "support/process.h"

namespace {

using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

// Everything below `dir`, one path a line.
std::string listing(const std::string& dir)
{
    std::string paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        paths += entry.path().string() + "\n";
    return paths;
}

class Demo : public testing::TestWithParam<bool> {};

TEST_P(Demo, LeavesNothingInTheUsersHome)
{
    const bool discordRunning = GetParam();
    TempDir dir;
    const std::string home = dir.path() + "/home";
    const std::string runtime = dir.path() + "/runtime";
    std::filesystem::create_directory(home);
    std::filesystem::create_directory(runtime);
    // The user's own Discord, as the demo finds it.
    std::optional<discordtest::Sim> discord;
    if (discordRunning)
        discord.emplace(runtime + "/discord-ipc-0", dir.path() + "/discord.log");

    // An xdg-mime that notes where it would write.
    const std::string tools = dir.path() + "/tools";
    const std::string helperLog = dir.path() + "/xdg-mime.log";
    std::filesystem::create_directory(tools);
    dir.write_file("tools/xdg-mime", "#!/bin/sh\necho \"$HOME $XDG_DATA_HOME $XDG_CONFIG_HOME\" >>'" + helperLog + "'\n");
    std::filesystem::permissions(tools + "/xdg-mime", std::filesystem::perms::owner_all);

    ProcessOptions options;
    options.argv = {"/bin/sh", DEMO_SCRIPT};
    options.env = {{"ORVANTEL_BIN_DIR", ORVANTEL_BIN_DIR}, {"TMPDIR", dir.path()}, {"XDG_RUNTIME_DIR", runtime},
                   {"HOME", home}, {"XDG_DATA_HOME", home + "/.local/share"}, {"XDG_CONFIG_HOME", home + "/.config"},
                   {"XDG_CACHE_HOME", home + "/.cache"}, {"XDG_STATE_HOME", home + "/.local/state"},
                   {"PATH", tools + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")}};
    // A session of its own on a terminal: Ctrl-C reaches its whole group.
    options.terminal = true;
    Process demo(options);
    EXPECT_TRUE(demo.wait_output_contains(discordRunning ? "Using your Discord desktop client" : "using the stand-in Discord"));
    ASSERT_TRUE(demo.wait_output_contains("Playing: Some Game (ABCD12345)")) << demo.output();
    // The demo's own configuration is one the program has nothing to say about.
    EXPECT_EQ(demo.output().find("Warning:"), std::string::npos) << demo.output();
    if (discordRunning) {
        EXPECT_TRUE(discord->wait_count("set_activity", 1));
    }
    // The game can be on the screen before the launch handler's helper has run.
    EXPECT_TRUE(testsupport::wait_until([&] { return testsupport::read_file(helperLog).find('\n') != std::string::npos; }));
    kill(-demo.pid(), SIGINT);
    EXPECT_EQ(demo.wait_exit(), 0) << demo.output();
    EXPECT_EQ(listing(home), "");
    // The helper ran with the demo's own directories only.
    const std::string helperRuns = testsupport::read_file(helperLog);
    const std::string demoDir = dir.path() + "/orvantel-demo-";
    EXPECT_EQ(testsupport::count_of(helperRuns, "\n"), 1u) << helperRuns;
    EXPECT_EQ(testsupport::count_of(helperRuns, demoDir), 3u) << helperRuns;
}

INSTANTIATE_TEST_SUITE_P(Discords, Demo, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return std::string(info.param ? "UsersOwn" : "StandIn"); });

} // namespace
