// The real program between the stand-in handheld and the stand-in Discord:
// what a Discord user would be shown, and when.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <memory>

#include "discord/sim_fixture.h"
#include "handheld/stand_ins.h"
#include "support/process.h"

namespace {

using discordtest::Event;
using handheldtest::HandheldSim;
using testsupport::Process;
using testsupport::TempDir;
using namespace std::chrono_literals;

// Discord accepts 5 activity updates per 20 s. Unchanged passes cost no
// slot, but a test with more changes than that may wait up to 20 s for one.
constexpr auto kLongDeadline = 60s;

bool has_activity(const Event& event)
{
    return event["args"].HasMember("activity");
}

const rapidjson::Value& activity(const Event& event)
{
    return event["args"]["activity"];
}

std::int64_t start_of(const Event& event)
{
    return activity(event)["timestamps"]["start"].GetInt64();
}

std::string state_of(const Event& event)
{
    const auto& shown = activity(event);
    return shown.HasMember("state") ? shown["state"].GetString() : "";
}

// A request showing `title`. Before the first record has arrived the program
// publishes an empty title, which is left out of what is sent.
std::function<bool(const Event&)> playing(const std::string& title)
{
    return [title](const Event& event) { return has_activity(event) && state_of(event) == title; };
}

// One run: a handheld stand-in on its own loopback address, a Discord
// stand-in on a socket in the run's own runtime directory, and the program
// in its own working directory with both pointed at them.
class Bridge {
public:
    explicit Bridge(std::string address) : address_(std::move(address)) {}

    void start_handheld(const std::vector<std::string>& args = {})
    {
        handheld_.reset();
        handheld_ = std::make_unique<HandheldSim>(address_, args);
        ASSERT_TRUE(handheld_->listening());
    }

    void stop_handheld() { handheld_.reset(); }

    void start_discord()
    {
        discord_.reset();
        discord_ = std::make_unique<discordtest::Sim>(
            socket_path(), dir_.path() + "/discord.log",
            std::vector<std::string>{"--user", "alex", "--user-id", "987", "--discriminator", "42"});
    }

    void stop_discord() { ASSERT_EQ(discord_->stop(), 0); }

    // `adjust` may change how the program is started, its streams say.
    void start_program(long updateTimer, const std::function<void(testsupport::ProcessOptions&)>& adjust = {})
    {
        dir_.write_file("orvantel.ini", "[General]\nvitaIP=" + address_ + "\nappID=123456789012345678\nupdateTimer="
                                            + std::to_string(updateTimer) + "\nvitaTimeout=1000\n");
        testsupport::ProcessOptions options;
        options.argv = {testsupport::bin_path("orvantel")};
        options.cwd = dir_.path();
        options.env = {{"XDG_RUNTIME_DIR", dir_.path()}, {"HOME", dir_.path()},
                       {"XDG_DATA_HOME", dir_.path() + "/data"}};
        if (adjust)
            adjust(options);
        program_ = std::make_unique<Process>(options);
    }

    std::string title_file() const { return dir_.path() + "/title"; }
    void set_title(const std::string& title) const { dir_.write_file("title", title + "\n"); }

    Process& program() { return *program_; }
    HandheldSim& handheld() { return *handheld_; }
    discordtest::Sim& discord() { return *discord_; }

    // The SET_ACTIVITY requests the Discord stand-in has accepted so far.
    std::vector<Event> activities() const { return discord_->events("set_activity"); }

    // Waits for an accepted request after the first `after` that satisfies `matches`.
    bool wait_request(std::size_t after, const std::function<bool(const Event&)>& matches,
                      std::chrono::milliseconds deadline = kLongDeadline)
    {
        return discord_->wait_events("set_activity", [&](const std::vector<Event>& events) {
            for (std::size_t i = after; i < events.size(); ++i)
                if (matches(events[i]))
                    return true;
            return false;
        }, deadline);
    }

    // The newest request satisfying `matches`.
    Event last_request(const std::function<bool(const Event&)>& matches) const
    {
        auto events = activities();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (matches(*it))
                return std::move(*it);
        return Event();
    }

private:
    std::string socket_path() const { return dir_.path() + "/discord-ipc-0"; }

    std::string address_;
    TempDir dir_;
    std::unique_ptr<HandheldSim> handheld_;
    std::unique_ptr<discordtest::Sim> discord_;
    std::unique_ptr<Process> program_;
};

TEST(Presence, PublishesTheGameAndShowsTheDiscordUser)
{
    Bridge bridge("127.0.7.1");
    bridge.start_handheld({"--title", "Some Game", "--title-id", "ABCD12345"});
    bridge.start_discord();
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    bridge.start_program(300);

    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    const Event sent = bridge.last_request(playing("Some Game"));
    EXPECT_EQ(sent["args"]["pid"].GetInt(), bridge.program().pid());
    EXPECT_EQ(state_of(sent), "Some Game");
    EXPECT_EQ(std::string(activity(sent)["assets"]["large_image"].GetString()), "abcd12345");
    EXPECT_TRUE(activity(sent)["instance"].IsFalse());
    EXPECT_GE(start_of(sent), before);
    EXPECT_LE(start_of(sent), after);
    EXPECT_TRUE(sent["accepted"].GetBool());

    EXPECT_TRUE(bridge.program().wait_output_contains("Discord user: alex(#42) 987\n"));

    // The user stays on the screen after Discord has gone: the frame that
    // shows the handheld's loss still names them.
    bridge.stop_discord();
    bridge.stop_handheld();
    EXPECT_TRUE(bridge.program().wait_output_contains(
        "Discord user: alex(#42) 987\nPS Vita: connecting to 127.0.7.1:51966\n", kLongDeadline));
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
}

TEST(Presence, HomeScreenPublishesLiveArea)
{
    Bridge bridge("127.0.7.2");
    bridge.start_handheld({"--home"});
    bridge.start_discord();
    bridge.start_program(300);
    ASSERT_TRUE(bridge.wait_request(0, playing("LiveArea")));
    const Event sent = bridge.last_request(playing("LiveArea"));
    EXPECT_EQ(state_of(sent), "LiveArea");
    EXPECT_EQ(std::string(activity(sent)["assets"]["large_image"].GetString()), "livearea");
    EXPECT_TRUE(bridge.program().wait_output_contains("Playing: LiveArea (livearea)\n"));
}

TEST(Presence, StartTimeSurvivesALinkDropAndRestartsForAnotherTitle)
{
    Bridge bridge("127.0.7.3");
    bridge.set_title("First Game");
    bridge.start_handheld({"--title-file", bridge.title_file(), "--title-id", "PCSE00120"});
    bridge.start_discord();
    bridge.start_program(500);

    ASSERT_TRUE(bridge.wait_request(0, playing("First Game")));
    const std::int64_t firstStart = start_of(bridge.last_request(playing("First Game")));

    // Handheld gone: the presence is cleared.
    bridge.stop_handheld();
    std::size_t seen = bridge.activities().size();
    ASSERT_TRUE(bridge.wait_request(seen, [](const Event& e) { return !has_activity(e); }));

    // Back with the same title, at a later second: the start is kept.
    bridge.start_handheld({"--title-file", bridge.title_file(), "--title-id", "PCSE00120"});
    seen = bridge.activities().size();
    ASSERT_TRUE(bridge.wait_request(seen, [&](const Event& e) {
        return playing("First Game")(e) && e["time_ms"].GetInt64() / 1000 > firstStart;
    }));
    EXPECT_EQ(start_of(bridge.last_request(playing("First Game"))), firstStart);

    // Another title: a new start, taken when it was first published.
    bridge.set_title("Second Game");
    seen = bridge.activities().size();
    ASSERT_TRUE(bridge.wait_request(seen, playing("Second Game")));
    const Event second = bridge.last_request(playing("Second Game"));
    EXPECT_GT(start_of(second), firstStart);
    EXPECT_LE(start_of(second), second["time_ms"].GetInt64() / 1000);
}

TEST(Presence, InterruptClearsThePresenceBeforeTheConnectionCloses)
{
    Bridge bridge("127.0.7.4");
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300);
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));

    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    EXPECT_EQ(bridge.program().errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
    ASSERT_TRUE(bridge.discord().wait_count("disconnected", 1));
    const auto requests = bridge.activities();
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(has_activity(requests.back())) << "the last request must be a clear";
    EXPECT_LE(requests.back()["time_ms"].GetInt64(), bridge.discord().events("disconnected").front()["time_ms"].GetInt64());
}

TEST(Presence, DiscordStartedLaterOrRestartedGetsThePresence)
{
    Bridge bridge("127.0.7.5");
    bridge.start_handheld();
    bridge.start_program(500);
    ASSERT_TRUE(bridge.program().wait_output_contains("Playing: Some Game (ABCD12345)\n"));

    bridge.start_discord();
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const std::int64_t start = start_of(bridge.last_request(playing("Some Game")));

    // Both runs of the stand-in append to the same log.
    bridge.stop_discord();
    const std::size_t seen = bridge.activities().size();
    bridge.start_discord();
    ASSERT_TRUE(bridge.discord().wait_count("handshake", 2, kLongDeadline));
    ASSERT_TRUE(bridge.wait_request(seen, playing("Some Game")));
    EXPECT_EQ(start_of(bridge.last_request(playing("Some Game"))), start);
}

// Where descriptor `fd` of process `pid` leads, as /proc shows it.
std::string descriptor_target(int pid, int fd)
{
    char target[256];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t size = readlink(link.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : "(closed)";
}

TEST(Presence, StartedWithClosedStandardStreamsItPublishesAndStopsInOrder)
{
    Bridge bridge("127.0.7.6");
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(100, [](testsupport::ProcessOptions& options) {
        options.stdinFd = options.stdoutFd = options.stderrFd = testsupport::kClosed;
    });
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    // Frames and messages go to the null device, not into a socket, pipe or
    // event descriptor of the program's own that took a free number.
    for (int fd = 0; fd < 3; ++fd)
        EXPECT_EQ(descriptor_target(bridge.program().pid(), fd), "/dev/null") << "descriptor " << fd;
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    ASSERT_TRUE(bridge.discord().wait_count("disconnected", 1));
    EXPECT_FALSE(has_activity(bridge.activities().back())) << "the last request must be a clear";
}

TEST(Presence, OutputClosedByItsReaderStopsInOrderAndClearsThePresence)
{
    // The reader may go while the screen stays as it is, or just before a
    // frame that differs has to be written.
    for (const bool screenChanges : {false, true}) {
        SCOPED_TRACE(screenChanges ? "screen changes" : "screen unchanged");
        Bridge bridge(screenChanges ? "127.0.7.8" : "127.0.7.7");
        bridge.start_handheld();
        bridge.start_discord();
        int output[2];
        ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
        bridge.start_program(100, [&](testsupport::ProcessOptions& options) { options.stdoutFd = output[1]; });
        close(output[1]);
        // As `orvantel | head -1`: one line is read, then the pipe is closed.
        std::string line;
        for (char c = 0; c != '\n' && read(output[0], &c, 1) == 1;)
            line += c;
        EXPECT_EQ(line, "Discord ID: 123456789012345678\n");
        ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
        close(output[0]);
        if (screenChanges)
            bridge.stop_handheld();

        EXPECT_EQ(bridge.program().wait_exit(), 0);
        EXPECT_EQ(bridge.program().errors(), "Standard output closed, exiting gracefully...\nCleaning up...\n");
        ASSERT_TRUE(bridge.discord().wait_count("disconnected", 1));
        EXPECT_FALSE(has_activity(bridge.activities().back())) << "the last request must be a clear";
    }
}

TEST(Presence, RecordSentInPiecesIsShownAndPublishedOnlyWhole)
{
    Bridge bridge("127.0.7.9");
    // The first piece alone would make the title "So".
    bridge.start_handheld({"--piece-size", "20", "--piece-gap", "40"});
    bridge.start_discord();
    bridge.start_program(100);
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    // A few more connections, each in pieces.
    const std::size_t seen = bridge.handheld().connections();
    ASSERT_TRUE(bridge.handheld().wait_connections(seen + 3));

    // Until the first record is in, the empty title is published (and left
    // out of the request); from then on only the whole one, with one start.
    const auto requests = bridge.activities();
    const std::int64_t start = start_of(bridge.last_request(playing("Some Game")));
    bool recordIn = false;
    for (const auto& request : requests) {
        recordIn = recordIn || playing("Some Game")(request);
        if (!recordIn || !has_activity(request))
            continue;
        EXPECT_EQ(state_of(request), "Some Game") << discordtest::to_json(request);
        EXPECT_EQ(start_of(request), start) << discordtest::to_json(request);
    }
    const std::string shown = bridge.program().output();
    EXPECT_EQ(testsupport::count_of(shown, "Playing: "), testsupport::count_of(shown, "Playing: Some Game (ABCD12345)\n"))
        << shown;
}

} // namespace
