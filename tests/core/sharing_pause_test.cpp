// The pause's state file and its watcher, with the state directory in a
// temporary folder (XDG_STATE_HOME).

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/sharing_pause.h"
#include "core/change_signal.h"
#include "platform/state_dir.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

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

TEST_F(SharingPause, WatcherFollowsAnotherProgramsChoiceAndEndsAtTheStop)
{
    work.store(true);
    std::thread watcher(runPauseWatch);
    // Written as another program writes it; the watcher may not be
    // watching yet, so the file is rewritten until the flag follows, and
    // it reads the file once it watches.
    ASSERT_TRUE(testsupport::wait_until([&] {
        replace_whole_file(state(), kPauseFileName, pause_text(true));
        return sharingPaused.load();
    }));
    ASSERT_TRUE(replace_whole_file(state(), kPauseFileName, pause_text(false)));
    EXPECT_TRUE(testsupport::wait_until([] { return !sharingPaused.load(); }));
    request_stop();
    watcher.join();
}

} // namespace
