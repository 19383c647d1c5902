// The real program against the stand-in handheld, a refused port, an
// unresolvable name and a silent host.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <set>
#include <thread>

#include "handheld/stand_ins.h"
#include "support/process.h"
#include "support/sealed_program.h"
#include "support/tcp_sockets.h"

namespace {

using handheldtest::HandheldSim;
using handheldtest::SilentHost;
using testsupport::wait_until;
using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

std::string ini(const std::string& host, long updateTimer, long vitaTimeout)
{
    return testsupport::ini_text(host, "123", updateTimer, vitaTimeout);
}

ProcessOptions program_in(const TempDir& dir, const std::vector<std::string>& prefix = {})
{
    return testsupport::sealed_program(dir, testsupport::bin_path("orvantel"), prefix);
}

TEST(LinkProgram, ShowsTheGameWhileTheHandheldAnswersAndConnectingOnceItIsGone)
{
    std::optional<HandheldSim> sim;
    sim.emplace("127.0.0.50");
    ASSERT_TRUE(sim->listening());
    TempDir dir;
    dir.write_file("orvantel.ini", ini("127.0.0.50", 100, 1000));
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("PS Vita: connected to 127.0.0.50:51966\n"
                                             "Playing: Some Game (ABCD12345)\n"));

    const std::size_t gone = program.output().size();
    sim->process.send_signal(SIGTERM);
    EXPECT_EQ(sim->process.wait_exit(), 0);
    sim.reset();
    EXPECT_TRUE(program.wait_output([gone](const std::string& out) {
        return out.find("PS Vita: connecting to 127.0.0.50:51966\n", gone) != std::string::npos;
    }));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

struct AddressCase {
    const char* vitaIP;
    const char* simAddress;
    const char* shown;
    const char* warning; // on standard error, or nothing
};

// An IPv6 address in brackets is the address (an IPv4-mapped one reaches
// the stand-in on its own loopback address); a port after the host is
// warned about and the fixed one used.
TEST(LinkProgram, BracketsAndAPortInVitaIPStillReachTheHandheld)
{
    const AddressCase cases[] = {
        {"[::ffff:127.0.15.1]", "127.0.15.1", "[::ffff:127.0.15.1]:51966", ""},
        {"127.0.15.2:1234", "127.0.15.2", "127.0.15.2:51966",
         "Warning: vitaIP in orvantel.ini gives the port 1234; the handheld's port is fixed, so 51966 is used\n"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.vitaIP);
        HandheldSim sim(c.simAddress);
        ASSERT_TRUE(sim.listening());
        TempDir dir;
        dir.write_file("orvantel.ini", ini(c.vitaIP, 100, 1000));
        ProcessOptions options = program_in(dir);
        // Neither needs a name lookup; should one happen, it fails here.
        options.env["LD_PRELOAD"] = SLOW_RESOLVER_PATH;
        options.env["SLOW_RESOLVER_REFUSE_OTHERS"] = "1";
        options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
        Process program(options);
        EXPECT_TRUE(program.wait_output_contains(std::string("PS Vita: connected to ") + c.shown
                                                 + "\nPlaying: Some Game (ABCD12345)\n"))
            << program.output();
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_exit(), 0);
        EXPECT_EQ(program.errors(), std::string(c.warning) + "Caught signal 2, exiting gracefully...\nCleaning up...\n");
    }
}

bool has_escape_or_byte_above_ascii(const std::string& text)
{
    for (char c : text)
        if (c == '\x1b' || static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

TEST(LinkProgram, ControlAndIllFormedBytesInTheTitleReachTheConsoleAsPlaceholders)
{
    // ESC, two lone bytes that 8-bit terminals take as CSI and a C1 control,
    // and a title cut in the middle of a character.
    HandheldSim sim("127.0.0.51", {"--title", "Bad\x1b[2J\x9b" "2J\x85Game\xC3"});
    ASSERT_TRUE(sim.listening());
    TempDir dir;
    dir.write_file("orvantel.ini", ini("127.0.0.51", 100, 1000));
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output_contains("Playing: Bad?[2J?2J?Game? (ABCD12345)\n"));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_FALSE(has_escape_or_byte_above_ascii(program.output())) << program.output();
    EXPECT_FALSE(has_escape_or_byte_above_ascii(sim.process.output())) << "the stand-in's log is filtered too";
}

TEST(LinkProgram, PeerClosingBeforeSendingPrintsClientDisconnectedAndReconnects)
{
    HandheldSim sim("127.0.0.52", {"--close"});
    ASSERT_TRUE(sim.listening());
    TempDir dir;
    dir.write_file("orvantel.ini", ini("127.0.0.52", 100, 1000));
    Process program(program_in(dir));
    EXPECT_TRUE(program.wait_output([](const std::string& out) {
        return testsupport::count_of(out, "Client disconnected\n") >= 2;
    }));
    EXPECT_TRUE(sim.wait_connections(2));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

// The full path of `name` in PATH, or `name` itself.
std::string in_path(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    for (std::size_t start = 0, end; start <= dirs.size(); start = end + 1) {
        end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return name;
}

// Kills every process but `spared` that works in `dir`: the traced program
// and anything it started.
void kill_processes_in(const std::string& dir, int spared)
{
    DIR* processes = opendir("/proc");
    while (dirent* entry = processes ? readdir(processes) : nullptr) {
        const int pid = std::atoi(entry->d_name);
        char cwd[4096];
        const std::string link = std::string("/proc/") + entry->d_name + "/cwd";
        const ssize_t size = readlink(link.c_str(), cwd, sizeof cwd);
        if (pid > 0 && pid != spared && size > 0 && std::string(cwd, static_cast<std::size_t>(size)) == dir)
            kill(pid, SIGKILL);
    }
    if (processes)
        closedir(processes);
}

// Kills what is left in `dir` when the test ends, however it ends.
struct KillOnExit {
    std::string dir;
    ~KillOnExit() { kill_processes_in(dir, 0); }
};

struct PacingCase {
    const char* name;
    const char* host;
    const char* attemptMark; // the traced call each attempt makes once
    bool privateNetwork;     // keeps name lookups from reaching a name server
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class ConnectPacing : public testing::TestWithParam<PacingCase> {};

// Attempts that fail at once must not follow each other without pause: over
// a run of some seconds with updateTimer 200 there are at most run/200 + 2 of
// them (without pacing there would be thousands), and at least one, so the
// count really sees the attempts.
TEST_P(ConnectPacing, AttemptsThatFailAtOnceAreAPauseApart)
{
    TempDir dir;
    dir.write_file("orvantel.ini", ini(GetParam().host, 200, 1000));
    const std::string trace = dir.path() + "/trace";
    ProcessOptions options = program_in(dir, {in_path("strace"), "-f", "-qq", "-e", "trace=connect,openat", "-o", trace});
    options.privateNetwork = GetParam().privateNetwork;
    const auto started = std::chrono::steady_clock::now();
    Process tracer(options);
    // Whatever happens below, nothing the test started outlives it.
    const KillOnExit cleanup{dir.path()};
    ASSERT_TRUE(tracer.wait_output_contains("PS Vita: connecting to ")) << tracer.errors();
    // A counting window of a few pauses; the count is checked against the
    // time it really took.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // SIGKILL, which no tracer can hold back: a stop signal sent to a traced
    // process can be lost between tracer and tracee, and the orderly stop is
    // the business of the other tests. The tracer is spared so that it
    // writes out its whole trace.
    kill_processes_in(dir.path(), tracer.pid());
    ASSERT_TRUE(tracer.wait_exit().has_value());
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);

    const std::size_t attempts = testsupport::count_of(testsupport::read_file(trace), GetParam().attemptMark);
    EXPECT_GE(attempts, 1u);
    EXPECT_LE(attempts, static_cast<std::size_t>(ran.count() / 200 + 2)) << "over " << ran.count() << " ms";
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectPacing, testing::Values(
    PacingCase{"RefusedPort", "127.0.0.53", "sin_port=htons(51966), sin_addr=inet_addr(\"127.0.0.53\")", false},
    // Every name lookup of the system resolver reads the hosts file once.
    PacingCase{"UnresolvableName", "NULL", "\"/etc/hosts\"", true}),
    [](const testing::TestParamInfo<PacingCase>& info) { return std::string(info.param.name); });

TEST(LinkProgram, PeerThatNeverSendsIsLeftAtTheReadDeadlineAndTheServiceIsReachedAgain)
{
    handheldtest::SilentPeer silent("127.0.0.56");
    TempDir dir;
    dir.write_file("orvantel.ini", ini("127.0.0.56", 100, 1000));
    Process program(program_in(dir));
    ASSERT_TRUE(silent.accept_one());
    // The service answers again, while the silent connection stays open.
    HandheldSim sim("127.0.0.56");
    ASSERT_TRUE(sim.listening());
    // At this updateTimer the read deadline is its shortest, 15 s.
    constexpr auto kPastTheReadDeadline = std::chrono::seconds(60);
    ASSERT_TRUE(program.wait_output_contains("Client disconnected\n", kPastTheReadDeadline));
    // The loss is reported after the first frame drawn since, which may
    // already show the service's answer; no frame before it shows a game.
    const std::size_t reported = program.output().rfind("Discord ID:", program.output().find("Client disconnected\n"));
    EXPECT_TRUE(program.wait_output([reported](const std::string& out) {
        return out.find("Playing: Some Game (ABCD12345)\n", reported) != std::string::npos;
    }));
    EXPECT_EQ(program.output().find("Playing:"), program.output().find("Playing:", reported)) << "nothing before";
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

TEST(LinkProgram, StopEndsAConnectWithoutTimeLimitAtOnce)
{
    SilentHost silent("127.0.0.54");
    TempDir dir;
    // Neither the pause nor the connect would end on their own within the test.
    dir.write_file("orvantel.ini", ini("127.0.0.54", 3600000, 0));
    Process program(program_in(dir));
    ASSERT_TRUE(wait_until([] { return !handheldtest::syn_sent_ports("127.0.0.54").empty(); }));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

TEST(LinkProgram, StopEndsAReadThatWaitsForItsRecordAtOnce)
{
    HandheldSim sim("127.0.0.58", {"--delay", "3600000"});
    ASSERT_TRUE(sim.listening());
    TempDir dir;
    // Neither the pause nor the read would end on their own within the test.
    dir.write_file("orvantel.ini", ini("127.0.0.58", 3600000, 1000));
    Process program(program_in(dir));
    ASSERT_TRUE(wait_until([] { return !testsupport::established_socket_inode("127.0.0.58", 51966).empty(); }));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

// A name server that never answers: attempts run into their 20 ms limit one
// after another, yet the name is asked once, and a stop is not held up by
// the lookup that hangs.
TEST(LinkProgram, HangingNameLookupIsAskedOnceAndDoesNotHoldUpTheStop)
{
    TempDir dir;
    dir.write_file("orvantel.ini", ini("slow.invalid", 3600000, 20));
    const std::string lookups = dir.path() + "/lookups";
    ProcessOptions options = program_in(dir);
    options.env["LD_PRELOAD"] = SLOW_RESOLVER_PATH;
    options.env["SLOW_RESOLVER_LOG"] = lookups;
    // The preloaded resolver comes before the sanitizer runtime.
    options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    Process program(options);
    ASSERT_TRUE(wait_until([&] { return !testsupport::read_file(lookups).empty(); }));
    // A window in which dozens of 20 ms attempts run.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(testsupport::read_file(lookups), "lookup\n");
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

TEST(LinkProgram, AttemptThatRanIntoTheTimeLimitIsFollowedAtOnce)
{
    SilentHost silent("127.0.0.55");
    TempDir dir;
    // An hour's pause: only the rule for timed-out attempts allows a second one.
    dir.write_file("orvantel.ini", ini("127.0.0.55", 3600000, 200));
    Process program(program_in(dir));
    std::set<unsigned> attempts;
    EXPECT_TRUE(wait_until([&] {
        for (unsigned port : handheldtest::syn_sent_ports("127.0.0.55"))
            attempts.insert(port);
        return attempts.size() >= 3;
    }));
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
}

} // namespace
