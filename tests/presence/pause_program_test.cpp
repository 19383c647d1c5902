// The pause as a user meets it: orvantel --pause clears what a running
// program shows, a restart keeps it, and orvantel --resume shows the game
// again, with the stand-in handheld and the stand-in Discord.

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include "discord/sim_fixture.h"
#include "handheld/stand_ins.h"
#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using discordtest::Event;
using testsupport::Process;
using testsupport::TempDir;
using namespace std::chrono_literals;

// Discord accepts 5 activity updates per 20 s: a test with more changes may
// wait that long for a slot.
constexpr auto kLongDeadline = 60s;

constexpr const char* kPausedLine = "Playing: Some Game (ABCD12345) (paused: not shown in Discord)\n";

bool shows_game(const Event& event)
{
    return event["args"].HasMember("activity");
}

class PauseRun {
public:
    PauseRun()
        : handheld_("127.0.47.1", {"--title", "Some Game", "--title-id", "ABCD12345"}),
          discord_(dir_.path() + "/discord-ipc-0", dir_.path() + "/discord.log")
    {
        // A pass every 30 s: whatever follows the pause within the test's
        // deadline follows the state file, not the timer.
        dir_.write_file("orvantel.ini", testsupport::ini_text("127.0.47.1", "112233445566778899", 30000, 1000));
    }

    bool handheld_listening() { return handheld_.listening(); }

    void start_program() { program_ = std::make_unique<Process>(testsupport::sealed_program(dir_)); }

    // orvantel with `option`, run to its end: its exit status and output.
    std::pair<std::optional<int>, std::string> run_option(const std::string& option)
    {
        testsupport::ProcessOptions options = testsupport::sealed_program(dir_);
        options.argv.push_back(option);
        Process command(options);
        const auto status = command.wait_exit();
        return {status, command.output()};
    }

    Process& program() { return *program_; }
    std::vector<Event> requests() const { return discord_.events("set_activity"); }

    // Waits for a request after the first `after` that `matches`.
    bool wait_request(std::size_t after, const std::function<bool(const Event&)>& matches)
    {
        return discord_.wait_events("set_activity", [&](const std::vector<Event>& events) {
            for (std::size_t i = after; i < events.size(); ++i)
                if (matches(events[i]))
                    return true;
            return false;
        }, kLongDeadline);
    }

    // True once Discord has answered the request with `nonce`.
    bool answered(const rapidjson::Value& nonce) const
    {
        return discordtest::position_of(discord_.all_events(), "replied", "nonce", discordtest::to_json(nonce))
            != std::string::npos;
    }

    std::string state_file(const std::string& name) const { return dir_.path() + "/state/orvantel/" + name; }

private:
    TempDir dir_;
    handheldtest::HandheldSim handheld_;
    discordtest::Sim discord_;
    std::unique_ptr<Process> program_;
};

TEST(Pause, PauseClearsAtOnceOutlastsARestartAndResumeShowsTheGameAgain)
{
    PauseRun run;
    ASSERT_TRUE(run.handheld_listening());
    run.start_program();
    ASSERT_TRUE(run.wait_request(0, shows_game));

    // Paused from another program: the running one clears, and Discord
    // confirms the clear; the screen still shows the game.
    std::size_t seen = run.requests().size();
    const auto paused = run.run_option("--pause");
    EXPECT_EQ(paused.first, 0);
    EXPECT_NE(paused.second.find("Sharing paused"), std::string::npos) << paused.second;
    ASSERT_TRUE(run.wait_request(seen, [](const Event& e) { return !shows_game(e); }));
    const std::vector<Event> afterPause = run.requests();
    const Event& clear = afterPause.back();
    EXPECT_FALSE(shows_game(clear));
    EXPECT_TRUE(clear["accepted"].GetBool());
    EXPECT_TRUE(testsupport::wait_until([&] { return run.answered(clear["nonce"]); }));
    EXPECT_TRUE(run.program().wait_output_contains(kPausedLine));

    // A restart starts paused: the game is on the screen, never in Discord.
    run.program().send_signal(SIGINT);
    ASSERT_EQ(run.program().wait_exit(), 0);
    seen = run.requests().size();
    run.start_program();
    ASSERT_TRUE(run.program().wait_output_contains(kPausedLine));

    const std::size_t beforeResume = run.requests().size();
    const auto resumed = run.run_option("--resume");
    EXPECT_EQ(resumed.first, 0);
    EXPECT_NE(resumed.second.find("Sharing resumed"), std::string::npos) << resumed.second;
    ASSERT_TRUE(run.wait_request(beforeResume, shows_game));
    const auto requests = run.requests();
    for (std::size_t i = seen; i < beforeResume; ++i)
        EXPECT_FALSE(shows_game(requests[i])) << "request " << i << " showed the game while paused";
    EXPECT_TRUE(run.program().wait_output_contains("Playing: Some Game (ABCD12345)\n"));
}

} // namespace
