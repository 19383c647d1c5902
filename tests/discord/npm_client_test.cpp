// The stand-in against an independent client: the npm package discord-rpc,
// installed into the build tree by the discord_npm_install fixture.

#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

using discordtest::Sim;
using discordtest::to_json;
using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

TEST(NpmClient, SignsInSetsAndClearsAnActivity)
{
    TempDir dir;
    Sim sim(dir.path() + "/discord-ipc-0", dir.path() + "/sim.log", {"--user", "npmuser"});
    ProcessOptions options;
    options.argv = {NODE_EXECUTABLE, NPM_CLIENT_SCRIPT};
    options.env = {{"NODE_PATH", NPM_MODULES_DIR}, {"XDG_RUNTIME_DIR", dir.path()}};
    Process node(options);
    ASSERT_EQ(node.wait_exit(), 0) << node.errors();
    EXPECT_EQ(node.output(), "signed in as npmuser\n");

    const auto handshakes = sim.events("handshake");
    ASSERT_EQ(handshakes.size(), 1u);
    EXPECT_TRUE(handshakes[0]["accepted"].GetBool());
    const auto sets = sim.events("set_activity");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_TRUE(sets[0]["accepted"].GetBool()) << to_json(sets[0]);
    EXPECT_EQ(sets[0]["args"]["activity"]["state"], "From npm");
    EXPECT_EQ(sets[0]["args"]["activity"]["assets"]["large_image"], "abcd12345");
    EXPECT_TRUE(sets[1]["accepted"].GetBool()) << to_json(sets[1]);
    EXPECT_FALSE(sets[1]["args"].HasMember("activity") && !sets[1]["args"]["activity"].IsNull());
}

} // namespace
