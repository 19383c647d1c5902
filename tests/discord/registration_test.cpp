// The launch-handler registration, in a temporary XDG_DATA_HOME with a
// stand-in xdg-mime that records its arguments.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "discord_rpc.h"
#include "event_queue.h"

#include "registration.h"
#include "registration_linux.h"
#include "support/process.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;

class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
        setenv("HOME", dir.path().c_str(), 1);
        const std::string helper = dir.write_file(
            "bin/xdg-mime", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
        chmod(helper.c_str(), 0755);
        setenv("PATH", (dir.path() + "/bin").c_str(), 1);
    }
    std::string applications() const { return dir.path() + "/data/applications"; }

    TempDir dir{};
    discord_ipc::StopSignal noStop;
    bool binDir = std::filesystem::create_directories(dir.path() + "/bin");
};

TEST_F(Registration, NumericIdWritesTheDesktopFileAndRunsXdgMime)
{
    ASSERT_EQ(discord_ipc::register_launch_handler("1234567890", noStop), discord_ipc::Registration::Registered);
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(read_file(applications() + "/discord-1234567890.desktop"),
              "[Desktop Entry]\nName=Game 1234567890\nExec=\"" + program
                  + "\" %u\nType=Application\nNoDisplay=true\nCategories=Discord;Games;\n"
                    "MimeType=x-scheme-handler/discord-1234567890;\n");
    EXPECT_EQ(read_file(dir.path() + "/bin/xdg-mime.args"),
              "default\ndiscord-1234567890.desktop\nx-scheme-handler/discord-1234567890\n");
    // Written atomically: no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(applications()), {}), 1);
}

// A program that blocks its stop signals for a watcher thread and ignores
// SIGPIPE must not hand that on: an xdg-mime that cannot be interrupted, or
// whose pipelines never see SIGPIPE, is not what it was written for.
TEST_F(Registration, XdgMimeStartsWithNoSignalBlockedAndSigpipeAtItsDefault)
{
    // PATH holds only the stand-in: shell built-ins alone.
    dir.write_file("bin/xdg-mime", "#!/bin/sh\nwhile read -r line; do case $line in Sig[BI]*) printf '%s\\n' \"$line\";; "
                                   "esac; done < /proc/$$/status > \"$0.signals\"\n");
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    const auto previousPipe = std::signal(SIGPIPE, SIG_IGN);
    const discord_ipc::Registration registered = discord_ipc::register_launch_handler("1234567890", noStop);
    std::signal(SIGPIPE, previousPipe);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);

    ASSERT_EQ(registered, discord_ipc::Registration::Registered);
    const std::string signals = read_file(dir.path() + "/bin/xdg-mime.signals");
    EXPECT_NE(signals.find("SigBlk:\t0000000000000000\n"), std::string::npos) << signals;
    const auto ignored = std::stoull(signals.substr(signals.find("SigIgn:\t") + 8, 16), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << signals;
}

TEST_F(Registration, IdsThatAreNotAllDigitsRegisterNothing)
{
    for (const char* id : {"12;rm", "", "NULL", "12 3", "123\n[x]", "-5"}) {
        EXPECT_EQ(discord_ipc::register_launch_handler(id, noStop), discord_ipc::Registration::Failed) << id;
    }
    EXPECT_FALSE(std::filesystem::exists(applications() + "/discord-12;rm.desktop"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/bin/xdg-mime.args"));
}

// Some desktops find the handler through the desktop file alone, so it is
// written; that it is nobody's default is told.
TEST_F(Registration, WithoutXdgMimeTheDesktopFileIsWrittenButNotTheDefault)
{
    setenv("PATH", (dir.path() + "/nothing-here").c_str(), 1);
    EXPECT_EQ(discord_ipc::register_launch_handler("77", noStop), discord_ipc::Registration::RegisteredWithoutDefault);
    EXPECT_TRUE(std::filesystem::exists(applications() + "/discord-77.desktop"));
}

// In the background, a registration without the default is one errored
// event for the caller; one with it, or one that failed, is none.
TEST_F(Registration, BackgroundRegistrationTellsOnceThatXdgMimeIsMissing)
{
    const std::string withXdgMime = dir.path() + "/bin";
    const std::string withoutXdgMime = dir.path() + "/nothing-here";
    for (const auto& [path, id, told] : {std::tuple{withoutXdgMime, "77", true}, std::tuple{withXdgMime, "78", false},
                                         std::tuple{withoutXdgMime, "NULL", false}}) {
        SCOPED_TRACE(std::string(id) + " with PATH " + path);
        setenv("PATH", path.c_str(), 1);
        discord_ipc::EventQueue events;
        // What shows that the registration has gone as far as it will.
        const auto finished = [&, path = path, id = id, told = told] {
            if (told)
                return events.last_number() > 0;
            return std::string(id) == "NULL" || std::filesystem::exists(path + "/xdg-mime.args");
        };
        {
            discord_ipc::BackgroundRegistration registration(id, events);
            ASSERT_TRUE(testsupport::wait_until(finished));
        }
        const auto event = events.take_oldest(events.last_number());
        if (!told) {
            EXPECT_FALSE(event.has_value());
            continue;
        }
        ASSERT_TRUE(event.has_value());
        EXPECT_EQ(event->kind, discord_ipc::Event::Kind::Errored);
        EXPECT_EQ(event->code, DISCORD_ERROR_NO_DEFAULT_HANDLER);
        EXPECT_EQ(event->message, "xdg-mime could not be run (it comes with xdg-utils), so the launch handler for "
                                  "discord-77 links is written but not made their default");
        EXPECT_FALSE(events.take_oldest(events.last_number()).has_value());
    }
}

TEST(DesktopExec, PathIsQuotedForTheExecKey)
{
    const struct {
        std::string path;
        std::optional<std::string> exec;
    } cases[] = {
        {"/usr/bin/orvantel", "\"/usr/bin/orvantel\""},
        {"/opt/my games/orvantel", "\"/opt/my games/orvantel\""},
        {"/a\"b", "\"/a\\\\\"b\""},
        {"/a$HOME`x`", "\"/a\\\\$HOME\\\\`x\\\\`\""},
        {"/a\\b", "\"/a\\\\\\\\b\""},
        {"/100%", "\"/100%%\""},
        {"/a\nExec=evil", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(discord_ipc::desktop_exec_argument(c.path), c.exec) << c.path;
}

} // namespace
