// The probe sweep against stand-ins on loopback: only a whole tagged record
// makes a handheld, and no more probes than allowed are in flight.

#include "base/asio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "discovery/ipv4.h"
#include "discovery/probe_sweep.h"
#include "handheld/stand_ins.h"
#include "support/tcp_sockets.h"

namespace {

using handheldtest::HandheldSim;
using handheldtest::SilentHost;
using namespace std::chrono_literals;

struct Outcome {
    std::vector<std::uint32_t> found;
    std::vector<std::uint32_t> reported;
    int doneCalls = 0;
};

// Runs one sweep on an io_context of its own until it reports.
Outcome sweep(const std::vector<std::string>& addresses, const ProbeLimits& limits,
              const std::function<void()>& whileRunning = {})
{
    std::vector<std::uint32_t> candidates;
    for (const auto& address : addresses)
        candidates.push_back(*parse_ipv4(address));
    asio::io_context io;
    Outcome outcome;
    auto running = ProbeSweep::start(io, candidates, limits,
        [&](std::uint32_t address) { outcome.found.push_back(address); },
        [&](const std::vector<std::uint32_t>& found) {
            outcome.reported = found;
            ++outcome.doneCalls;
        });
    std::thread watcher;
    std::atomic<bool> over{false};
    if (whileRunning)
        watcher = std::thread([&] {
            while (!over.load()) {
                whileRunning();
                std::this_thread::sleep_for(2ms);
            }
        });
    io.run_for(testsupport::kDeadline);
    over.store(true);
    if (watcher.joinable())
        watcher.join();
    return outcome;
}

// The remote addresses of this machine's connects in flight to port 51966
// on 127.0.17.x.
std::vector<std::string> connects_in_flight()
{
    std::vector<std::string> remotes;
    for (const testsupport::TcpSocket& socket : testsupport::tcp_sockets())
        if (socket.state == testsupport::kTcpSynSent && socket.remotePort == 51966
            && socket.remoteAddress.rfind("127.0.17.", 0) == 0)
            remotes.push_back(socket.remoteAddress);
    return remotes;
}

std::vector<std::string> texts(const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::string> result;
    for (std::uint32_t address : addresses)
        result.push_back(ipv4_text(address));
    std::sort(result.begin(), result.end());
    return result;
}

TEST(ProbeSweep, OnlyAWholeRecordWithTheTagIsAHandheld)
{
    struct Host {
        const char* address;
        std::vector<std::string> args;
        bool handheld;
    };
    const std::vector<Host> hosts = {
        {"127.0.16.1", {}, true},
        {"127.0.16.2", {"--extra", "452"}, true},                               // 600 bytes in all
        {"127.0.16.3", {"--piece-size", "20", "--piece-gap", "40"}, true},      // in eight pieces
        {"127.0.16.4", {"--short", "147"}, false},                              // one byte short, then closed
        {"127.0.16.5", {"--tag", "0xCAFECAFF"}, false},
        {"127.0.16.6", {"--tag", "0x0", "--home"}, false},
        {"127.0.16.7", {"--close"}, false},
        {"127.0.16.8", {"--delay", "3000"}, false},                             // after the read limit
    };
    std::vector<std::unique_ptr<HandheldSim>> sims;
    std::vector<std::string> candidates;
    std::vector<std::string> expected;
    for (const Host& host : hosts) {
        sims.push_back(std::make_unique<HandheldSim>(host.address, host.args));
        ASSERT_TRUE(sims.back()->listening());
        candidates.push_back(host.address);
        if (host.handheld)
            expected.push_back(host.address);
    }
    SilentHost silent("127.0.16.9");
    candidates.push_back("127.0.16.9");
    candidates.push_back("127.0.16.10"); // refuses: nothing listens

    const Outcome outcome = sweep(candidates, ProbeLimits{300ms, 1000ms, 256});
    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_EQ(texts(outcome.found), expected);
    EXPECT_EQ(texts(outcome.reported), expected);
}

TEST(ProbeSweep, NoMoreProbesInFlightThanAllowed)
{
    std::vector<std::unique_ptr<SilentHost>> hosts;
    std::vector<std::string> candidates;
    for (int i = 1; i <= 8; ++i) {
        candidates.push_back("127.0.17." + std::to_string(i));
        hosts.push_back(std::make_unique<SilentHost>(candidates.back()));
    }
    // /proc/net/tcp is not read in one piece: while probes end and others
    // start, one read may see both. Within a wave, before the first connect
    // limit passes, nothing changes, so the count there is exact.
    constexpr auto kConnectLimit = 1500ms;
    std::optional<std::chrono::steady_clock::time_point> firstSeen;
    std::size_t mostInFirstWave = 0;
    std::set<std::string> attempted;
    const Outcome outcome = sweep(candidates, ProbeLimits{kConnectLimit, 1000ms, 4}, [&] {
        const auto pending = connects_in_flight();
        for (const auto& address : pending)
            attempted.insert(address);
        if (!pending.empty() && !firstSeen)
            firstSeen = std::chrono::steady_clock::now();
        if (firstSeen && std::chrono::steady_clock::now() - *firstSeen < kConnectLimit / 2)
            mostInFirstWave = std::max(mostInFirstWave, pending.size());
    });
    EXPECT_EQ(outcome.doneCalls, 1);
    EXPECT_TRUE(outcome.found.empty());
    EXPECT_EQ(mostInFirstWave, 4u);
    EXPECT_EQ(attempted.size(), 8u) << "later probes start as earlier ones end";
}

TEST(ProbeSweep, CancelClosesEveryProbeAndReportsNothing)
{
    SilentHost silent("127.0.18.20");
    asio::io_context io;
    bool called = false;
    auto running = ProbeSweep::start(io, {*parse_ipv4("127.0.18.20")}, ProbeLimits{20000ms, 1000ms, 256},
        [&](std::uint32_t) { called = true; }, [&](const std::vector<std::uint32_t>&) { called = true; });
    std::thread runner([&] { io.run_for(testsupport::kDeadline); });
    EXPECT_TRUE(testsupport::wait_until([] { return !handheldtest::syn_sent_ports("127.0.18.20").empty(); }));
    asio::post(io, [&] {
        running->cancel();
        io.stop();
    });
    runner.join();
    EXPECT_FALSE(called);
    EXPECT_TRUE(handheldtest::syn_sent_ports("127.0.18.20").empty());
}

TEST(TcpTable, ASocketListedTwiceWhileTheTableChangesCountsOnce)
{
    const std::string header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    const std::string probe = "   0: 0100007F:9C40 0111007F:CAFE 02 00000000:00000000 01:00000064 00000002     0        0 4242 1\n";
    const std::string other = "   1: 0100007F:9C41 0211007F:CAFE 02 00000000:00000000 01:00000064 00000002     0        0 4243 1\n";
    const auto sockets = testsupport::tcp_sockets(header + probe + other + probe);
    ASSERT_EQ(sockets.size(), 2u);
    EXPECT_EQ(sockets[0].remoteAddress, "127.0.17.1");
    EXPECT_EQ(sockets[0].remotePort, 51966u);
    EXPECT_EQ(sockets[0].localPort, 0x9C40u);
    EXPECT_EQ(sockets[1].state, testsupport::kTcpSynSent);
}

} // namespace
