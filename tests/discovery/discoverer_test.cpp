// The Discoverer's rules against a fake of its facts (fake_env.h): when it
// connects where, when it sweeps, what it keeps, and what the screen is
// told. The namespace tests (discovery_program_test.cpp) show the same on
// real links.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>

#include "core/output_sink.h"
#include "core/shared_state.h"
#include "discovery/discoverer.h"
#include "fake_env.h"
#include "support/shared_records.h"

namespace {

using namespace std::chrono_literals;
using discoverytest::FakeEnv;
using discoverytest::ip;
using discoverytest::lan;
using discoverytest::loopback;
using Strings = std::vector<std::string>;

constexpr const char* kHardware = "02:00:00:00:00:05";

class Messages : public OutputSink {
public:
    void message(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
    }
    Strings lines()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    Strings lines_;
};

class DiscovererTest : public testing::Test {
protected:
    void SetUp() override
    {
        testsupport::reset_shared_records();
        install_output_sink(&messages);
        env.links.push_back(lan("lan0", "10.77.0.1", 24));
    }
    void TearDown() override
    {
        install_output_sink(nullptr);
        testsupport::reset_shared_records();
    }

    void start()
    {
        discoverer = std::make_unique<Discoverer>(env);
        discoverer->begin();
        env.settle();
    }
    // A failed pass of the poller at `address`, once the probes it started
    // have settled: what discovery answered ("" for not found elsewhere;
    // "waiting" while it has not answered).
    std::string miss(const char* address)
    {
        auto answer = std::make_shared<std::optional<std::uint32_t>>();
        discoverer->miss_at(ip(address), [answer](std::uint32_t found) {
            EXPECT_FALSE(answer->has_value()) << "answered twice";
            *answer = found;
        });
        env.settle();
        return !answer->has_value() ? "waiting" : **answer == 0 ? "" : ipv4_text(**answer);
    }
    // A pass of the poller at `address` that brought a record, and the
    // pause's look.
    void record(const char* address)
    {
        discoverer->record_at(ip(address));
        tick();
    }
    // The look once per pause.
    void tick()
    {
        discoverer->tick();
        env.settle();
    }
    // Uses the handheld at `address` after the first look's sweep.
    void found_at(const char* address)
    {
        env.answering = {ip(address)};
        env.table = {{ip(address), kHardware}};
        start();
        ASSERT_EQ(copy_discovery().host, address);
        env.answering.clear();
        env.table.clear();
    }
    std::size_t sweeps_since(std::size_t from) const
    {
        // A sweep of the /24 is 253 connects less the computer's own.
        return (env.connects.size() - from) / 250;
    }

    FakeEnv env;
    Messages messages;
    std::unique_ptr<Discoverer> discoverer;
};

TEST_F(DiscovererTest, FirstLookTriesTheStateFileAndTheNeighbourTableBeforeTheSweep)
{
    struct Case {
        const char* name;
        std::vector<Neighbour> table;
        std::vector<std::uint32_t> answering;
        Strings firstConnects;
        const char* host;
        bool swept;
    };
    const std::vector<Case> cases = {
        {"the address found last answers", {}, {ip("10.77.0.5")}, {"10.77.0.5"}, "10.77.0.5", false},
        {"the table knows where it went", {{ip("10.77.0.9"), kHardware}}, {ip("10.77.0.9")},
         {"10.77.0.5", "10.77.0.9"}, "10.77.0.9", false},
        {"neither answers: the sweep finds it", {}, {ip("10.77.0.200")}, {"10.77.0.5"}, "10.77.0.200", true},
    };
    for (const Case& c : cases) {
        SetUp();
        env = FakeEnv{};
        env.links = {loopback(), lan("lan0", "10.77.0.1", 24)};
        env.stateText = std::string("address=10.77.0.5\nhardware=") + kHardware + "\n";
        env.table = c.table;
        env.answering = {c.answering.begin(), c.answering.end()};
        start();
        const Strings connects = env.connects_since(0);
        EXPECT_EQ(connects.size() > c.firstConnects.size(), c.swept) << c.name;
        ASSERT_GE(connects.size(), c.firstConnects.size()) << c.name;
        EXPECT_EQ(Strings(connects.begin(), connects.begin() + c.firstConnects.size()), c.firstConnects) << c.name;
        EXPECT_EQ(copy_discovery().host, c.host) << c.name;
        ASSERT_FALSE(env.written.empty()) << c.name;
        EXPECT_NE(env.written.back().find(std::string("address=") + c.host + "\n"), std::string::npos) << c.name;
    }
}

TEST_F(DiscovererTest, LostLinkAsksTheNeighbourTableAtOnceAndSweepsAfterTheFirstFailedPass)
{
    found_at("10.77.0.5");
    // The table knows the hardware address elsewhere: one connect there, no sweep.
    env.table = {{ip("10.77.0.5"), kHardware}, {ip("10.77.0.9"), kHardware}};
    env.answering = {ip("10.77.0.9")};
    std::size_t before = env.connects.size();
    EXPECT_EQ(miss("10.77.0.5"), "10.77.0.9");
    EXPECT_EQ(env.connects_since(before), Strings{"10.77.0.9"});
    EXPECT_EQ(copy_discovery().host, "10.77.0.9");

    // It does not: the first failed pass sweeps.
    env.table.clear();
    env.answering = {ip("10.77.0.30")};
    before = env.connects.size();
    EXPECT_EQ(miss("10.77.0.9"), "10.77.0.30");
    EXPECT_EQ(sweeps_since(before), 1u);
    EXPECT_EQ(copy_discovery().host, "10.77.0.30");
}

TEST_F(DiscovererTest, BackoffWhileAwayIsThirtySecondsThenFiftyFiveAndOnlyForSweeps)
{
    found_at("10.77.0.5");
    std::vector<long> sweptAt; // seconds after the handheld left
    for (long second = 0; second <= 300; second += 5) {
        const std::size_t before = env.connects.size();
        miss("10.77.0.5");
        if (sweeps_since(before) > 0)
            sweptAt.push_back(second);
        env.clock += 5s;
    }
    EXPECT_EQ(sweptAt, (std::vector<long>{0, 30, 85, 140, 195, 250}));
}

// A handheld that sleeps and wakes at a new address is found within a
// minute of waking however long it slept, whether discovery still holds its
// old address (the poller failing there every pass) or holds none (it was
// off at the start).
TEST_F(DiscovererTest, WakeAtANewAddressIsFoundWithinAMinuteAfterAnySleep)
{
    struct Case {
        const char* name;
        bool inUse;
        long sleptS;
    };
    for (const Case& c : {Case{"in use, 10 s", true, 10}, Case{"in use, 10 min", true, 600},
                          Case{"in use, 2 h", true, 7200}, Case{"none in use, 10 min", false, 600},
                          Case{"none in use, 2 h", false, 7200}}) {
        SetUp();
        env = FakeEnv{};
        env.links = {loopback(), lan("lan0", "10.77.0.1", 24)};
        if (c.inUse)
            found_at("10.77.0.5");
        else
            start();
        const auto pass = [&] {
            if (c.inUse)
                miss("10.77.0.5");
            else
                tick();
            env.clock += 5s;
        };
        std::size_t sweeps = 0;
        for (long second = 0; second < c.sleptS; second += 5) {
            const std::size_t before = env.connects.size();
            pass();
            sweeps += sweeps_since(before);
        }
        // No more often than the backoff's 55 s, the first two aside.
        EXPECT_LE(sweeps, static_cast<std::size_t>(c.sleptS / 55 + 2)) << c.name << ": sweeps while asleep";
        env.answering = {ip("10.77.0.77")};
        long awakeS = 0;
        while (copy_discovery().host != "10.77.0.77" && awakeS <= 120) {
            pass();
            awakeS += 5;
        }
        EXPECT_LE(awakeS, 60) << c.name;
    }
}

// The loop wakes for the next sweep when the backoff allows it, not at its
// next pause: it is due only while the handheld is away.
TEST_F(DiscovererTest, SweepIsDueAtTheBackoffsEndOnlyWhileTheHandheldIsAway)
{
    found_at("10.77.0.5");
    EXPECT_FALSE(discoverer->sweep_due().has_value()) << "the handheld answers";
    const auto missed = env.clock;
    miss("10.77.0.5"); // sweeps at once and finds nothing
    ASSERT_TRUE(discoverer->sweep_due().has_value());
    EXPECT_EQ(*discoverer->sweep_due() - missed, std::chrono::seconds(30));
    env.clock = *discoverer->sweep_due();
    const std::size_t before = env.connects.size();
    tick();
    EXPECT_EQ(sweeps_since(before), 1u) << "not swept when due";
    EXPECT_EQ(*discoverer->sweep_due() - env.clock, std::chrono::seconds(55));
    record("10.77.0.5");
    EXPECT_FALSE(discoverer->sweep_due().has_value()) << "answering again";
}

TEST_F(DiscovererTest, SweepThatFindsOnlyTheHandheldInUseCountsTowardTheBackoff)
{
    found_at("10.77.0.5");
    // Misses while the handheld still answers the sweep's probe.
    env.answering = {ip("10.77.0.5")};
    std::size_t before = env.connects.size();
    EXPECT_EQ(miss("10.77.0.5"), "") << "found only where the pass failed";
    ASSERT_EQ(sweeps_since(before), 1u);
    before = env.connects.size();
    for (int i = 0; i < 6; ++i) {
        env.clock += 1s;
        EXPECT_EQ(miss("10.77.0.5"), "") << "no look: answered at once";
    }
    EXPECT_EQ(sweeps_since(before), 0u) << "swept again within the 30 s";
    EXPECT_EQ(copy_discovery().host, "10.77.0.5");

    // Answering every pass for a whole wait: the next loss sweeps at once.
    env.clock += 1s;
    record("10.77.0.5");
    env.clock += 31s;
    record("10.77.0.5");
    before = env.connects.size();
    miss("10.77.0.5");
    EXPECT_EQ(sweeps_since(before), 1u);
    // ... and the wait after it is the first one again.
    env.clock += 31s;
    before = env.connects.size();
    miss("10.77.0.5");
    EXPECT_EQ(sweeps_since(before), 1u) << "the backoff did not start over";
}

TEST_F(DiscovererTest, FailedPassesAtAnAddressLeftBehindStartNothing)
{
    found_at("10.77.0.5");
    env.table = {{ip("10.77.0.5"), kHardware}, {ip("10.77.0.9"), kHardware}};
    env.answering = {ip("10.77.0.9")};
    miss("10.77.0.5");
    ASSERT_EQ(copy_discovery().host, "10.77.0.9");
    // The poller's connect to the old address, begun before the move, fails
    // late: it is told the address in use.
    const std::size_t before = env.connects.size();
    EXPECT_EQ(miss("10.77.0.5"), "10.77.0.9");
    tick();
    EXPECT_TRUE(env.connects_since(before).empty());
}

TEST_F(DiscovererTest, NetworksThatMoveDropTheAddressInUseAndAreSweptAtOnce)
{
    env.stateText = "address=10.77.0.5\n";
    found_at("10.77.0.5");
    env.links = {loopback(), lan("lan0", "10.66.0.1", 24)};
    env.answering = {ip("10.66.0.40")};
    const std::size_t before = env.connects.size();
    EXPECT_EQ(miss("10.77.0.5"), "10.66.0.40");
    EXPECT_EQ(copy_discovery().searching, Strings{"10.66.0.0/24"});
    EXPECT_EQ(copy_discovery().host, "10.66.0.40");
    for (const std::string& address : env.connects_since(before))
        ASSERT_EQ(address.rfind("10.66.0.", 0), 0u) << "connect outside the swept networks: " << address;

    // Gone again, and nothing in use: no connect leaves the new network, the
    // state file's old address included, pass after pass.
    env.links = {loopback(), lan("lan0", "10.55.0.1", 24)};
    env.stateText = "address=10.77.0.5\n";
    env.answering.clear();
    for (int i = 0; i < 10; ++i) {
        miss("10.66.0.40");
        env.clock += 5s;
    }
    EXPECT_EQ(copy_discovery().host, "");
    for (const std::string& address : env.connects_since(before))
        ASSERT_TRUE(address.rfind("10.66.0.", 0) == 0 || address.rfind("10.55.0.", 0) == 0) << address;
}

TEST_F(DiscovererTest, NothingInUseTriesTheKnownAddressesEveryPassAndSweepsOnlyWhenTheBackoffAllows)
{
    env.stateText = std::string("address=10.77.0.5\nhardware=") + kHardware + "\n";
    start(); // the handheld is off: the state file's address, then the sweep, find nothing
    ASSERT_EQ(copy_discovery().host, "");
    env.table = {{ip("10.77.0.8"), kHardware}};
    for (int i = 0; i < 5; ++i) {
        env.clock += 5s;
        const std::size_t before = env.connects.size();
        tick();
        EXPECT_EQ(env.connects_since(before), (Strings{"10.77.0.5", "10.77.0.8"})) << "pass " << i;
    }
    // Switched on at its old address: found on the next pass.
    env.answering = {ip("10.77.0.5")};
    env.clock += 5s;
    tick();
    EXPECT_EQ(copy_discovery().host, "10.77.0.5");
}

TEST_F(DiscovererTest, NetworkThatAppearsAfterTheStartIsSweptAtOnce)
{
    env.links = {loopback()};
    start();
    EXPECT_TRUE(copy_discovery().searching.empty());
    EXPECT_TRUE(env.connects.empty());
    env.links.push_back(lan("wlan0", "192.168.5.10", 24));
    env.answering = {ip("192.168.5.33")};
    env.clock += 5s;
    tick();
    EXPECT_EQ(copy_discovery().searching, Strings{"192.168.5.0/24"});
    EXPECT_EQ(copy_discovery().host, "192.168.5.33");
}

TEST_F(DiscovererTest, StateFileThatCannotBeWrittenIsSaidOnceOnTheScreenAndInTheLog)
{
    env.failing = {FakeEnv::Call::writeState};
    found_at("10.77.0.5");
    env.table = {{ip("10.77.0.5"), kHardware}, {ip("10.77.0.9"), kHardware}};
    env.answering = {ip("10.77.0.9")};
    miss("10.77.0.5"); // a second write fails too
    const std::string line = "Cannot write the state file in /state: the address found is not kept";
    EXPECT_EQ(messages.lines(), Strings{line});
    EXPECT_EQ(copy_discovery().notes, Strings{line});

    env.failing.clear();
    env.table = {{ip("10.77.0.9"), kHardware}, {ip("10.77.0.12"), kHardware}};
    env.answering = {ip("10.77.0.12")};
    miss("10.77.0.9");
    EXPECT_TRUE(copy_discovery().notes.empty()) << "written again: nothing to say";
}

TEST_F(DiscovererTest, ScreenNotesSayWhyNothingIsKeptOrSearched)
{
    struct Case {
        const char* name;
        std::vector<NetInterface> links;
        std::string noStateDirBecause;
        Strings searching;
        Strings notes;
    };
    const std::vector<Case> cases = {
        {"relative HOME", {loopback(), lan("lan0", "10.77.0.1", 24)}, "HOME=relhome is not an absolute path",
         {"10.77.0.0/24"},
         {"No state directory (HOME=relhome is not an absolute path): the address found is not kept"}},
        {"a /31 and a /32", {loopback(), lan("lan0", "10.77.0.0", 31), lan("eth1", "10.78.0.9", 32)}, "",
         {}, {"lan0: 10.77.0.0/31 is too small to search", "eth1: 10.78.0.9/32 is too small to search"}},
        {"a /16 is cut", {loopback(), lan("eth1", "10.60.5.1", 16)}, "", {"10.60.5.0/24"},
         {"eth1: 10.60.0.0/16 is wider than /22; searching only 10.60.5.0/24"}},
    };
    for (const Case& c : cases) {
        SetUp();
        env = FakeEnv{};
        env.links = c.links;
        if (!c.noStateDirBecause.empty()) {
            env.stateDir = "";
            env.noStateDirBecause = c.noStateDirBecause;
        }
        start();
        EXPECT_EQ(copy_discovery().searching, c.searching) << c.name;
        EXPECT_EQ(copy_discovery().notes, c.notes) << c.name;
        if (c.searching.empty()) {
            EXPECT_TRUE(env.connects.empty()) << c.name;
        }
    }
}

TEST_F(DiscovererTest, SeveralHandheldsStayNamedAfterTheLinkWentDownAndUp)
{
    env.answering = {ip("10.77.0.20"), ip("10.77.0.21")};
    start();
    const Strings both{"10.77.0.20", "10.77.0.21"};
    ASSERT_EQ(copy_discovery().handhelds, both);
    env.links = {loopback(), lan("lan0", "10.77.0.1", 24, false)};
    EXPECT_EQ(miss("10.77.0.20"), "");
    EXPECT_EQ(copy_discovery().host, "") << "the address is in no network while the link is down";
    env.links = {loopback(), lan("lan0", "10.77.0.1", 24)};
    tick();
    EXPECT_EQ(copy_discovery().handhelds, both);
    EXPECT_NE(copy_discovery().host, "");
}

TEST_F(DiscovererTest, EachFailingCallLeavesADefinedState)
{
    // The interface list fails: the networks, and the address in use, stay.
    found_at("10.77.0.5");
    env.failing = {FakeEnv::Call::interfaces};
    record("10.77.0.5");
    EXPECT_EQ(copy_discovery().host, "10.77.0.5");
    EXPECT_EQ(copy_discovery().searching, Strings{"10.77.0.0/24"});

    struct Case {
        FakeEnv::Call call;
        const char* host; // after the first look, the handheld at .5 (found last) or .200
    };
    for (const Case& c : {Case{FakeEnv::Call::neighbours, "10.77.0.200"}, Case{FakeEnv::Call::stateDirectory, "10.77.0.200"},
                          Case{FakeEnv::Call::readState, "10.77.0.200"}, Case{FakeEnv::Call::probe, ""}}) {
        SetUp();
        env = FakeEnv{};
        env.links = {loopback(), lan("lan0", "10.77.0.1", 24)};
        // Found last at .5 under another address now known only to the table.
        env.stateText = std::string("address=10.77.0.5\nhardware=") + kHardware + "\n";
        env.table = {{ip("10.77.0.200"), kHardware}};
        env.answering = {ip("10.77.0.200")};
        env.failing = {c.call};
        start();
        EXPECT_EQ(copy_discovery().host, c.host) << static_cast<int>(c.call);
        EXPECT_EQ(env.in_flight(), 0u);
    }
}

} // namespace
