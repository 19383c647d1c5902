// The transport's wait for a Discord endpoint to appear, against sockets
// and folders made in a temporary runtime folder.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>

#include "support/process.h"
#include "support/temp_dir.h"
#include "transport.h"

namespace {

using discord_ipc::Transport;
using Result = Transport::WaitResult;

// A Unix socket bound at `path`, listening when asked; closed (the file
// left) when it goes.
class BoundSocket {
public:
    BoundSocket(const std::string& path, bool listening)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short, so the path always ends in
        // a null; a path too long for sun_path would be cut.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
        // Without listen() the file exists but a connect is refused: enough to test the wait,
        // which is told of the entry, but not for an open() that should succeed.
        if (listening) {
            EXPECT_EQ(listen(fd_, 4), 0);
        }
    }
    ~BoundSocket() { close(fd_); }

private:
    int fd_ = -1;
};

class EndpointWait : public testing::Test {
protected:
    void SetUp() override
    {
        // gtest calls SetUp() after the fixture's members are constructed, so transport_ already
        // exists here; the tests need it to take up this folder later.
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        // Both folders exist before the first open(), so a case inside them tests the new socket
        // and not the making of its parent.
        std::filesystem::create_directories(base() + "/snap.discord");
        std::filesystem::create_directories(base() + "/elsewhere");
    }
    std::string base() const { return dir_.path(); }

    testsupport::TempDir dir_;
    Transport transport_;
};

TEST_F(EndpointWait, OnlyASocketOrAFolderOfDiscordsPlacesEndsTheWait)
{
    // The two numbered names fix the range: 3 counts, while 10 must not pass just because it
    // begins like "discord-ipc-1".
    const struct {
        const char* made; // under the runtime folder; a trailing "/" makes a folder
        Result result;
    } cases[] = {
        {"/discord-ipc-3", Result::EndpointMayBeThere},
        {"/snap.discord/discord-ipc-0", Result::EndpointMayBeThere},
        {"/app/", Result::EndpointMayBeThere},
        {"/.flatpak/", Result::EndpointMayBeThere},
        {"/discord-ipc-10", Result::TimedOut},
        {"/pulse-native", Result::TimedOut},
        {"/elsewhere/discord-ipc-0", Result::TimedOut},
        {"/dconf/", Result::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        // Opening comes before the entry is made, so the wait must report a change that happened
        // before it was called.
        ASSERT_FALSE(transport_.open());
        const std::string path = base() + c.made;
        std::unique_ptr<BoundSocket> socket;
        if (path.back() == '/')
            std::filesystem::create_directory(path);
        else
            socket = std::make_unique<BoundSocket>(path, false);
        // What happened is there to read: no wait is needed to see it.
        EXPECT_EQ(transport_.wait_for_endpoint(std::chrono::milliseconds(0)), c.result);
        // Closing leaves the socket file behind, so it is removed by name. The same transport
        // serves the next case, where this one's leftovers must not end the wait.
        socket.reset();
        std::filesystem::remove(path);
    }
}

TEST_F(EndpointWait, AWaitWithNoEndInSightEndsWhenTheSocketIsMade)
{
    ASSERT_FALSE(transport_.open());
    auto waited = std::async(std::launch::async, [this] { return transport_.wait_for_endpoint(std::chrono::hours(1)); });
    // The bind may land before or after the other thread starts waiting; either order must end the
    // wait. The constructor has also called listen() by the time open() is tried below.
    BoundSocket socket(base() + "/discord-ipc-0", true);
    ASSERT_EQ(waited.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_EQ(waited.get(), Result::EndpointMayBeThere);
    EXPECT_TRUE(transport_.open());
}

TEST_F(EndpointWait, ASandboxFolderMadeWithItsSocketIsFoundByTheNextOpen)
{
    ASSERT_FALSE(transport_.open());
    const std::string folder = base() + "/.flatpak/com.discordapp.Discord/xdg-run";
    // None of these three nested folders existed at the failed open(), and all are made, with the
    // socket, before the wait begins.
    std::filesystem::create_directories(folder);
    BoundSocket socket(folder + "/discord-ipc-0", true);
    EXPECT_EQ(transport_.wait_for_endpoint(testsupport::kDeadline), Result::EndpointMayBeThere);
    EXPECT_TRUE(transport_.open());
}

TEST_F(EndpointWait, AWakeUpStillEndsTheWait)
{
    ASSERT_FALSE(transport_.open());
    // The wake comes before the wait, so it has to be remembered; if it were lost, the call below
    // would last the full hour.
    transport_.wake();
    EXPECT_EQ(transport_.wait_for_endpoint(std::chrono::hours(1)), Result::Woken);
}

} // namespace
