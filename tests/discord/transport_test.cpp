// The transport's writes against a peer that takes a connection and then
// reads nothing until the test says so: what a stop and a wake-up do to a
// write that waits for it.

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <future>

#include "support/process.h"
#include "support/temp_dir.h"
#include "transport.h"

namespace {

using discord_ipc::Transport;

// Far more than a socket buffers, so the write has to wait for the peer.
const std::string kMoreThanBuffered(8 << 20, 'x');
// A write limit well past the deadline of every wait here: a write that
// returns within one did not wait its limit out.
constexpr auto kWriteLimit = 3 * testsupport::kDeadline;

// A Discord endpoint in a temporary runtime directory whose connection is
// not read until drain() is called.
class StalledPeer : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, (dir_.path() + "/discord-ipc-0").c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(listen(listener_, 1), 0);
        ASSERT_TRUE(transport_.open());
        peer_ = accept(listener_, nullptr, nullptr);
        ASSERT_GE(peer_, 0);
    }
    void TearDown() override
    {
        close(peer_);
        close(listener_);
    }

    // Starts writing kMoreThanBuffered within kWriteLimit, and returns once
    // the peer's buffer holds some of it.
    std::future<bool> start_long_write()
    {
        auto written = std::async(std::launch::async, [this] { return transport_.write_all(kMoreThanBuffered, kWriteLimit); });
        EXPECT_TRUE(testsupport::wait_until([this] {
            int queued = 0;
            return ioctl(peer_, FIONREAD, &queued) == 0 && queued > 0;
        }));
        return written;
    }

    // Reads everything the transport sends until `size` bytes have come.
    void drain(std::size_t size)
    {
        std::vector<char> buffer(1 << 16);
        for (std::size_t got = 0; got < size;) {
            const ssize_t n = read(peer_, buffer.data(), buffer.size());
            ASSERT_GT(n, 0);
            got += static_cast<std::size_t>(n);
        }
    }

    testsupport::TempDir dir_;
    int listener_ = -1;
    int peer_ = -1;
    Transport transport_;
};

TEST_F(StalledPeer, StopEndsAWriteThatWaitsForIt)
{
    auto written = start_long_write();
    transport_.stop();
    ASSERT_EQ(written.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_FALSE(written.get());
    // A write begun after the stop gives up as soon.
    auto later = std::async(std::launch::async, [this] { return transport_.write_all(kMoreThanBuffered, kWriteLimit); });
    ASSERT_EQ(later.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_FALSE(later.get());
}

TEST_F(StalledPeer, WakeUpLeavesTheWriteGoingAndEndsTheNextWait)
{
    auto written = start_long_write();
    transport_.wake(); // a new presence, say: no reason to give up the write
    drain(kMoreThanBuffered.size());
    ASSERT_EQ(written.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_TRUE(written.get());
    EXPECT_EQ(transport_.wait(testsupport::kDeadline), Transport::WaitResult::Woken);
}

} // namespace
