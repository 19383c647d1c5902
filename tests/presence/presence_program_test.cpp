// The real program between the stand-in handheld and the stand-in Discord:
// what a Discord user would be shown, and when.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <memory>
#include <thread>

#include "discord/sim_fixture.h"
#include "handheld/stand_ins.h"
#include "support/full_pipe.h"
#include "support/process.h"
#include "support/sealed_program.h"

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

// A request showing `title`.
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

    void start_discord(const std::vector<std::string>& faults = {})
    {
        discord_.reset();
        std::vector<std::string> args{"--user", "alex", "--user-id", "987", "--discriminator", "42"};
        args.insert(args.end(), faults.begin(), faults.end());
        discord_ = std::make_unique<discordtest::Sim>(socket_path(), dir_.path() + "/discord.log", args);
    }

    void stop_discord() { ASSERT_EQ(discord_->stop(), 0); }

    using Adjust = std::function<void(testsupport::ProcessOptions&)>;

    // `moreIni` is appended to the [General] section; `adjust` may change how
    // the program is started, its streams say.
    void start_program(long updateTimer, const std::string& moreIni = "",
                       const std::string& appID = "112233445566778899", const Adjust& adjust = {})
    {
        dir_.write_file("orvantel.ini", testsupport::ini_text(address_, appID, updateTimer, 1000, moreIni));
        testsupport::ProcessOptions options = testsupport::sealed_program(dir_);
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

// The stand-in answers late, so a program that closed without waiting for
// the clear's answer would close first.
TEST(Presence, InterruptClearsThePresenceAndClosesOnlyAfterDiscordAnswered)
{
    Bridge bridge("127.0.7.4");
    bridge.start_handheld();
    bridge.start_discord({"--reply-delay", "50"});
    bridge.start_program(300);
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));

    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    EXPECT_EQ(bridge.program().errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
    ASSERT_TRUE(bridge.discord().wait_count("disconnected", 1));
    const auto requests = bridge.activities();
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(has_activity(requests.back())) << "the last request must be a clear";
    const auto all = bridge.discord().all_events();
    const std::size_t answered =
        discordtest::position_of(all, "replied", "nonce", discordtest::to_json(requests.back()["nonce"]));
    ASSERT_NE(answered, std::string::npos) << "the clear was not answered before the connection closed";
    EXPECT_LT(answered, discordtest::position_of(all, "disconnected"));
}

// A Discord that never answers holds the stop only for the library's bound
// on the wait (how long is measured, not asserted).
TEST(Presence, DiscordThatNeverAnswersDoesNotHoldTheStop)
{
    Bridge bridge("127.0.7.11");
    bridge.start_handheld();
    bridge.start_discord({"--no-reply"});
    bridge.start_program(300);
    ASSERT_TRUE(bridge.discord().wait_events("set_activity", [](const std::vector<Event>& events) {
        return !events.empty() && has_activity(events.back());
    }));
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    EXPECT_EQ(bridge.program().errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
    ASSERT_TRUE(bridge.discord().wait_count("disconnected", 1));
    EXPECT_FALSE(has_activity(bridge.activities().back()));
}

// A Discord that floods PINGs and reads nothing: the program's answer waits
// on a full socket when the stop comes. How soon it exits is measured, not
// asserted; that it exits in order is checked.
TEST(Presence, DiscordThatStopsReadingDoesNotHoldTheStop)
{
    Bridge bridge("127.0.7.10");
    bridge.start_handheld();
    bridge.start_discord({"--flood-pings"});
    bridge.start_program(100);
    ASSERT_TRUE(bridge.discord().wait_count("flood_stalled", 1));
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    EXPECT_EQ(bridge.program().errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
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

// The four lines of a frame while both links are up and Some Game runs.
std::string four_lines(const std::string& appID, const std::string& address, bool userKnown)
{
    return "Discord ID: " + appID + "\nDiscord user: " + (userKnown ? "alex(#42) 987" : "not connected")
        + "\nPS Vita: connected to " + address + ":51966\nPlaying: Some Game (ABCD12345)\n";
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Notice, RefusedApplicationIdIsShownBelowTheFourLines)
{
    Bridge bridge("127.0.12.1");
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300, "", "my-user-name");
    EXPECT_TRUE(bridge.program().wait_output_contains(
        four_lines("my-user-name", "127.0.12.1", false) + "Discord says: Invalid Client ID (4000)\n"));
    const auto handshakes = bridge.discord().events("handshake");
    ASSERT_FALSE(handshakes.empty());
    EXPECT_FALSE(handshakes.front()["accepted"].GetBool());
}

TEST(Notice, RejectedPresenceIsShownUntilDiscordAcceptsAgain)
{
    Bridge bridge("127.0.12.2");
    bridge.start_handheld();
    bridge.start_discord({"--reject"});
    bridge.start_program(300);
    const std::string refused = four_lines("112233445566778899", "127.0.12.2", true)
        + "Discord says: rejected by the stand-in (--reject) (4000)\n";
    ASSERT_TRUE(bridge.program().wait_output_contains(refused));

    // A Discord that accepts: the frame loses its fifth line again.
    bridge.stop_discord();
    bridge.start_discord();
    EXPECT_TRUE(bridge.program().wait_output([&](const std::string& output) {
        return ends_with(output, four_lines("112233445566778899", "127.0.12.2", true));
    }, kLongDeadline));
}

// Needs the library's report of an attempt that found no client.
TEST(Notice, MissingDesktopClientIsShownUntilOneAppears)
{
    Bridge bridge("127.0.12.3");
    bridge.start_handheld();
    bridge.start_program(300);
    ASSERT_TRUE(bridge.program().wait_output_contains(
        four_lines("112233445566778899", "127.0.12.3", false) + "Discord: no desktop client found\n"));

    bridge.start_discord();
    EXPECT_TRUE(bridge.program().wait_output([&](const std::string& output) {
        return ends_with(output, four_lines("112233445566778899", "127.0.12.3", true));
    }, kLongDeadline));
}

// Without the new keys, or with their defaults, the request is what it
// always was, member for member.
class PlainLook : public testing::TestWithParam<std::pair<const char*, std::string>> {};

TEST_P(PlainLook, RequestIsUnchanged)
{
    Bridge bridge(GetParam().first);
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300, GetParam().second);
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const Event sent = bridge.last_request(playing("Some Game"));
    EXPECT_EQ(discordtest::to_json(sent["args"]),
              "{\"pid\":" + std::to_string(bridge.program().pid())
                  + ",\"activity\":{\"state\":\"Some Game\",\"timestamps\":{\"start\":"
                  + std::to_string(start_of(sent)) + "},\"assets\":{\"large_image\":\"abcd12345\"},"
                  "\"instance\":false}}");
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    EXPECT_EQ(bridge.program().errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

INSTANTIATE_TEST_SUITE_P(Keys, PlainLook, testing::Values(
    std::pair<const char*, std::string>{"127.0.12.4", ""},
    std::pair<const char*, std::string>{"127.0.12.8", "activityName=app\nhomeScreen=show\n"}));

bool has_name(const Event& event)
{
    return has_activity(event) && activity(event).HasMember("name");
}

TEST(Look, ActivityNameGameSendsTheTitleAsNameButNoneOnTheHomeScreen)
{
    Bridge bridge("127.0.12.14");
    bridge.set_title("Some Game");
    bridge.start_handheld({"--title-file", bridge.title_file()});
    bridge.start_discord();
    bridge.start_program(300, "activityName=Game\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const Event game = bridge.last_request(playing("Some Game"));
    ASSERT_TRUE(has_name(game)) << discordtest::to_json(game);
    EXPECT_EQ(std::string(activity(game)["name"].GetString()), "Some Game");
    EXPECT_TRUE(game["accepted"].GetBool()) << discordtest::to_json(game);

    bridge.set_title("");
    const std::size_t seen = bridge.activities().size();
    ASSERT_TRUE(bridge.wait_request(seen, playing("LiveArea")));
    const Event home = bridge.last_request(playing("LiveArea"));
    EXPECT_FALSE(has_name(home)) << discordtest::to_json(home);
    EXPECT_TRUE(home["accepted"].GetBool()) << discordtest::to_json(home);
}

TEST(Look, HiddenHomeScreenIsClearedAndAGamePublishedAgain)
{
    Bridge bridge("127.0.12.15");
    bridge.set_title("");
    bridge.start_handheld({"--title-file", bridge.title_file()});
    bridge.start_discord();
    bridge.start_program(300, "homeScreen=hide\n");
    // The screen shows the home screen as always; Discord gets clears.
    ASSERT_TRUE(bridge.program().wait_output_contains("Playing: LiveArea (livearea)\n"));
    ASSERT_TRUE(bridge.wait_request(0, [](const Event& e) { return !has_activity(e); }));

    bridge.set_title("Some Game");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const std::size_t seen = bridge.activities().size();
    bridge.set_title("");
    ASSERT_TRUE(bridge.wait_request(seen, [](const Event& e) { return !has_activity(e); }));
    for (const Event& request : bridge.activities())
        EXPECT_FALSE(playing("LiveArea")(request)) << discordtest::to_json(request);
}

struct DisplayCase {
    const char* name;
    const char* address;
    std::string value;
    int expectedType;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }

class StatusDisplayTest : public testing::TestWithParam<DisplayCase> {};

// Needs the library to send status_display_type.
TEST_P(StatusDisplayTest, IsSentAsTheStatusDisplayType)
{
    Bridge bridge(GetParam().address);
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300, "statusDisplay=" + GetParam().value + "\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const Event sent = bridge.last_request(playing("Some Game"));
    ASSERT_TRUE(activity(sent).HasMember("status_display_type")) << discordtest::to_json(sent);
    EXPECT_EQ(activity(sent)["status_display_type"].GetInt(), GetParam().expectedType);
    EXPECT_TRUE(sent["accepted"].GetBool()) << discordtest::to_json(sent);
}

INSTANTIATE_TEST_SUITE_P(Values, StatusDisplayTest, testing::Values(
    DisplayCase{"Name", "127.0.12.10", "name", 0},
    DisplayCase{"State", "127.0.12.11", "state", 1},
    DisplayCase{"Details", "127.0.12.12", "details", 2},
    DisplayCase{"AnyLetterCase", "127.0.12.13", "State", 1}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

TEST(Look, ImageUrlGivesCoverArtWithTheTitleAsHoverText)
{
    Bridge bridge("127.0.12.5");
    bridge.set_title("Some Game");
    bridge.start_handheld({"--title-file", bridge.title_file(), "--title-id", "PCSE00120"});
    bridge.start_discord();
    bridge.start_program(300, "imageURL=https://img.example/vita/{titleId}.png?id={TITLEID}\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const Event sent = bridge.last_request(playing("Some Game"));
    EXPECT_EQ(discordtest::to_json(activity(sent)["assets"]),
              R"({"large_image":"https://img.example/vita/pcse00120.png?id=PCSE00120","large_text":"Some Game"})");
    EXPECT_TRUE(sent["accepted"].GetBool()) << discordtest::to_json(sent);
}

TEST(Look, HomeScreenKeepsItsAssetWithAnImageUrl)
{
    Bridge bridge("127.0.12.6");
    bridge.start_handheld({"--home"});
    bridge.start_discord();
    bridge.start_program(300, "imageURL=https://img.example/vita/{titleId}.png\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("LiveArea")));
    EXPECT_EQ(discordtest::to_json(activity(bridge.last_request(playing("LiveArea")))["assets"]),
              R"({"large_image":"livearea"})");
}

// Both keys wrong: one line each on standard error, once, and the presence
// is the plain one. A pipe's frames leave them out.
TEST(Look, BadValuesWarnOnceAndFallBack)
{
    Bridge bridge("127.0.12.7");
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300, "statusDisplay=member list\nimageURL=http://img.example/{titleId}.png\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    const Event sent = bridge.last_request(playing("Some Game"));
    EXPECT_FALSE(activity(sent).HasMember("status_display_type"));
    EXPECT_EQ(discordtest::to_json(activity(sent)["assets"]), R"({"large_image":"abcd12345"})");

    ASSERT_TRUE(bridge.program().wait_output_contains("Playing: Some Game (ABCD12345)"));
    EXPECT_EQ(bridge.program().errors(),
              "Warning: statusDisplay \"member list\" in orvantel.ini is not name, state or details; it is left unset\n"
              "Warning: imageURL in orvantel.ini does not start with https://; the image keys are used instead\n");
    EXPECT_EQ(bridge.program().output().find("Warning"), std::string::npos) << bridge.program().output();
}

// Per-game sections and the keys beside them: what each does to the request
// the strict stand-in receives (accepted, timestamps left out here) and to
// the game's line on the screen.
struct SectionCase {
    const char* name;
    const char* address;
    std::vector<std::string> handheld;
    std::string ini;       // after the four keys of [General]
    std::string activity;  // as sent, without its timestamps
    std::string shownLine; // the game's line on the screen
};

void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.name; }

class SectionKeyTest : public testing::TestWithParam<SectionCase> {};

std::string without_timestamps(const rapidjson::Value& shown)
{
    rapidjson::Document copy;
    copy.CopyFrom(shown, copy.GetAllocator());
    copy.EraseMember("timestamps");
    return discordtest::to_json(copy);
}

TEST_P(SectionKeyTest, ShapesTheRequest)
{
    const SectionCase& c = GetParam();
    Bridge bridge(c.address);
    bridge.start_handheld(c.handheld);
    bridge.start_discord();
    bridge.start_program(300, c.ini);
    ASSERT_TRUE(bridge.wait_request(0, has_activity));
    const Event sent = bridge.last_request(has_activity);
    EXPECT_EQ(without_timestamps(activity(sent)), c.activity);
    EXPECT_TRUE(sent["accepted"].GetBool()) << discordtest::to_json(sent);
    EXPECT_TRUE(bridge.program().wait_output_contains(c.shownLine + "\n")) << bridge.program().output();
    EXPECT_EQ(bridge.program().errors(), "");
}

const std::string kPlainAssets = R"("assets":{"large_image":"abcd12345"},"instance":false})";

INSTANTIATE_TEST_SUITE_P(Keys, SectionKeyTest, testing::Values(
    SectionCase{"TitleRenamesTheGame", "127.0.24.1", {}, "[ABCD12345]\ntitle=Persona 4 Golden\n",
        R"({"state":"Persona 4 Golden",)" + kPlainAssets,
        "Playing: Persona 4 Golden (renamed from Some Game, ABCD12345)"},
    SectionCase{"RenamedTitleIsTheNameToo", "127.0.24.2", {}, "activityName=game\n[abcd12345]\ntitle=P4G\n",
        R"({"name":"P4G","state":"P4G",)" + kPlainAssets, "Playing: P4G (renamed from Some Game, ABCD12345)"},
    SectionCase{"ImageAsAnAssetKey", "127.0.24.3", {}, "[ABCD12345]\nimage=p4g\n",
        R"({"state":"Some Game","assets":{"large_image":"p4g"},"instance":false})", "Playing: Some Game (ABCD12345)"},
    SectionCase{"ImageUrlBeatsTheTemplate", "127.0.24.4", {},
        "imageURL=https://img.example/{titleId}.png\n[ABCD12345]\nimage=https://img.example/own.png\n",
        R"({"state":"Some Game","assets":{"large_image":"https://img.example/own.png","large_text":"Some Game"},)"
        R"("instance":false})", "Playing: Some Game (ABCD12345)"},
    SectionCase{"LinkOpensFromTheTitleAndThePicture", "127.0.24.5", {}, "[ABCD12345]\nlink=https://example.org/p4g\n",
        R"({"state":"Some Game","state_url":"https://example.org/p4g","assets":{"large_image":"abcd12345",)"
        R"("large_url":"https://example.org/p4g"},"instance":false})", "Playing: Some Game (ABCD12345)"},
    SectionCase{"LinkUrlIsFilledForEachGame", "127.0.24.6", {"--title-id", "PCSE/../1"},
        "linkURL=https://example.org/games/{titleId}\n",
        R"({"state":"Some Game","state_url":"https://example.org/games/pcse%2F..%2F1","assets":{"large_image":)"
        R"("pcse/../1","large_url":"https://example.org/games/pcse%2F..%2F1"},"instance":false})",
        "Playing: Some Game (PCSE/../1)"},
    SectionCase{"TypeWatching", "127.0.24.7", {}, "[ABCD12345]\ntype=Watching\n",
        R"({"type":3,"state":"Some Game",)" + kPlainAssets, "Playing: Some Game (ABCD12345)"},
    SectionCase{"SmallImageAndItsText", "127.0.24.8", {}, "smallImage=vita\nsmallText=PS Vita\n",
        R"({"state":"Some Game","assets":{"large_image":"abcd12345","small_image":"vita","small_text":"PS Vita"},)"
        R"("instance":false})", "Playing: Some Game (ABCD12345)"},
    SectionCase{"HomeScreenSection", "127.0.24.9", {"--home"}, "[livearea]\ntitle=Home Menu\nimage=home\n",
        R"({"state":"Home Menu","assets":{"large_image":"home"},"instance":false})",
        "Playing: Home Menu (renamed from LiveArea, livearea)"}),
    [](const testing::TestParamInfo<SectionCase>& info) { return std::string(info.param.name); });

// A hidden game is never handed to Discord: the presence is cleared as for
// a hidden home screen, and the screen says why.
TEST(Sections, HiddenGameIsNeverPublished)
{
    Bridge bridge("127.0.24.10");
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300, "[PCSE00120]\nhide=yes\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));

    bridge.start_handheld({"--title-id", "PCSE00120", "--title", "Secret Game"});
    const std::size_t seen = bridge.activities().size();
    ASSERT_TRUE(bridge.wait_request(seen, [](const Event& e) { return !has_activity(e); }));
    ASSERT_TRUE(bridge.program().wait_output_contains("Playing: Secret Game (PCSE00120) (hidden)\n"));
    // Passes go on while it runs; none of them publishes it.
    ASSERT_TRUE(bridge.handheld().wait_connections(bridge.handheld().connections() + 3));
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    for (const Event& request : bridge.activities())
        EXPECT_FALSE(playing("Secret Game")(request)) << discordtest::to_json(request);
    EXPECT_FALSE(has_activity(bridge.activities().back()));
}

// Values a section cannot use: one line each on standard error, once, and
// the request as without them.
TEST(Sections, BadValuesWarnOnceAndAreLeftOut)
{
    Bridge bridge("127.0.24.11");
    bridge.start_handheld();
    bridge.start_discord();
    bridge.start_program(300, "[ABCD12345]\ntype=walking\nimage=ftp://img.example/p4g.png\ncolour=red\n"
                              "link=http://example.org/\n");
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    EXPECT_EQ(without_timestamps(activity(bridge.last_request(playing("Some Game")))),
              R"({"state":"Some Game",)" + kPlainAssets);
    ASSERT_TRUE(bridge.program().wait_output_contains("Playing: Some Game (ABCD12345)\n"));
    const std::string in = " in [ABCD12345] of orvantel.ini ";
    EXPECT_EQ(bridge.program().errors(),
              "Warning: type \"walking\"" + in + "is not playing, listening, watching or competing; playing is used\n"
              "Warning: image \"ftp://img.example/p4g.png\"" + in + "is neither an asset key (at most 32 bytes of "
              "printable ASCII without blanks) nor an https:// URL of at most 256 bytes of printable ASCII without "
              "blanks; it is not used\n"
              "Warning: colour" + in
                  + "is not a key of a game's section (title, image, link, type, hide, button1, button2); it is "
                    "ignored\n"
              "Warning: link \"http://example.org/\"" + in + "is not an https:// URL of at most 256 bytes of printable "
              "ASCII without blanks; it is not used\n");
}

// Discord renders its own text: a title with a right-to-left override goes
// out as sent, while the console shows a placeholder for it.
TEST(Presence, BidiControlsReachDiscordButNotTheScreen)
{
    Bridge bridge("127.0.15.3");
    const std::string title = "Game\xE2\x80\xAE" "21DCBA";
    bridge.set_title(title);
    bridge.start_handheld({"--title-file", bridge.title_file()});
    bridge.start_discord();
    bridge.start_program(300);
    EXPECT_TRUE(bridge.wait_request(0, playing(title)));
    EXPECT_TRUE(bridge.program().wait_output_contains("Playing: Game?21DCBA (ABCD12345)\n"));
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
    bridge.start_program(100, "", "112233445566778899", [](testsupport::ProcessOptions& options) {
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
        bridge.start_program(100, "", "112233445566778899",
                             [&](testsupport::ProcessOptions& options) { options.stdoutFd = output[1]; });
        close(output[1]);
        // As `orvantel | head -1`: one line is read, then the pipe is closed.
        std::string line;
        for (char c = 0; c != '\n' && read(output[0], &c, 1) == 1;)
            line += c;
        EXPECT_EQ(line, "Discord ID: 112233445566778899\n");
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

// A reader that stopped reading (Ctrl-S, a paused pager) holds up neither
// the handheld link nor the stop: every lost connection is reported as
// state, never written by the worker that notices it.
TEST(Presence, StalledOutputHoldsUpNeitherTheLinkNorTheStop)
{
    Bridge bridge("127.0.7.30");
    // Every connection ends without a record, so each one is a lost link.
    bridge.start_handheld({"--close"});
    bridge.start_discord();
    testsupport::FullPipe output;
    bridge.start_program(100, "", "112233445566778899",
                         [&](testsupport::ProcessOptions& options) { options.stdoutFd = output.write_end(); });
    EXPECT_TRUE(bridge.handheld().wait_connections(5));

    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
    EXPECT_EQ(bridge.program().errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
    ASSERT_TRUE(bridge.discord().wait_count("disconnected", 1));
    const auto requests = bridge.activities();
    ASSERT_FALSE(requests.empty());
    for (const auto& request : requests)
        EXPECT_FALSE(has_activity(request)) << "no record, nothing to show: " << discordtest::to_json(request);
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

    // Until the first record is in, nothing is published; from then on only
    // the whole record, with one start.
    const auto requests = bridge.activities();
    const std::int64_t start = start_of(bridge.last_request(playing("Some Game")));
    for (const auto& request : requests) {
        if (!has_activity(request))
            continue;
        EXPECT_EQ(state_of(request), "Some Game") << discordtest::to_json(request);
        EXPECT_EQ(start_of(request), start) << discordtest::to_json(request);
    }
    const std::string shown = bridge.program().output();
    EXPECT_EQ(testsupport::count_of(shown, "Playing: "), testsupport::count_of(shown, "Playing: Some Game (ABCD12345)\n"))
        << shown;
}

} // namespace

// With a pause far longer than the tests' waits, what the program learns
// mid-pause must be shown and sent at once, not at the next pass.
constexpr long kLongPass = 60000;
constexpr auto kWithinThePass = 20s;

TEST(AtOnce, ReadyArrivingMidPauseIsOnTheScreen)
{
    Bridge bridge("127.0.13.1");
    bridge.start_handheld();
    bridge.start_program(kLongPass);
    ASSERT_TRUE(bridge.program().wait_output_contains("Discord user: not connected\n"));

    // Started late, as after login: READY comes mid-pause.
    bridge.start_discord();
    EXPECT_TRUE(bridge.program().wait_output_contains("Discord user: alex(#42) 987\n", kWithinThePass));
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game"), kWithinThePass));
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
}

TEST(AtOnce, RecordArrivingMidPauseIsSentWithItsArrivalAsTheStart)
{
    Bridge bridge("127.0.13.2");
    // The record comes two seconds after the connection, well inside the pause.
    bridge.start_handheld({"--delay", "2000"});
    bridge.start_discord();
    const auto before = std::chrono::system_clock::now();
    bridge.start_program(kLongPass);
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game"), kWithinThePass));
    const Event sent = bridge.last_request(playing("Some Game"));
    // The start is the second the record arrived in, not the moment of a
    // later pass: within a second of the request that carried it.
    const std::int64_t sentAt = sent["time_ms"].GetInt64() / 1000;
    EXPECT_GE(start_of(sent), std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count() + 1);
    EXPECT_GE(start_of(sent), sentAt - 1);
    EXPECT_LE(start_of(sent), sentAt);
    EXPECT_TRUE(bridge.program().wait_output_contains("Playing: Some Game (ABCD12345)\n"));
}

// The handheld is replaced by a host that accepts, says nothing for three
// seconds and closes. Its first close ends the link mid-pause: the presence
// is cleared at once, not at the next pass. Connected again, the link has
// brought no record: the screen shows no game, as the presence shows none.
TEST(AtOnce, LostLinkIsClearedMidPauseAndALinkWithoutARecordShowsNoGame)
{
    constexpr long kPass = 5000;
    Bridge bridge("127.0.13.3");
    bridge.start_handheld();
    bridge.start_discord();
    const auto started = std::chrono::steady_clock::now();
    bridge.start_program(kPass);
    ASSERT_TRUE(bridge.wait_request(0, playing("Some Game")));
    bridge.start_handheld({"--close", "--delay", "3000"});
    const std::size_t seen = bridge.activities().size();

    // Passes at 0, 5 and 10 s; the close at 8 s.
    const auto cleared = [](const Event& e) { return !has_activity(e); };
    ASSERT_TRUE(bridge.wait_request(seen, cleared));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2 * kPass - 1000));

    const std::size_t shown = bridge.program().output().size();
    const std::string connected = "PS Vita: connected to 127.0.13.3:51966\n";
    ASSERT_TRUE(bridge.program().wait_output([&](const std::string& output) {
        return output.find(connected, shown) != std::string::npos;
    }));
    const std::string output = bridge.program().output();
    const std::size_t at = output.find(connected, shown) + connected.size();
    EXPECT_EQ(output.substr(at, output.find('\n', at) + 1 - at), "At LiveArea\n") << output.substr(shown);
    bridge.program().send_signal(SIGINT);
    EXPECT_EQ(bridge.program().wait_exit(), 0);
}
