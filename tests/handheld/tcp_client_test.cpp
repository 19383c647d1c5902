// The TCP client's contract, against the stand-in handheld and a silent host.

#include <gtest/gtest.h>

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include "handheld/stand_ins.h"
#include "handheld/tcp_client.h"
#include "support/tcp_sockets.h"

namespace {

using handheldtest::HandheldSim;
using handheldtest::SilentHost;
using testsupport::wait_until;
using namespace std::chrono_literals;

// This process's socket connected to address:51966, or -1. Found by the
// socket's inode in /proc/net/tcp and /proc/self/fd, without touching the
// descriptors of other threads.
int socket_connected_to(const std::string& address)
{
    const std::string inode = testsupport::established_socket_inode(address, 51966);
    if (inode.empty())
        return -1;
    DIR* fds = opendir("/proc/self/fd");
    int found = -1;
    while (dirent* entry = fds ? readdir(fds) : nullptr) {
        char target[64] = "";
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t size = readlink(link.c_str(), target, sizeof target - 1);
        if (size > 0 && std::string(target, static_cast<std::size_t>(size)) == "socket:[" + inode + "]")
            found = std::atoi(entry->d_name);
    }
    if (fds)
        closedir(fds);
    return found;
}

// A read as the poller asks for it, with a deadline long enough for any test.
const ReadRequest kRecordRead{600, 148, std::chrono::milliseconds(testsupport::kDeadline)};

int int_option(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

TEST(TcpClient, ConnectionProbesASilentPeerWithShortKeepaliveTimers)
{
    // The record comes late, so the connection stays open while we look.
    HandheldSim sim("127.0.0.40", {"--delay", "60000"});
    ASSERT_TRUE(sim.listening());
    TcpClient client;
    client.connect("127.0.0.40", 51966, 5000);
    const int fd = socket_connected_to("127.0.0.40");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(int_option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(int_option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 10);
    EXPECT_EQ(int_option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 5);
    EXPECT_EQ(int_option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
}

TEST(TcpClient, ConnectWhileConnectedThrowsAtOnceAndLeavesTheReadAlone)
{
    HandheldSim sim("127.0.0.41", {"--delay", "300"});
    ASSERT_TRUE(sim.listening());
    TcpClient client;
    client.connect("127.0.0.41", 51966, 5000);
    std::promise<ReadResult> read;
    client.async_read(kRecordRead, [&](const ReadResult& result) {
        client.disconnect();
        read.set_value(result);
    });
    try {
        client.connect("127.0.0.41", 51966, 5000);
        ADD_FAILURE() << "connect while connected must throw";
    } catch (const ConnectError& error) {
        EXPECT_FALSE(error.timed_out());
    }
    auto done = read.get_future();
    ASSERT_EQ(done.wait_for(testsupport::kDeadline), std::future_status::ready);
    const ReadResult result = done.get();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.buffer.size(), 148u);
    // Disconnected from inside the callback: ready for the next connect.
    EXPECT_NO_THROW(client.connect("127.0.0.41", 51966, 5000));
}

TEST(TcpClient, ReadCallbackRunsOnTheWorkerAndFailsWhenThePeerCloses)
{
    HandheldSim sim("127.0.0.42", {"--close"});
    ASSERT_TRUE(sim.listening());
    TcpClient client;
    client.connect("127.0.0.42", 51966, 5000);
    std::promise<std::pair<bool, std::thread::id>> read;
    std::atomic<int> calls{0};
    client.async_read(kRecordRead, [&](const ReadResult& result) {
        if (++calls == 1)
            read.set_value({result.success && !result.buffer.empty(), std::this_thread::get_id()});
    });
    auto done = read.get_future();
    ASSERT_EQ(done.wait_for(testsupport::kDeadline), std::future_status::ready);
    const auto [success, thread] = done.get();
    EXPECT_FALSE(success);
    EXPECT_NE(thread, std::this_thread::get_id());
    // The client disconnected itself before calling back.
    EXPECT_NO_THROW(client.connect("127.0.0.42", 51966, 5000));
    EXPECT_EQ(calls.load(), 1);
}

// One hand-over for the connect and its read: the read's outcome is the
// same as with async_read after connect, and a connect that fails never
// calls back.
TEST(TcpClient, ConnectAndReadDeliversTheReadOrThrowsWithoutCallingBack)
{
    struct Case {
        const char* name;
        std::vector<std::string> simArgs;
        bool success;
    };
    for (const Case& c : {Case{"record", {}, true}, Case{"peer closes", {"--close"}, false}}) {
        SCOPED_TRACE(c.name);
        HandheldSim sim("127.0.0.38", c.simArgs);
        ASSERT_TRUE(sim.listening());
        TcpClient client;
        std::promise<ReadResult> read;
        // The connection is reported before its read can end, whatever the peer does.
        std::atomic<bool> connectedFirst{false};
        client.connect_and_read("127.0.0.38", 51966, 5000, kRecordRead, [&](const ReadResult& result) {
            EXPECT_TRUE(connectedFirst.load());
            client.disconnect();
            read.set_value(result);
        }, [&] { connectedFirst.store(true); });
        auto done = read.get_future();
        ASSERT_EQ(done.wait_for(testsupport::kDeadline), std::future_status::ready);
        const ReadResult result = done.get();
        EXPECT_EQ(result.success, c.success);
        EXPECT_EQ(result.buffer.size(), c.success ? 148u : 0u);
        // Either way the client is ready for the next connection.
        EXPECT_NO_THROW(client.connect("127.0.0.38", 51966, 5000));
    }

    // Nothing listens there.
    TcpClient client;
    std::atomic<int> calls{0};
    EXPECT_THROW(client.connect_and_read("127.0.0.39", 51966, 5000, kRecordRead, [&](const ReadResult&) { ++calls; }),
                 ConnectError);
    EXPECT_EQ(calls.load(), 0);
}

TEST(TcpClient, DestroyingDropsAPendingReadWithoutItsCallback)
{
    HandheldSim sim("127.0.0.43", {"--delay", "60000"});
    ASSERT_TRUE(sim.listening());
    std::atomic<int> calls{0};
    {
        TcpClient client;
        client.connect("127.0.0.43", 51966, 5000);
        client.async_read(kRecordRead, [&](const ReadResult&) { ++calls; });
    }
    EXPECT_EQ(calls.load(), 0);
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
    TcpClient client;
    client.connect(GetParam().host, 51966, 5000);
    std::promise<ReadResult> read;
    std::atomic<int> calls{0};
    client.async_read(ReadRequest{600, 148, GetParam().deadline}, [&](const ReadResult& result) {
        client.disconnect();
        if (++calls == 1)
            read.set_value(result);
    });
    auto done = read.get_future();
    ASSERT_EQ(done.wait_for(testsupport::kDeadline), std::future_status::ready);
    const ReadResult result = done.get();
    EXPECT_EQ(result.success, GetParam().success);
    EXPECT_EQ(result.buffer.size(), GetParam().bytes);
    // Disconnected either way: the next connect starts afresh.
    EXPECT_NO_THROW(client.connect(GetParam().host, 51966, 5000));
    EXPECT_EQ(calls.load(), 1);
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
    bool timedOut; // what ConnectError::timed_out() must say
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class ConnectFailure : public testing::TestWithParam<FailureCase> {};

// A label longer than 63 bytes is no valid DNS name: the resolver gives up
// without asking any name server, so the test stays on this machine.
const std::string kUnresolvable(64, 'a');

TEST_P(ConnectFailure, ThrowsAndTheNextConnectStartsAfresh)
{
    std::optional<SilentHost> silent;
    if (GetParam().silent)
        silent.emplace(GetParam().host);
    TcpClient client;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            client.connect(GetParam().host, 51966, GetParam().timeoutMs);
            ADD_FAILURE() << "connect must fail";
        } catch (const ConnectError& error) {
            EXPECT_EQ(error.timed_out(), GetParam().timedOut) << error.what();
        }
    }
    // A later listener is reached: nothing of the failed attempts lingers.
    if (GetParam().host == kUnresolvable)
        return;
    silent.reset();
    HandheldSim sim(GetParam().host);
    ASSERT_TRUE(sim.listening());
    EXPECT_NO_THROW(client.connect(GetParam().host, 51966, 5000));
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectFailure, testing::Values(
    FailureCase{"Refused", "127.0.0.44", false, 300, false},
    FailureCase{"SilentHostRunsIntoTheTimeLimit", "127.0.0.45", true, 300, true},
    FailureCase{"UnresolvableName", kUnresolvable.c_str(), false, 5000, false}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(TcpClient, CancelEndsAConnectWithoutLimitAtOnceAndRefusesLaterOnes)
{
    SilentHost silent("127.0.0.46");
    TcpClient client;
    auto connecting = std::async(std::launch::async, [&] { client.connect("127.0.0.46", 51966, 0); });
    ASSERT_TRUE(wait_until([] { return !handheldtest::syn_sent_ports("127.0.0.46").empty(); }));
    client.cancel_connects();
    ASSERT_EQ(connecting.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_THROW(connecting.get(), ConnectError);
    EXPECT_THROW(client.connect("127.0.0.46", 51966, 0), ConnectError);
}

} // namespace
