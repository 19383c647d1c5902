// The pause's state file and its watcher, with the state directory in a
// temporary folder (XDG_STATE_HOME).

#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/sharing_pause.h"
#include "core/wait_limit.h"
#include "platform/directory_watch.h"
#include "core/output_sink.h"
#include "platform/state_dir.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

// The messages posted while it lives.
class Messages : public OutputSink {
public:
    Messages() : installed_(*this) {}
    void message(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;

private:
    InstalledSink installed_;
};

class SharingPause : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_STATE_HOME", dir_.path().c_str(), 1);
        sharingPaused.store(false);
    }
    std::string state() const { return dir_.path() + "/orvantel"; }

    TempDir dir_;
};

TEST(PauseText, OnlyAPausedLineMeansPaused)
{
    const struct {
        const char* text;
        bool paused;
    } cases[] = {
        {"# Orvantel: sharing with Discord is paused\npaused=yes\n", true},
        {"paused=yes\r\n", true},
        {"paused=yes", true},
        {"paused=no\n", false},
        {"paused=YES\n", false},
        {" paused=yes\n", false},
        {"", false},
        {"garbage\n", false},
    };
    for (const auto& one : cases)
        EXPECT_EQ(pause_text_says_paused(one.text), one.paused) << one.text;
    EXPECT_TRUE(pause_text_says_paused(pause_text(true)));
    EXPECT_FALSE(pause_text_says_paused(pause_text(false)));
}

TEST_F(SharingPause, KeptInTheStateDirectoryAndReadBack)
{
    std::string error;
    const std::uint64_t before = change_count();
    ASSERT_TRUE(set_sharing_paused(true, error)) << error;
    EXPECT_TRUE(sharingPaused.load());
    EXPECT_NE(change_count(), before) << "the publisher must be woken";
    EXPECT_EQ(pause_file_path(), state() + "/paused");
    EXPECT_TRUE(pause_text_says_paused(testsupport::read_file(state() + "/paused")));

    // As at the next start.
    sharingPaused.store(false);
    EXPECT_TRUE(load_sharing_pause());
    EXPECT_TRUE(sharingPaused.load());
    ASSERT_TRUE(set_sharing_paused(false, error));
    EXPECT_FALSE(load_sharing_pause());
}

TEST_F(SharingPause, UnwritableStateDirectorySaysWhyAndPausesThisRunOnly)
{
    // A file where the directory should be.
    dir_.write_file("orvantel", "not a directory");
    std::string error;
    EXPECT_FALSE(set_sharing_paused(true, error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_TRUE(sharingPaused.load());
}

// The watch the publisher's thread waits on: another program's pause ends
// a wait, the other state files replaced beside it do not, and a wake from
// another thread ends one wait, whenever it came.
TEST_F(SharingPause, WatchEndsAWaitForThePauseFileOrAWakeAlone)
{
    using Woken = DirectoryWatch::Woken;
    DirectoryWatch watch;
    ASSERT_TRUE(watch_pause_file(watch));

    // A replacement's events are queued when the rename returns.
    ASSERT_TRUE(replace_whole_file(state(), "handheld", "vitaIP=192.168.1.20\n"));
    EXPECT_EQ(watch.wait(0), Woken::timedOut);
    ASSERT_TRUE(replace_whole_file(state(), kPauseFileName, pause_text(true)));
    EXPECT_EQ(watch.wait(0), Woken::fileChanged);
    EXPECT_TRUE(load_sharing_pause());
    EXPECT_EQ(watch.wait(0), Woken::timedOut);

    // Two wakes before the wait: one wait ends.
    watch.wake();
    watch.wake();
    EXPECT_EQ(watch.wait(0), Woken::woken);
    EXPECT_EQ(watch.wait(0), Woken::timedOut);

    auto waiter = std::async(std::launch::async, [&watch] { return watch.wait(static_cast<long>(kLongestWaitMs)); });
    watch.wake();
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), Woken::woken);
}

TEST_F(SharingPause, AStateDirectoryThatCannotBeWatchedIsSaidAndTheWatchStillWakes)
{
    // A file where the directory should be.
    dir_.write_file("orvantel", "not a directory");
    Messages messages;
    DirectoryWatch watch;
    EXPECT_FALSE(watch_pause_file(watch));
    ASSERT_EQ(messages.lines.size(), 1u);
    EXPECT_NE(messages.lines[0].find("the pause is not followed"), std::string::npos) << messages.lines[0];
    watch.wake();
    EXPECT_EQ(watch.wait(static_cast<long>(kLongestWaitMs)), DirectoryWatch::Woken::woken);
}

} // namespace
