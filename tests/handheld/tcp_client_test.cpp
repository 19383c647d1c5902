// The TCP client's contract, against the stand-in handheld and a silent host.

#include "base/asio.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "handheld/stand_ins.h"
#include "handheld/tcp_client.h"

namespace {

using handheldtest::HandheldSim;
using handheldtest::SilentHost;

// A read as the poller asks for it, with a deadline long enough for any test.
const ReadRequest kRecordRead{600, 148, std::chrono::milliseconds(testsupport::kDeadline)};

// The client on an io_context that the test runs on its own thread, as the
// poller runs its own.
class ClientHere {
public:
    // Runs the io_context until `done` holds; false when the deadline passed first.
    bool run_until(const std::function<bool()>& done, std::chrono::milliseconds deadline = testsupport::kDeadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            io.run_one_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Connects and returns the outcome, or would_block when none came in time.
    asio::error_code connect(const std::string& host, long timeoutMs)
    {
        std::optional<asio::error_code> outcome;
        client.async_connect(host, 51966, timeoutMs, [&](const asio::error_code& error) { outcome = error; });
        return run_until([&] { return outcome.has_value(); }) ? *outcome : asio::error::would_block;
    }

    // Reads as the poller does, disconnecting in the callback; none when no
    // outcome came in time.
    std::optional<ReadResult> read_and_disconnect(const ReadRequest& request)
    {
        std::optional<ReadResult> read;
        client.async_read(request, [&](const ReadResult& result) {
            client.disconnect();
            read = result;
        });
        run_until([&] { return read.has_value(); });
        return read;
    }

    // Runs the io_context until `done` holds or `probe` has come; true when
    // `done` held first. The probe is a timer on the same io_context, so
    // the client's own deadline timer and it are ordered by their expiries.
    bool done_before(const std::function<bool()>& done, std::chrono::steady_clock::time_point probe)
    {
        bool probed = false;
        bool waited = false;
        asio::steady_timer timer(io, probe);
        timer.async_wait([&](const asio::error_code& error) {
            probed = !error;
            waited = true;
        });
        const bool first = run_until([&] { return done() || probed; }) && !probed;
        timer.cancel();
        run_until([&] { return waited; });
        return first;
    }

    // Declared first: the client must not outlive it.
    asio::io_context io{1};
    TcpClient client{io};
};

TEST(TcpClient, ConnectWhileConnectedIsRefusedAtOnceAndLeavesTheReadAlone)
{
    HandheldSim sim("127.0.0.41", {"--delay", "300"});
    ASSERT_TRUE(sim.listening());
    ClientHere here;
    ASSERT_EQ(here.connect("127.0.0.41", 5000), asio::error_code());
    std::optional<ReadResult> read;
    here.client.async_read(kRecordRead, [&](const ReadResult& result) {
        here.client.disconnect();
        read = result;
    });
    EXPECT_FALSE(here.client.idle());
    EXPECT_EQ(here.connect("127.0.0.41", 5000), asio::error::already_connected);
    EXPECT_FALSE(read.has_value()) << "the refusal comes before the record";
    ASSERT_TRUE(here.run_until([&] { return read.has_value(); }));
    EXPECT_TRUE(read->success);
    EXPECT_EQ(read->buffer.size(), 148u);
    // Disconnected from inside the callback: ready for the next connect.
    EXPECT_TRUE(here.client.idle());
    EXPECT_EQ(here.connect("127.0.0.41", 5000), asio::error_code());
}

TEST(TcpClient, ReadCallbackRunsOnTheThreadRunningTheContextAndFailsWhenThePeerCloses)
{
    HandheldSim sim("127.0.0.42", {"--close"});
    ASSERT_TRUE(sim.listening());
    ClientHere here;
    ASSERT_EQ(here.connect("127.0.0.42", 5000), asio::error_code());
    std::optional<std::pair<bool, std::thread::id>> read;
    int calls = 0;
    here.client.async_read(kRecordRead, [&](const ReadResult& result) {
        if (++calls == 1)
            read = {result.success || !result.buffer.empty(), std::this_thread::get_id()};
    });
    ASSERT_TRUE(here.run_until([&] { return read.has_value(); }));
    EXPECT_FALSE(read->first);
    EXPECT_EQ(read->second, std::this_thread::get_id());
    // The client disconnected itself before calling back.
    EXPECT_TRUE(here.client.idle());
    EXPECT_EQ(here.connect("127.0.0.42", 5000), asio::error_code());
    EXPECT_EQ(calls, 1);
}

TEST(TcpClient, DestroyingDropsAPendingReadWithoutItsCallback)
{
    HandheldSim sim("127.0.0.43", {"--delay", "60000"});
    ASSERT_TRUE(sim.listening());
    int calls = 0;
    {
        ClientHere here;
        ASSERT_EQ(here.connect("127.0.0.43", 5000), asio::error_code());
        here.client.async_read(kRecordRead, [&](const ReadResult&) { ++calls; });
        here.io.poll();
    }
    EXPECT_EQ(calls, 0);
}

// The client's one timer serves the connect and the read that follows, with
// limits of either order: each operation must end at its own deadline.
TEST(TcpClient, ReadOutlivesTheShorterConnectLimitBeforeItAndEndsAtItsOwn)
{
    HandheldSim sim("127.0.0.46", {"--delay", "60000"});
    ASSERT_TRUE(sim.listening());
    ClientHere here;
    const auto connectStart = std::chrono::steady_clock::now();
    ASSERT_EQ(here.connect("127.0.0.46", 300), asio::error_code());
    std::optional<ReadResult> read;
    here.client.async_read(ReadRequest{600, 148, std::chrono::milliseconds(1500)},
                           [&](const ReadResult& result) { read = result; });
    const auto readEnded = [&] { return read.has_value(); };
    // Well past the connect's limit, still inside the read's deadline.
    EXPECT_FALSE(here.done_before(readEnded, connectStart + std::chrono::milliseconds(800)))
        << "the read ended at the connect's limit";
    ASSERT_TRUE(here.run_until(readEnded)) << "the read's own deadline never ended it";
    EXPECT_FALSE(read->success);
    EXPECT_TRUE(here.client.idle());
}

TEST(TcpClient, ConnectLimitHoldsAfterALongerConnectAndRead)
{
    HandheldSim sim("127.0.0.59");
    ASSERT_TRUE(sim.listening());
    ClientHere here;
    ASSERT_EQ(here.connect("127.0.0.59", 60000), asio::error_code());
    const auto read = here.read_and_disconnect(kRecordRead);
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->success);

    SilentHost silent("127.0.0.64");
    std::optional<asio::error_code> outcome;
    const auto connectStart = std::chrono::steady_clock::now();
    here.client.async_connect("127.0.0.64", 51966, 300, [&](const asio::error_code& error) { outcome = error; });
    EXPECT_TRUE(here.done_before([&] { return outcome.has_value(); }, connectStart + std::chrono::seconds(5)))
        << "the connect outlived its limit";
    ASSERT_TRUE(here.run_until([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, asio::error::timed_out) << outcome->message();
}

struct GatherCase {
    const char* name;
    const char* host;
    std::vector<std::string> simArgs;
    std::chrono::milliseconds deadline;
    bool success;
    std::size_t bytes;
};

void PrintTo(const GatherCase& c, std::ostream* os) { *os << c.name; }

class ReadGathering : public testing::TestWithParam<GatherCase> {};

TEST_P(ReadGathering, EndsOnceWithWhatArrived)
{
    HandheldSim sim(GetParam().host, GetParam().simArgs);
    ASSERT_TRUE(sim.listening());
    ClientHere here;
    ASSERT_EQ(here.connect(GetParam().host, 5000), asio::error_code());
    std::optional<ReadResult> read;
    int calls = 0;
    here.client.async_read(ReadRequest{600, 148, GetParam().deadline}, [&](const ReadResult& result) {
        here.client.disconnect();
        if (++calls == 1)
            read = result;
    });
    ASSERT_TRUE(here.run_until([&] { return read.has_value(); }));
    EXPECT_EQ(read->success, GetParam().success);
    EXPECT_EQ(read->buffer.size(), GetParam().bytes);
    // Disconnected either way: the next connect starts afresh.
    EXPECT_EQ(here.connect(GetParam().host, 5000), asio::error_code());
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadGathering, testing::Values(
    GatherCase{"PiecesMakeOneRecord", "127.0.0.47", {"--piece-size", "20", "--piece-gap", "40"},
               std::chrono::milliseconds(testsupport::kDeadline), true, 148},
    GatherCase{"ShortRecordEndedByThePeer", "127.0.0.48", {"--short", "16"},
               std::chrono::milliseconds(testsupport::kDeadline), true, 16},
    GatherCase{"PieceThenSilenceEndsAtTheDeadline", "127.0.0.49", {"--piece-size", "20", "--piece-gap", "60000"},
               std::chrono::milliseconds(300), true, 20},
    GatherCase{"SilencePastTheDeadlineFails", "127.0.0.57", {"--delay", "60000"},
               std::chrono::milliseconds(300), false, 0}),
    [](const testing::TestParamInfo<GatherCase>& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    const char* host;
    bool silent;   // a SilentHost listens on `host`
    long timeoutMs;
    bool timedOut; // whether the outcome must be timed_out
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConnectFailure : public testing::TestWithParam<FailureCase> {};

// A label longer than 63 bytes is no valid DNS name: the resolver gives up
// without asking any name server, so the test stays on this machine.
const std::string kUnresolvable(64, 'a');

TEST_P(ConnectFailure, FailsAndTheNextConnectStartsAfresh)
{
    std::optional<SilentHost> silent;
    if (GetParam().silent)
        silent.emplace(GetParam().host);
    ClientHere here;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const asio::error_code error = here.connect(GetParam().host, GetParam().timeoutMs);
        EXPECT_TRUE(error) << "connect must fail";
        EXPECT_NE(error, asio::error::would_block) << "the outcome must come";
        EXPECT_EQ(error == asio::error::timed_out, GetParam().timedOut) << error.message();
        EXPECT_TRUE(here.client.idle());
    }
    // A later listener is reached: nothing of the failed attempts lingers.
    if (GetParam().host == kUnresolvable)
        return;
    silent.reset();
    HandheldSim sim(GetParam().host);
    ASSERT_TRUE(sim.listening());
    EXPECT_EQ(here.connect(GetParam().host, 5000), asio::error_code());
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectFailure, testing::Values(
    FailureCase{"Refused", "127.0.0.44", false, 300, false},
    FailureCase{"SilentHostRunsIntoTheTimeLimit", "127.0.0.45", true, 300, true},
    FailureCase{"UnresolvableName", kUnresolvable.c_str(), false, 5000, false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
