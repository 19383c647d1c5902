// The stand-in handheld itself: options, errors, several clients, stop.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include "handheld/stand_ins.h"
#include "support/process.h"

namespace {

using handheldtest::HandheldSim;
using handheldtest::connect_to;
using handheldtest::receive;
using testsupport::Process;
using testsupport::ProcessOptions;

Process sim_with(const std::vector<std::string>& args)
{
    ProcessOptions options;
    options.argv = {testsupport::bin_path("orvantel-handheld-sim")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return Process(options);
}

class BadOption : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(BadOption, GetsTheUsageAndStatusTwo)
{
    Process sim = sim_with(GetParam());
    EXPECT_EQ(sim.wait_exit(), 2);
    EXPECT_NE(sim.errors().find("Usage: orvantel-handheld-sim"), std::string::npos) << sim.errors();
    EXPECT_EQ(sim.output(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadOption, testing::Values(
    std::vector<std::string>{"--bogus"}, std::vector<std::string>{"--port"}, std::vector<std::string>{"--listen", "bogus"},
    std::vector<std::string>{"--port", "70000"}, std::vector<std::string>{"--delay", "-5"},
    std::vector<std::string>{"--short", "149"}, std::vector<std::string>{"--tag", "XYZ"},
    std::vector<std::string>{"--tag", "123456789"}));

TEST(HandheldSim, AddressInUseIsAClearErrorWithStatusOne)
{
    HandheldSim first("127.0.0.70");
    ASSERT_TRUE(first.listening());
    Process second = sim_with({"--listen", "127.0.0.70"});
    EXPECT_EQ(second.wait_exit(), 1);
    EXPECT_NE(second.errors().find("cannot listen on 127.0.0.70:51966"), std::string::npos) << second.errors();
}

TEST(HandheldSim, ClientThatNeverClosesDoesNotHoldUpTheNext)
{
    HandheldSim sim("127.0.0.71");
    ASSERT_TRUE(sim.listening());
    const int lingering = connect_to("127.0.0.71");
    ASSERT_GE(lingering, 0);
    EXPECT_EQ(receive(lingering, 148).size(), 148u);
    const int next = connect_to("127.0.0.71");
    ASSERT_GE(next, 0);
    EXPECT_EQ(receive(next, 148).size(), 148u);
    close(next);
    // The second client's line comes while the first one still holds on.
    ASSERT_TRUE(sim.wait_connections(1));
    EXPECT_NE(sim.process.output().find("; client closed after"), std::string::npos);
    EXPECT_EQ(sim.process.output().find("still connected"), std::string::npos);
    close(lingering);
    EXPECT_TRUE(sim.wait_connections(2));
}

TEST(HandheldSim, TitleFileIsReadAgainForEveryConnection)
{
    testsupport::TempDir dir;
    const std::string file = dir.write_file("title", "First\n");
    HandheldSim sim("127.0.0.72", {"--title-file", file});
    ASSERT_TRUE(sim.listening());
    for (const std::string title : {"First", "Second"}) {
        dir.write_file("title", title + "\nignored\n");
        const int fd = connect_to("127.0.0.72");
        ASSERT_GE(fd, 0);
        const std::string record = receive(fd, 148);
        close(fd);
        ASSERT_EQ(record.size(), 148u);
        EXPECT_EQ(record.substr(18, title.size() + 1), title + std::string(1, '\0'));
    }
}

TEST(HandheldSim, StopSignalEndsItWithStatusZero)
{
    for (int sig : {SIGINT, SIGTERM}) {
        HandheldSim sim("127.0.0.73");
        ASSERT_TRUE(sim.listening());
        sim.process.send_signal(sig);
        EXPECT_EQ(sim.process.wait_exit(), 0) << "signal " << sig;
    }
}

} // namespace
