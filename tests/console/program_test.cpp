// The real program in a temporary working directory of its own.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/full_pipe.h"
#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using testsupport::FullPipe;
using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

const std::string kMinimalIni = "[General]\nvitaIP=NULL\nappID=123\nupdateTimer=100\nvitaTimeout=100\n";

ProcessOptions program_in(const TempDir& dir, bool terminal = false)
{
    ProcessOptions options = testsupport::sealed_program(dir);
    options.env["TERM"] = "xterm";
    options.terminal = terminal;
    // The host "NULL" stays a local failure.
    options.privateNetwork = true;
    return options;
}

// The folder the kernel names for the program's executable, links resolved.
std::string folder_of(const std::string& program)
{
    char resolved[PATH_MAX];
    if (!realpath(program.c_str(), resolved))
        return program;
    const std::string path = resolved;
    return path.substr(0, path.rfind('/'));
}

// The real path of `path`, links resolved.
std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : path;
}

// Only a regular file, after links are followed, is read; anything else is
// not opened at all (a FIFO would block the start for good), and the report
// names both places looked in by their paths.
TEST(Program, WithoutARegularIniFileFailsAtOnceNamingEveryPlace)
{
    const std::pair<const char*, std::function<void(const std::string&)>> cases[] = {
        {"missing", [](const std::string&) {}},
        {"directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
        {"link to a fifo", [](const std::string& path) {
            ASSERT_EQ(mkfifo((path + ".fifo").c_str(), 0600), 0);
            std::filesystem::create_symlink(path + ".fifo", path);
        }},
        {"dangling link", [](const std::string& path) { std::filesystem::create_symlink(path + ".gone", path); }},
    };
    for (const auto& [name, make] : cases) {
        TempDir dir;
        make(dir.path() + "/orvantel.ini");
        const std::string here = real_path(dir.path());
        Process program(program_in(dir));
        EXPECT_EQ(program.wait_exit(), 1) << name;
        EXPECT_EQ(program.errors(), "Failed to find ini file\nLooked for orvantel.ini in " + here + ", in " + here
                      + "/config/orvantel and in " + folder_of(testsupport::bin_path("orvantel")) + ".\nCopy orvantel.ini.example, which comes with "
                      "Orvantel, to " + here + "/orvantel.ini and fill in appID; vitaIP=auto finds the handheld by itself.\n")
            << name;
        EXPECT_EQ(program.output(), "") << name;
    }
}

// An installed program names the example it came with and leaves its own
// folder (/usr/bin, say) out of the places for the file; a file that
// Notepad saved as orvantel.ini.txt is named for renaming.
TEST(Program, MissingIniHintLeadsToTheFileToMake)
{
    TempDir prefix;
    std::filesystem::create_directories(prefix.path() + "/bin");
    std::filesystem::create_directories(prefix.path() + "/share/doc/orvantel");
    const std::string program = prefix.path() + "/bin/orvantel";
    std::filesystem::copy_file(testsupport::bin_path("orvantel"), program);
    const std::string example = real_path(prefix.write_file("share/doc/orvantel/orvantel.ini.example", "[General]\n"));

    TempDir dir;
    const std::string here = real_path(dir.path());
    ProcessOptions options = program_in(dir);
    options.argv = {program};
    Process installed(options);
    EXPECT_EQ(installed.wait_exit(), 1);
    EXPECT_EQ(installed.errors(), "Failed to find ini file\nLooked for orvantel.ini in " + here + ", in " + here
                  + "/config/orvantel and beside the program.\nCopy " + example + " to " + here
                  + "/orvantel.ini (or to ~/.config/orvantel/orvantel.ini for the user service) and fill in appID; "
                    "vitaIP=auto finds the handheld by itself.\n");

    dir.write_file("orvantel.ini.txt", kMinimalIni);
    Process renamed(options);
    EXPECT_EQ(renamed.wait_exit(), 1);
    EXPECT_EQ(renamed.errors(), "Failed to find ini file\nLooked for orvantel.ini in " + here + ", in " + here
                  + "/config/orvantel and beside the program.\n" + here
                  + "/orvantel.ini.txt is not read: rename it to orvantel.ini (Windows may hide the .txt).\n");
}

// What a newcomer's first file gets wrong is said once, before the first
// frame, on standard error.
TEST(Program, StartUpWarningsNameWhatTheFileGetsWrong)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nappID=123456789012345678\nvitaIP 10.0.0.9\nupdateTimer=0\n");
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("PS Vita: connecting to NULL:51966\n")) << program.output();
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(),
              "Warning: vitaIP in orvantel.ini is missing or empty; set vitaIP=auto to find the handheld on the LAN, "
              "or write its address\n"
              "Warning: appID 123456789012345678 in orvantel.ini is the example's placeholder; write your Discord "
              "application's id there\n"
              "Warning: updateTimer 0 in orvantel.ini is raised to 100 ms, the shortest pause between passes\n"
              "Warning: line 3 of orvantel.ini (vitaIP 10.0.0.9) is skipped: a setting needs = between its name and "
              "its value\n"
              "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

// A pasted data URI or a long comment costs its length to read, not its
// length squared: the first frame follows at once, and the cut is named.
TEST(Program, AHugeLineIsReadAtOnce)
{
    TempDir dir;
    dir.write_file("orvantel.ini", kMinimalIni + "; " + std::string(8 << 20, 'c') + "\n");
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("PS Vita: connecting to NULL:51966\n")) << program.errors();
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(testsupport::count_of(program.errors(), "Warning: line 6 of orvantel.ini is longer than 199 bytes"), 1u)
        << program.errors().substr(0, 2000);
}

// Started by Discord or by a shortcut, the program has some other working
// directory; the file beside the executable serves then, and one in the
// working directory still comes first.
TEST(Program, FindsTheFileBesideTheExecutableWhenTheWorkingDirectoryHasNone)
{
    TempDir installed;
    const std::string program = installed.path() + "/orvantel";
    std::filesystem::copy_file(testsupport::bin_path("orvantel"), program);
    installed.write_file("orvantel.ini", "[General]\nappID=beside\nupdateTimer=100\n");
    TempDir dir;
    for (const bool inWorkingDirectory : {false, true}) {
        SCOPED_TRACE(inWorkingDirectory ? "working directory has one" : "working directory has none");
        if (inWorkingDirectory)
            dir.write_file("orvantel.ini", "[General]\nappID=here\nupdateTimer=100\n");
        ProcessOptions options = program_in(dir);
        options.argv = {program};
        Process run(options);
        EXPECT_TRUE(run.wait_output_contains(inWorkingDirectory ? "Discord ID: here\n" : "Discord ID: beside\n"))
            << run.output() << run.errors();
        run.send_signal(SIGINT);
        EXPECT_EQ(run.wait_exit(), 0);
    }
}

// From ~ (or any folder without the file) the console finds the file in the
// user's configuration folder, as the tray and the user service do; one in
// the working directory still comes first.
TEST(Program, FindsTheFileInTheUsersConfigurationFolder)
{
    TempDir config;
    std::filesystem::create_directories(config.path() + "/orvantel");
    config.write_file("orvantel/orvantel.ini", "[General]\nappID=configured\nupdateTimer=100\n");
    TempDir dir;
    for (const bool inWorkingDirectory : {false, true}) {
        SCOPED_TRACE(inWorkingDirectory ? "working directory has one" : "working directory has none");
        if (inWorkingDirectory)
            dir.write_file("orvantel.ini", "[General]\nappID=here\nupdateTimer=100\n");
        ProcessOptions options = program_in(dir);
        options.env["XDG_CONFIG_HOME"] = config.path();
        Process run(options);
        EXPECT_TRUE(run.wait_output_contains(inWorkingDirectory ? "Discord ID: here\n" : "Discord ID: configured\n"))
            << run.output() << run.errors();
        run.send_signal(SIGINT);
        EXPECT_EQ(run.wait_exit(), 0);
    }
}

// What follows the last clear: the frame the terminal shows.
std::string last_frame(const std::string& output)
{
    const std::string clear = "\x1b[H\x1b[2J\x1b[3J";
    const std::size_t at = output.rfind(clear);
    return at == std::string::npos ? std::string() : output.substr(at + clear.size());
}

// Every redraw clears the screen, so a warning printed once before the first
// frame would be gone at once; the frame keeps it under the status lines.
TEST(Program, TerminalShowsTheStartUpWarningsInEveryFrame)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nvitaIP=NULL\nstatusDisplay=member list\nupdateTimer=100\n");
    Process program(program_in(dir, true));
    const std::string warnings =
        "Discord: no desktop client found\r\n"
        "Warning: appID in orvantel.ini is missing or empty; Discord shows no presence without an application id\r\n"
        "Warning: statusDisplay \"member list\" in orvantel.ini is not name, state or details; it is left unset\r\n";
    EXPECT_TRUE(program.wait_output([&](const std::string& out) {
        return testsupport::count_of(out, "Discord ID: NULL") >= 3 && last_frame(out).find(warnings) != std::string::npos;
    })) << program.output();
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

// Without xdg-mime the launch handler is written but is not the default for
// its links: said once, however many passes follow.
TEST(Program, MissingXdgMimeIsToldOnce)
{
    const std::string told = "Warning: xdg-mime could not be run (it comes with xdg-utils), so the launch handler "
                             "for discord-123 links is written but not made their default\n";
    for (const bool xdgMimeThere : {false, true}) {
        SCOPED_TRACE(xdgMimeThere ? "xdg-mime there" : "no xdg-mime");
        TempDir dir;
        dir.write_file("orvantel.ini", kMinimalIni);
        ProcessOptions options = program_in(dir);
        if (!xdgMimeThere)
            options.env["PATH"] = dir.path() + "/no-tools";
        Process program(options);
        const std::string desktopFile = dir.path() + "/data/applications/discord-123.desktop";
        ASSERT_TRUE(testsupport::wait_until([&] { return std::filesystem::exists(desktopFile); }));
        // With xdg-mime there, nothing is to come: a second is given for it.
        EXPECT_EQ(program.wait_errors_contains(told, std::chrono::milliseconds(1000)), !xdgMimeThere);
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_exit(), 0);
        EXPECT_EQ(testsupport::count_of(program.errors(), told), xdgMimeThere ? 0u : 1u) << program.errors();
    }
}

TEST(Program, IniFileReachedThroughALinkIsRead)
{
    TempDir dir;
    dir.write_file("real.ini", kMinimalIni);
    std::filesystem::create_symlink(dir.path() + "/real.ini", dir.path() + "/orvantel.ini");
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("Discord ID: 123\n"));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

TEST(Program, MinimalFileShowsTheWaitingFrame)
{
    TempDir dir;
    dir.write_file("orvantel.ini", kMinimalIni);
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("PS Vita: connecting to NULL:51966\n"));
    // The first frame; the next, with Discord's notice, may follow at once.
    const std::string first = "Discord ID: 123\nDiscord user: not connected\nPS Vita: connecting to NULL:51966\n";
    EXPECT_EQ(program.output().substr(0, first.size()), first);
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

TEST(Program, IniWithoutGeneralSectionRunsOnDefaults)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[ General ]\nvitaIP=1.2.3.4\nappID=123\n");
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("Discord ID: NULL\nDiscord user: not connected\n"
                                             "PS Vita: connecting to NULL:51966\n"));
    program.send_signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(), 0);
}

TEST(Program, ContinuationLineInHostReachesTheScreenAsPlaceholder)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nvitaIP=1.2.3.4\n  appID=123\nupdateTimer=100\n");
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("Discord ID: NULL\n"));
    EXPECT_TRUE(program.wait_output_contains("PS Vita: connecting to 1.2.3.4?appID=123:51966\n"));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

TEST(Program, IllFormedBytesInTheConfigurationReachTheScreenAsPlaceholders)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nvitaIP=host\xC3\nappID=12\xFF" "3\nupdateTimer=100\n");
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("Discord ID: 12?3\n"));
    EXPECT_TRUE(program.wait_output_contains("PS Vita: connecting to host?:51966\n"));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

struct StopCase {
    const char* name;
    int sig;
    const char* message;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignal : public testing::TestWithParam<StopCase> {};

TEST_P(StopSignal, StopsInOrderWithStatusZero)
{
    TempDir dir;
    // A pause far longer than any deadline: only a wakeable pause lets the
    // program end in time.
    dir.write_file("orvantel.ini", "[General]\nvitaIP=NULL\nappID=123\nupdateTimer=3600000\nvitaTimeout=100\n");
    Process program(program_in(dir));
    ASSERT_TRUE(program.wait_output_contains("PS Vita: connecting to NULL:51966\n"));
    program.send_signal(GetParam().sig);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(), std::string(GetParam().message) + "Cleaning up...\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, testing::Values(
    StopCase{"Interrupt", SIGINT, "Caught signal 2, exiting gracefully...\n"},
    StopCase{"Terminate", SIGTERM, "Caught signal 15, exiting gracefully...\n"},
    // The terminal was closed.
    StopCase{"Hangup", SIGHUP, "Caught signal 1, exiting gracefully...\n"}),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// True while a thread of `pid` waits in a write to descriptor `fd`.
bool writing_to(int pid, int fd)
{
    const std::string call = std::to_string(SYS_write) + " 0x" + std::to_string(fd) + " ";
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error))
        if (testsupport::read_file(task.path().string() + "/syscall").rfind(call, 0) == 0)
            return true;
    return false;
}

struct StallCase {
    const char* name;
    bool errorsStalledToo; // both streams on the one pipe, as on a terminal stopped with Ctrl-S
};

void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

class StalledOutput : public testing::TestWithParam<StallCase> {};

// Nothing waits for the stalled stream but the thread that writes it: the
// stop ends with status 0, after giving the console a bounded time.
TEST_P(StalledOutput, StopsInOrder)
{
    TempDir dir;
    dir.write_file("orvantel.ini", kMinimalIni);
    FullPipe output;
    ProcessOptions options = program_in(dir);
    options.stdoutFd = output.write_end();
    if (GetParam().errorsStalledToo)
        options.stderrFd = output.write_end();
    Process program(options);
    ASSERT_TRUE(testsupport::wait_until([&] { return writing_to(program.pid(), 1); }));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    if (!GetParam().errorsStalledToo) {
        EXPECT_EQ(program.errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, StalledOutput, testing::Values(
    StallCase{"OutputOnly", false}, StallCase{"OutputAndErrors", true}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

struct SecondSignalCase {
    const char* name;
    int second;
};

void PrintTo(const SecondSignalCase& c, std::ostream* os) { *os << c.name; }

class SecondStopSignal : public testing::TestWithParam<SecondSignalCase> {};

TEST_P(SecondStopSignal, EndsTheStopAtOnce)
{
    TempDir dir;
    dir.write_file("orvantel.ini", kMinimalIni);
    FullPipe output;
    ProcessOptions options = program_in(dir);
    options.stdoutFd = output.write_end();
    Process program(options);
    // Its first frame cannot be written, so the stop gives the console its
    // whole grace (a second) before it ends: the second signal comes in it.
    ASSERT_TRUE(testsupport::wait_until([&] { return writing_to(program.pid(), 1); }));
    program.send_signal(SIGINT);
    ASSERT_TRUE(program.wait_errors_contains("Caught signal 2, exiting gracefully...\n"));
    program.send_signal(GetParam().second);
    EXPECT_EQ(program.wait_exit(), 128 + GetParam().second);
    EXPECT_EQ(program.errors().rfind("Caught signal 2, exiting gracefully...\n", 0), 0u) << program.errors();
}

INSTANTIATE_TEST_SUITE_P(Signals, SecondStopSignal, testing::Values(
    SecondSignalCase{"Interrupt", SIGINT}, SecondSignalCase{"Terminate", SIGTERM}),
    [](const testing::TestParamInfo<SecondSignalCase>& info) { return std::string(info.param.name); });

TEST(Program, PipeGetsEachFrameOnceAndNoClearSequence)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nvitaIP=NULL\nappID=123\nupdateTimer=100\n");
    Process program(program_in(dir));
    // Without Discord the frame changes once, when the library reports that
    // it found no client; then it stays as it is.
    ASSERT_TRUE(program.wait_output_contains("PS Vita: connecting to NULL:51966\nDiscord: no desktop client found\n"));
    const std::size_t frames = testsupport::count_of(program.output(), "Discord ID:");
    // Several passes run meanwhile; none of them may repeat the frame.
    EXPECT_FALSE(program.wait_output(
        [&](const std::string& out) { return testsupport::count_of(out, "Discord ID:") > frames; },
        std::chrono::milliseconds(500)));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.output().find('\x1b'), std::string::npos);
}

TEST(Program, TerminalGetsAClearedScreenPerFrame)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nappID=123\nupdateTimer=100\n");
    Process program(program_in(dir, true));
    const std::string clear = "\x1b[H\x1b[2J\x1b[3J";
    EXPECT_TRUE(program.wait_output([&](const std::string& out) {
        return testsupport::count_of(out, clear + "Discord ID: 123") >= 2;
    }));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

} // namespace
