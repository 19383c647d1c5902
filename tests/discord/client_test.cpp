// The library against the stand-in Discord over a real Unix socket.

#include <gtest/gtest.h>

#include <future>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "discord_rpc.h"
#include "event_queue.h"
#include "ipc_client.h"
#include "sim_fixture.h"

namespace {

using namespace std::chrono_literals;
using testsupport::wait_until;
using discordtest::Sim;
using discordtest::to_json;
using testsupport::TempDir;

// What the handlers saw; they run on the test's thread inside RunCallbacks.
struct Seen {
    std::vector<std::string> ready; // "id/name/discriminator/avatar"
    std::vector<std::pair<int, std::string>> disconnected;
    std::vector<std::pair<int, std::string>> errored;
    int accepted = 0;
} seen;

void on_ready(const DiscordUser* user)
{
    seen.ready.push_back(std::string(user->userId) + "/" + user->username + "/" + user->discriminator + "/"
                         + user->avatar);
}
void on_disconnected(int code, const char* message)
{
    seen.disconnected.emplace_back(code, message);
}
void on_errored(int code, const char* message)
{
    seen.errored.emplace_back(code, message);
}
void on_accepted()
{
    ++seen.accepted;
}

DiscordEventHandlers recording_handlers()
{
    DiscordEventHandlers handlers{};
    handlers.ready = on_ready;
    handlers.disconnected = on_disconnected;
    handlers.errored = on_errored;
    handlers.presenceAccepted = on_accepted;
    return handlers;
}

// Runs callbacks until `ready` holds, as a caller's loop would.
bool pump_until(const std::function<bool()>& ready)
{
    return wait_until([&] {
        Discord_RunCallbacks();
        return ready();
    });
}

class DiscordClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        seen = Seen{};
        setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
        for (const char* name : {"TMPDIR", "TMP", "TEMP"})
            unsetenv(name);
    }
    void TearDown() override
    {
        Discord_Shutdown();
        Discord_SetEventWake(nullptr, nullptr);
    }

    std::string socket_path() const { return dir.path() + "/discord-ipc-0"; }
    std::string log_path() const { return dir.path() + "/sim.log"; }
    std::unique_ptr<Sim> start_sim(const std::vector<std::string>& args = {})
    {
        return std::make_unique<Sim>(socket_path(), log_path(), args);
    }
    void initialize(const char* applicationId = "1234567890")
    {
        DiscordEventHandlers handlers = recording_handlers();
        Discord_Initialize(applicationId, &handlers, 0, nullptr);
    }
    void connect()
    {
        initialize();
        ASSERT_TRUE(pump_until([] { return !seen.ready.empty(); }));
    }
    static std::string last_args(const Sim& sim)
    {
        const auto events = sim.events("set_activity");
        return events.empty() ? "" : to_json(events.back()["args"]);
    }

    TempDir dir;
};

DiscordRichPresence game_presence(const char* state)
{
    DiscordRichPresence presence{};
    presence.state = state;
    presence.startTimestamp = 1700000000;
    presence.largeImageKey = "abcd12345";
    presence.details = "";
    presence.instance = 0;
    return presence;
}

using SteadyTime = discord_ipc::ClientClock::Clock::time_point;

// A clock that moves only when the test steps it, and that tells the test
// each new moment the library thread waits to reconnect at.
class SteppedClock final : public discord_ipc::ClientClock {
public:
    Clock::time_point now() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return now_;
    }
    void reconnect_wait(Clock::time_point deadline) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++waits_;
        if (deadlines_.empty() || deadlines_.back() != deadline)
            deadlines_.push_back(deadline);
        changed_.notify_all();
    }
    void set(Clock::time_point now)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ = now;
    }
    // Waits until the thread has waited to reconnect at `count` moments;
    // the last of them.
    Clock::time_point wait_for_deadline(std::size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        EXPECT_TRUE(changed_.wait_for(lock, testsupport::kDeadline, [&] { return deadlines_.size() >= count; }));
        return deadlines_.empty() ? Clock::time_point{} : deadlines_[std::min(count, deadlines_.size()) - 1];
    }
    // Waits until the thread has begun a reconnect wait after `seen` of them.
    bool wait_for_waits_beyond(int seen)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, testsupport::kDeadline, [&] { return waits_ > seen; });
    }
    int waits()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return waits_;
    }
    std::size_t deadlines()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return deadlines_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point now_{};
    int waits_ = 0;
    std::vector<Clock::time_point> deadlines_;
};

// The library's client on a stepped clock, and the events it has queued.
struct SteppedClient {
    SteppedClient()
    {
        auto owned = std::make_unique<discord_ipc::Transport>();
        transport = owned.get();
        client = std::make_unique<discord_ipc::IpcClient>("1234567890", events, discord_ipc::RateLimiter::kWindow,
                                                          std::move(owned), clock);
    }
    // Moves the clock to `now` and wakes the thread, which then sees it.
    void step_to(SteadyTime now)
    {
        clock.set(now);
        transport->wake();
    }
    // The events queued so far, oldest first, in `delivered`.
    void collect()
    {
        while (auto event = events.take_oldest(events.last_number()))
            delivered.push_back(std::move(*event));
    }
    bool collect_until(const std::function<bool()>& ready)
    {
        return wait_until([&] {
            collect();
            return ready();
        });
    }
    std::size_t count(discord_ipc::Event::Kind kind, int code) const
    {
        return static_cast<std::size_t>(std::count_if(delivered.begin(), delivered.end(), [&](const auto& event) {
            return event.kind == kind && event.code == code;
        }));
    }

    SteppedClock clock;
    discord_ipc::EventQueue events;
    std::vector<discord_ipc::Event> delivered;
    discord_ipc::Transport* transport = nullptr; // owned by the client; wake() is safe from here
    std::unique_ptr<discord_ipc::IpcClient> client; // last: stopped before the rest goes
};

std::chrono::milliseconds ms_between(SteadyTime from, SteadyTime to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}

TEST_F(DiscordClient, ReadyIsDeliveredWithTheUserByALaterRunCallbacks)
{
    auto sim = start_sim({"--user", "bob", "--user-id", "42", "--discriminator", "7"});
    initialize();
    // Even with the handshake done before the first call, that call delivers nothing.
    ASSERT_TRUE(sim->wait_count("handshake", 1));
    std::this_thread::sleep_for(100ms); // let READY arrive before the first call
    Discord_RunCallbacks();
    EXPECT_TRUE(seen.ready.empty());
    ASSERT_TRUE(pump_until([] { return !seen.ready.empty(); }));
    EXPECT_EQ(seen.ready, std::vector<std::string>{"42/bob/7/"});
    const auto handshakes = sim->events("handshake");
    EXPECT_EQ(to_json(handshakes[0]["client_id"]), "\"1234567890\"");
    EXPECT_TRUE(handshakes[0]["accepted"].GetBool());
}

TEST_F(DiscordClient, PresenceIsSentAsExactJsonAndClearHoldsOnlyThePid)
{
    auto sim = start_sim();
    connect();
    std::string state = "Some Game";
    DiscordRichPresence presence = game_presence(state.c_str());
    Discord_UpdatePresence(&presence);
    state.assign("overwritten after the call");
    const std::string pid = std::to_string(getpid());
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(last_args(*sim), "{\"pid\":" + pid + ",\"activity\":{\"state\":\"Some Game\",\"timestamps\":"
                                   "{\"start\":1700000000},\"assets\":{\"large_image\":\"abcd12345\"},"
                                   "\"instance\":false}}");
    EXPECT_TRUE(sim->events("set_activity").back()["accepted"].GetBool());
    EXPECT_TRUE(pump_until([] { return seen.accepted == 1; }));

    Discord_ClearPresence();
    ASSERT_TRUE(sim->wait_count("set_activity", 2));
    EXPECT_EQ(last_args(*sim), "{\"pid\":" + pid + "}");
    EXPECT_TRUE(sim->events("set_activity").back()["accepted"].GetBool());
    EXPECT_TRUE(pump_until([] { return seen.accepted == 2; }));
}

TEST_F(DiscordClient, StatusDisplayAndAnImageUrlAreSentAsTheStrictClientAcceptsThem)
{
    auto sim = start_sim();
    connect();
    const std::string url = "https://example.org/covers/" + std::string(225, 'p') + ".png";
    ASSERT_EQ(url.size(), 256u);
    DiscordRichPresence presence = game_presence("Some Game");
    presence.largeImageKey = url.c_str();
    presence.largeImageText = "Some Game";
    presence.statusDisplay = DISCORD_STATUS_DISPLAY_STATE;
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_TRUE(sim->events("set_activity")[0]["accepted"].GetBool()) << last_args(*sim);
    EXPECT_EQ(last_args(*sim), "{\"pid\":" + std::to_string(getpid())
                                   + ",\"activity\":{\"state\":\"Some Game\",\"status_display_type\":1,"
                                     "\"timestamps\":{\"start\":1700000000},\"assets\":{\"large_image\":\""
                                   + url + "\",\"large_text\":\"Some Game\"},\"instance\":false}}");
}

TEST_F(DiscordClient, ButtonsReachTheStrictClientAndABadOneIsLeftOutNotThePresence)
{
    auto sim = start_sim();
    connect();
    const std::string longLabel(40, 'L');
    DiscordRichPresence presence = game_presence("Some Game");
    presence.buttons[0] = {longLabel.c_str(), "https://example.org/wiki"};
    presence.buttons[1] = {"Shop", "http://example.org/shop"};
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    const auto sets = sim->events("set_activity");
    ASSERT_TRUE(sets[0]["accepted"].GetBool()) << to_json(sets[0]);
    EXPECT_EQ(to_json(sets[0]["args"]["activity"]["buttons"]),
              R"([{"label":")" + std::string(32, 'L') + R"(","url":"https://example.org/wiki"}])");
}

TEST_F(DiscordClient, PresenceHandedOverBeforeTheClientRunsIsSentWhenItComes)
{
    initialize();
    for (const char* state : {"first", "second", "newest"}) {
        DiscordRichPresence presence = game_presence(state);
        Discord_UpdatePresence(&presence);
    }
    auto sim = start_sim();
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->events("set_activity")[0]["args"]["activity"]["state"], "newest");
}

TEST_F(DiscordClient, RestartedClientGetsThePendingPresenceAgain)
{
    auto sim = start_sim();
    connect();
    DiscordRichPresence presence = game_presence("Still Playing");
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->stop(), 0);
    ASSERT_TRUE(pump_until([] { return !seen.disconnected.empty(); }));
    EXPECT_EQ(seen.disconnected[0].first, DISCORD_ERROR_CONNECTION_LOST);

    std::remove(log_path().c_str());
    sim = start_sim();
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->events("set_activity")[0]["args"]["activity"]["state"], "Still Playing");
    EXPECT_TRUE(pump_until([] { return seen.ready.size() == 2; }));
}

TEST_F(DiscordClient, RefusalsReachTheHandlersWithDiscordsCodeAndMessage)
{
    const struct {
        const char* name;
        std::vector<std::string> simArgs;
        const char* applicationId;
        bool closed; // the handshake is refused (disconnected), else the presence (errored)
        std::pair<int, std::string> reported;
        const char* printed; // the refusal as the stand-in prints it
    } cases[] = {
        {"non-numeric id", {}, "NULL", true, {4000, "Invalid Client ID"}, "to client 1: CLOSE 4000 Invalid Client ID\n"},
        {"unknown id", {"--refuse-client-id", "1234567890"}, "1234567890", true, {4000, "Invalid Client ID"},
         "to client 1: CLOSE 4000 Invalid Client ID\n"},
        {"presence refused", {"--reject"}, "1234567890", false, {4000, "rejected by the stand-in (--reject)"},
         "to client 1: ERROR 4000 rejected by the stand-in (--reject)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        std::remove(log_path().c_str());
        auto sim = start_sim(c.simArgs);
        initialize(c.applicationId);
        DiscordRichPresence presence = game_presence("Refused Game");
        Discord_UpdatePresence(&presence);
        auto& reports = c.closed ? seen.disconnected : seen.errored;
        ASSERT_TRUE(pump_until([&] { return !reports.empty(); }));
        EXPECT_EQ(reports[0], c.reported);
        EXPECT_TRUE(sim->process().wait_output_contains(c.printed)) << sim->process().output();
        EXPECT_EQ(seen.ready.empty(), c.closed);
        EXPECT_EQ(seen.accepted, 0);
        if (!c.closed) {
            EXPECT_TRUE(seen.disconnected.empty());
        }
        Discord_Shutdown();
    }
}

TEST_F(DiscordClient, NoClientFoundIsReportedOnceUntilAConnectionIsMade)
{
    using Kind = discord_ipc::Event::Kind;
    SteppedClient c;
    // Three attempts find nothing; only the first is reported.
    for (std::size_t attempt = 1; attempt <= 3; ++attempt)
        c.step_to(c.clock.wait_for_deadline(attempt));
    c.clock.wait_for_deadline(4);
    c.collect();
    ASSERT_EQ(c.delivered.size(), 1u);
    EXPECT_EQ(c.delivered[0].kind, Kind::Disconnected);
    EXPECT_EQ(c.delivered[0].code, DISCORD_ERROR_NO_CLIENT);
    EXPECT_EQ(c.delivered[0].message, "no Discord client found");

    auto sim = start_sim();
    c.step_to(c.clock.wait_for_deadline(4));
    ASSERT_TRUE(c.collect_until([&] { return c.count(Kind::Ready, 0) == 1; }));
    EXPECT_EQ(sim->stop(), 0);
    // Lost, then nothing found again: reported anew after the connection.
    ASSERT_TRUE(c.collect_until([&] { return c.count(Kind::Disconnected, DISCORD_ERROR_CONNECTION_LOST) == 1; }));
    c.step_to(c.clock.wait_for_deadline(5));
    ASSERT_TRUE(c.collect_until([&] { return c.count(Kind::Disconnected, DISCORD_ERROR_NO_CLIENT) == 2; }));
    EXPECT_EQ(c.delivered.back().code, DISCORD_ERROR_NO_CLIENT);
}

TEST_F(DiscordClient, PingIsAnsweredWithPongOfTheSamePayload)
{
    auto sim = start_sim({"--ping"});
    connect();
    ASSERT_TRUE(sim->wait_events("pong", [](const auto& pongs) { return !pongs.empty(); }));
    const auto pongs = sim->events("pong");
    EXPECT_EQ(pongs[0]["from"], "client");
    EXPECT_TRUE(pongs[0]["matches"].GetBool());
}

TEST_F(DiscordClient, OnlyTheFirstReadyOfAConnectionCounts)
{
    // The stand-in follows every reply with another READY. The second reply
    // comes after the READY that followed the first, so once both are
    // accepted that READY has been read.
    auto sim = start_sim({"--repeat-ready"});
    connect();
    DiscordRichPresence first = game_presence("first");
    Discord_UpdatePresence(&first);
    ASSERT_TRUE(pump_until([] { return seen.accepted == 1; }));
    DiscordRichPresence second = game_presence("second");
    Discord_UpdatePresence(&second);
    ASSERT_TRUE(pump_until([] { return seen.accepted == 2; }));
    ASSERT_GE(sim->events("sent_ready_again").size(), 1u);
    // Counted again, a READY would be reported and the presence sent anew.
    EXPECT_EQ(seen.ready.size(), 1u);
    const auto sets = sim->events("set_activity");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1]["args"]["activity"]["state"], "second");
}

// What the event wake-up saw: how often it ran, and on which thread.
struct Wakes {
    std::mutex mutex;
    std::condition_variable woken;
    int count = 0;
    std::thread::id lastThread;
};

void count_wake(void* context)
{
    auto* wakes = static_cast<Wakes*>(context);
    {
        std::lock_guard<std::mutex> lock(wakes->mutex);
        ++wakes->count;
        wakes->lastThread = std::this_thread::get_id();
    }
    wakes->woken.notify_all();
}

// Waits, without running callbacks, until the wake-up has run more than `seen` times.
bool wait_for_wake(Wakes& wakes, int seen)
{
    std::unique_lock<std::mutex> lock(wakes.mutex);
    return wakes.woken.wait_for(lock, testsupport::kDeadline, [&] { return wakes.count > seen; });
}

TEST_F(DiscordClient, EventWakeRunsOnTheLibraryThreadOnceTheEventCanBeDelivered)
{
    Wakes wakes;
    Discord_SetEventWake(count_wake, &wakes);
    auto sim = start_sim({"--user", "bob"});
    initialize();
    Discord_RunCallbacks(); // the first call delivers nothing
    // READY: the wake-up comes with nothing polled, and the next call delivers it.
    ASSERT_TRUE(wait_for_wake(wakes, 0));
    Discord_RunCallbacks();
    ASSERT_EQ(seen.ready.size(), 1u);
    {
        std::lock_guard<std::mutex> lock(wakes.mutex);
        EXPECT_NE(wakes.lastThread, std::this_thread::get_id());
    }
    // The reply to a presence wakes the caller as well.
    int before;
    {
        std::lock_guard<std::mutex> lock(wakes.mutex);
        before = wakes.count;
    }
    DiscordRichPresence presence = game_presence("Woken");
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(wait_for_wake(wakes, before));
    Discord_RunCallbacks();
    EXPECT_EQ(seen.accepted, 1);

    // Removed, it is not called again, across a shutdown too.
    Discord_SetEventWake(nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(wakes.mutex);
        before = wakes.count;
    }
    Discord_Shutdown();
    initialize();
    ASSERT_TRUE(pump_until([] { return seen.ready.size() == 2; }));
    std::lock_guard<std::mutex> lock(wakes.mutex);
    EXPECT_EQ(wakes.count, before);
}

TEST_F(DiscordClient, ClearHandedOverJustBeforeShutdownReachesTheClient)
{
    auto sim = start_sim();
    connect();
    DiscordRichPresence presence = game_presence("Leaving");
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    Discord_ClearPresence();
    Discord_Shutdown();
    ASSERT_TRUE(sim->wait_count("disconnected", 1));
    const auto sets = sim->events("set_activity");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_FALSE(sets[1]["args"].HasMember("activity"));
}

TEST_F(DiscordClient, FieldsAreFittedSoTheStrictClientAcceptsThem)
{
    auto sim = start_sim();
    connect();
    const std::string euro = "\xE2\x82\xAC";
    std::string euros;
    for (int i = 0; i < 130; ++i)
        euros += euro;
    const std::string details(200, 'd');
    const std::string longKey(40, 'k');
    DiscordRichPresence presence{};
    presence.state = "x";
    presence.details = details.c_str();
    presence.largeImageKey = longKey.c_str();
    presence.largeImageText = euros.c_str();
    presence.smallImageKey = "small";
    presence.smallImageText = "bad \xFF byte";
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    const auto sets = sim->events("set_activity");
    const auto& sent = sets[0];
    ASSERT_TRUE(sent["accepted"].GetBool()) << to_json(sent);
    const auto& activity = sent["args"]["activity"];
    EXPECT_EQ(activity["state"], "x ");
    EXPECT_EQ(std::string(activity["details"].GetString()), std::string(128, 'd'));
    EXPECT_FALSE(activity["assets"].HasMember("large_image"));
    EXPECT_EQ(std::string(activity["assets"]["large_text"].GetString()), euros.substr(0, 128 * euro.size()));
    EXPECT_EQ(activity["assets"]["small_image"], "small");
    EXPECT_EQ(activity["assets"]["small_text"], "bad \xEF\xBF\xBD byte");
    EXPECT_EQ(euros.size(), 130 * euro.size()); // the caller's text is untouched
}

TEST_F(DiscordClient, HundredEmojiFromACCallerAreFittedTo128UnitsAndAccepted)
{
    auto sim = start_sim();
    testsupport::ProcessOptions options;
    options.argv = {testsupport::bin_path("discord_c_caller")};
    testsupport::Process caller(options);
    EXPECT_EQ(caller.wait_exit(), 0) << caller.output();
    EXPECT_NE(caller.output().find("accepted\n"), std::string::npos) << caller.output();
    const auto sets = sim->events("set_activity");
    ASSERT_EQ(sets.size(), 2u); // the presence, and the clear of the shutdown
    EXPECT_TRUE(sets[0]["accepted"].GetBool()) << to_json(sets[0]);
    std::string emoji64;
    for (int i = 0; i < 64; ++i)
        emoji64 += "\xF0\x9F\x8E\xAE";
    const auto& activity = sets[0]["args"]["activity"];
    for (const char* text : {"name", "state", "details"})
        EXPECT_EQ(std::string(activity[text].GetString()), emoji64) << text;
    EXPECT_EQ(std::string(activity["assets"]["large_text"].GetString()), emoji64);
    // The fields that came later, as a C caller sets them; the ftp link is left out.
    EXPECT_EQ(activity["type"], DISCORD_ACTIVITY_TYPE_WATCHING);
    EXPECT_EQ(activity["details_url"], "https://example.org/details");
    EXPECT_EQ(activity["state_url"], "http://example.org/state");
    EXPECT_EQ(activity["assets"]["large_url"], "https://example.org/large");
    EXPECT_FALSE(activity["assets"].HasMember("small_url")) << to_json(activity);
    EXPECT_FALSE(sets[1]["args"].HasMember("activity"));
}

TEST_F(DiscordClient, BurstOfUpdatesSendsAtMostFiveAndTheStopStillClears)
{
    auto sim = start_sim();
    connect();
    std::vector<std::string> states;
    for (int i = 1; i <= 20; ++i)
        states.push_back("update " + std::to_string(i));
    for (const std::string& state : states) {
        DiscordRichPresence presence = game_presence(state.c_str());
        Discord_UpdatePresence(&presence);
    }
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    // An unlimited sender would deliver the sixth within milliseconds.
    EXPECT_FALSE(sim->wait_count("set_activity", 6, 1s));
    // The clear that ends the connection is not held back by the limit.
    Discord_Shutdown();
    ASSERT_TRUE(sim->wait_count("disconnected", 1));
    const auto sets = sim->events("set_activity");
    EXPECT_LE(sets.size(), 6u);
    EXPECT_FALSE(sets.back()["args"].HasMember("activity")) << to_json(sets.back());
    EXPECT_EQ(sim->events("replied").size(), sets.size());
}

// The close alone no longer makes every Discord drop the presence: a stop
// clears it and keeps the connection until Discord has answered that clear.
// The stand-in answers late, so a close that does not wait comes first.
TEST_F(DiscordClient, ShutdownClosesOnlyAfterDiscordAnsweredTheClear)
{
    for (const bool clearHandedOver : {false, true}) {
        SCOPED_TRACE(clearHandedOver ? "clear handed over just before" : "presence shown");
        std::filesystem::remove(log_path());
        auto sim = start_sim({"--reply-delay", "50"});
        seen = Seen{};
        connect();
        DiscordRichPresence presence = game_presence("Leaving");
        Discord_UpdatePresence(&presence);
        ASSERT_TRUE(pump_until([] { return seen.accepted == 1; }));
        if (clearHandedOver)
            Discord_ClearPresence();
        Discord_Shutdown();
        ASSERT_TRUE(sim->wait_count("disconnected", 1));

        const auto sets = sim->events("set_activity");
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_FALSE(sets[1]["args"].HasMember("activity"));
        const auto all = sim->all_events();
        const std::size_t answered = discordtest::position_of(all, "replied", "nonce", to_json(sets[1]["nonce"]));
        ASSERT_NE(answered, std::string::npos) << "the clear was never answered on this connection";
        EXPECT_LT(answered, discordtest::position_of(all, "disconnected"));
        ASSERT_EQ(sim->stop(), 0);
    }
}

// A Discord that takes requests and never answers them: the stop waits for
// the clear's answer only a bounded time (how long is measured, not asserted).
TEST_F(DiscordClient, ShutdownEndsThoughDiscordNeverAnswersTheClear)
{
    auto sim = start_sim({"--no-reply"});
    connect();
    DiscordRichPresence presence = game_presence("Leaving");
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    auto shutdown = std::async(std::launch::async, [] { Discord_Shutdown(); });
    ASSERT_EQ(shutdown.wait_for(testsupport::kDeadline), std::future_status::ready);
    ASSERT_TRUE(sim->wait_count("disconnected", 1));
    const auto sets = sim->events("set_activity");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_FALSE(sets[1]["args"].HasMember("activity"));
    EXPECT_TRUE(sim->events("replied").empty());
}

TEST_F(DiscordClient, PresenceHeldByTheRateLimitIsSentWhenASlotFrees)
{
    auto sim = start_sim();
    // The library's client itself, with a window short enough to wait out.
    discord_ipc::EventQueue events;
    discord_ipc::IpcClient client("1234567890", events, 300ms);
    std::vector<std::string> states;
    for (int i = 1; i <= 6; ++i)
        states.push_back("update " + std::to_string(i));
    for (std::size_t i = 0; i < 5; ++i) {
        client.set_presence(discord_ipc::copy_presence(game_presence(states[i].c_str())));
        ASSERT_TRUE(sim->wait_count("set_activity", i + 1));
    }
    client.set_presence(discord_ipc::copy_presence(game_presence(states[5].c_str())));
    // The first slot frees a window after the first send.
    ASSERT_TRUE(sim->wait_count("set_activity", 6));
    EXPECT_EQ(sim->events("set_activity").back()["args"]["activity"]["state"], "update 6");
}

TEST_F(DiscordClient, RepeatsOfTheSamePresenceLeaveTheRateSlotsToChanges)
{
    auto sim = start_sim();
    connect();
    DiscordRichPresence first = game_presence("first");
    for (int i = 0; i < 10; ++i)
        Discord_UpdatePresence(&first);
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    for (int i = 0; i < 10; ++i)
        Discord_UpdatePresence(&first);
    Discord_ClearPresence();
    Discord_ClearPresence();
    DiscordRichPresence second = game_presence("second");
    Discord_UpdatePresence(&second);
    // first, then the clear or second (latest wins), then second: never more
    // than three, and second arrives without waiting for a slot.
    ASSERT_TRUE(sim->wait_events("set_activity", [](const std::vector<discordtest::Event>& events) {
        return !events.empty() && events.back()["args"].HasMember("activity")
            && events.back()["args"]["activity"]["state"] == "second";
    }));
    EXPECT_LE(sim->events("set_activity").size(), 3u);
}

TEST_F(DiscordClient, SocketInTheFlatpakDirectoryIsFound)
{
    const std::string flatpak = dir.path() + "/app/com.discordapp.Discord";
    std::filesystem::create_directories(flatpak);
    Sim sim(flatpak + "/discord-ipc-0", log_path());
    connect();
    EXPECT_EQ(sim.events("handshake").size(), 1u);
}

// A server that takes each connection and drops it at once, counting them:
// the library sees a client that never answers and backs off.
class DroppingServer {
public:
    explicit DroppingServer(const std::string& path)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(fd_, 8), 0);
        thread_ = std::thread([this] {
            for (;;) {
                const int client = accept(fd_, nullptr, nullptr);
                if (client < 0)
                    return;
                ++accepted;
                close(client);
            }
        });
    }
    ~DroppingServer()
    {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::atomic<int> accepted{0};

private:
    int fd_;
    std::thread thread_;
};

TEST_F(DiscordClient, AbsentClientIsRetriedWithBackoffAndShutdownDoesNotWaitItOut)
{
    DroppingServer server(socket_path());
    SteppedClient c;
    SteadyTime deadline = c.clock.wait_for_deadline(1);
    EXPECT_EQ(server.accepted.load(), 1);
    // Updates wake the thread but must not make it reconnect sooner.
    for (int i = 0; i < 10; ++i) {
        const int waits = c.clock.waits();
        const std::string state = "waking " + std::to_string(i);
        c.client->set_presence(discord_ipc::copy_presence(game_presence(state.c_str())));
        ASSERT_TRUE(c.clock.wait_for_waits_beyond(waits));
    }
    EXPECT_EQ(c.clock.deadlines(), 1u);
    EXPECT_EQ(server.accepted.load(), 1);
    // Each delay about doubles the one before, with up to a quarter more.
    SteadyTime attemptAt{};
    for (int attempt = 1; attempt <= 4; ++attempt) {
        const auto shortest = discord_ipc::Backoff::kFirst * (1 << (attempt - 1));
        EXPECT_GE(ms_between(attemptAt, deadline), shortest) << "attempt " << attempt;
        EXPECT_LE(ms_between(attemptAt, deadline), shortest * 5 / 4) << "attempt " << attempt;
        attemptAt = deadline;
        c.step_to(deadline);
        deadline = c.clock.wait_for_deadline(static_cast<std::size_t>(attempt) + 1);
        EXPECT_EQ(server.accepted.load(), attempt + 1);
    }
    // A delay is pending. Shutdown ends it without another attempt; how
    // fast it returns is measured by the benchmarks.
    auto shutdown = std::async(std::launch::async, [&] { c.client.reset(); });
    ASSERT_EQ(shutdown.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_EQ(server.accepted.load(), 5);
}

// Started before Discord, as at login: the reconnect delay has grown to its
// longest and the clock stands still, so only seeing the socket appear can
// bring the presence.
TEST_F(DiscordClient, ClientStartedLongAfterTheLibraryIsFoundWithoutWaitingOutTheDelay)
{
    for (const std::string folder : {"", "/app/com.discordapp.Discord", "/.flatpak/dev.vencord.Vesktop/xdg-run"}) {
        SCOPED_TRACE(folder);
        SteppedClient c;
        c.client->set_presence(discord_ipc::copy_presence(game_presence("Waiting")));
        SteadyTime attemptAt{};
        SteadyTime deadline = c.clock.wait_for_deadline(1);
        for (std::size_t attempt = 2; deadline - attemptAt < discord_ipc::Backoff::kMax; ++attempt) {
            attemptAt = deadline;
            c.step_to(deadline);
            deadline = c.clock.wait_for_deadline(attempt);
        }
        std::filesystem::create_directories(dir.path() + folder);
        std::filesystem::remove(log_path());
        Sim sim(dir.path() + folder + "/discord-ipc-0", log_path());
        ASSERT_TRUE(sim.wait_count("set_activity", 1));
        EXPECT_EQ(sim.events("set_activity")[0]["args"]["activity"]["state"], "Waiting");
        c.client.reset();
        std::filesystem::remove_all(dir.path() + folder + "/discord-ipc-0");
    }
}

// The long wait for a Discord not yet started is no reason to wait long for
// one that was connected a moment ago.
TEST_F(DiscordClient, DiscordBackAfterAShortOutageIsNotHeldByTheWaitForItsStart)
{
    SteppedClient c;
    c.client->set_presence(discord_ipc::copy_presence(game_presence("Back")));
    SteadyTime attemptAt{};
    SteadyTime deadline = c.clock.wait_for_deadline(1);
    std::size_t waits = 1;
    for (; deadline - attemptAt < discord_ipc::Backoff::kMax; ++waits) {
        attemptAt = deadline;
        c.step_to(deadline);
        deadline = c.clock.wait_for_deadline(waits + 1);
    }
    auto sim = start_sim();
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->stop(), 0);
    // Lost at once: the next attempt comes after the shortest delay.
    const SteadyTime lostAt = attemptAt; // the clock has stood there since
    deadline = c.clock.wait_for_deadline(waits + 1);
    EXPECT_LE(ms_between(lostAt, deadline), discord_ipc::Backoff::kFirst * 5 / 4);
    c.step_to(deadline);
    c.clock.wait_for_deadline(waits + 2);
    std::filesystem::remove(log_path());
    sim = start_sim();
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->events("set_activity")[0]["args"]["activity"]["state"], "Back");
}

// A server that sends READY and then fails the connection at once.
struct BrokenServer {
    std::vector<std::string> simArgs;
    int code;
    std::string message; // or its beginning
};

void PrintTo(const BrokenServer& server, std::ostream* out)
{
    *out << server.simArgs[0] << " " << server.simArgs[1];
}

class FailingAfterReady : public DiscordClient, public ::testing::WithParamInterface<BrokenServer> {};

TEST_P(FailingAfterReady, IsReportedAndRetriedWithAGrowingDelay)
{
    using Kind = discord_ipc::Event::Kind;
    auto sim = start_sim(GetParam().simArgs);
    SteppedClient c;
    // For --close, which closes after a reply.
    c.client->set_presence(discord_ipc::copy_presence(game_presence("Some Game")));
    const SteadyTime first = c.clock.wait_for_deadline(1);
    c.collect();
    ASSERT_GE(c.delivered.size(), 2u);
    EXPECT_EQ(c.delivered[0].kind, Kind::Ready);
    const discord_ipc::Event& lost = c.delivered.back();
    EXPECT_EQ(lost.kind, Kind::Disconnected);
    EXPECT_EQ(lost.code, GetParam().code);
    EXPECT_EQ(lost.message.rfind(GetParam().message, 0), 0u) << lost.message;
    // A READY that the connection does not outlive by some seconds does not
    // reset the delay: the second is about twice the first. Reset by every
    // READY, it would stay at the shortest.
    c.step_to(first);
    const SteadyTime second = c.clock.wait_for_deadline(2);
    ASSERT_TRUE(sim->wait_count("connected", 2));
    EXPECT_GE(ms_between(first, second), 2 * discord_ipc::Backoff::kFirst);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FailingAfterReady,
                         ::testing::Values(BrokenServer{{"--malformed", "opcode"}, DISCORD_ERROR_PROTOCOL, "protocol error: unknown opcode"},
                                           BrokenServer{{"--malformed", "length"}, DISCORD_ERROR_PROTOCOL, "protocol error: frame longer"},
                                           BrokenServer{{"--malformed", "json"}, DISCORD_ERROR_PROTOCOL, "protocol error: payload is not"},
                                           BrokenServer{{"--malformed", "utf8"}, DISCORD_ERROR_PROTOCOL, "protocol error: payload is not"},
                                           BrokenServer{{"--malformed", "handshake"}, DISCORD_ERROR_PROTOCOL, "protocol error: handshake"},
                                           BrokenServer{{"--close", "1000"}, 1000, "Closed by the stand-in"},
                                           BrokenServer{{"--close", "empty"}, 0, ""}));

// Handlers that call back into the library, as callers do (a ready handler
// that hands over the presence); each records what it saw first.
void ready_then_update(const DiscordUser* user)
{
    on_ready(user);
    DiscordRichPresence presence = game_presence("From Ready");
    Discord_UpdatePresence(&presence);
    Discord_RunCallbacks();
}
void errored_then_clear(int code, const char* message)
{
    on_errored(code, message);
    Discord_ClearPresence();
    Discord_RunCallbacks();
}
void disconnected_then_restart(int code, const char* message)
{
    on_disconnected(code, message);
    if (seen.disconnected.size() != 1)
        return;
    DiscordRichPresence presence = game_presence("Lost");
    Discord_UpdatePresence(&presence);
    Discord_RunCallbacks();
    Discord_Shutdown();
    DiscordEventHandlers handlers = recording_handlers();
    Discord_Initialize("1234567890", &handlers, 0, nullptr);
    DiscordRichPresence restarted = game_presence("After Restart");
    Discord_UpdatePresence(&restarted);
}

// Runs `body` on a thread of its own. One that has not returned by the
// deadline is stuck on a lock it holds; the process cannot go on.
void run_or_abort(const std::function<void()>& body)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([body, done] {
        body();
        done->set_value();
    }).detach();
    if (finished.wait_for(testsupport::kDeadline) != std::future_status::ready) {
        std::fprintf(stderr, "a handler that calls the library deadlocked\n");
        std::_Exit(1);
    }
}

TEST_F(DiscordClient, ReadyAndErroredHandlersMayCallTheLibrary)
{
    auto sim = start_sim({"--reject"});
    DiscordEventHandlers handlers = recording_handlers();
    handlers.ready = ready_then_update;
    handlers.errored = errored_then_clear;
    Discord_Initialize("1234567890", &handlers, 0, nullptr);
    run_or_abort([] { EXPECT_TRUE(pump_until([] { return seen.accepted == 1; })); });
    const auto sets = sim->events("set_activity");
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]["args"]["activity"]["state"], "From Ready");
    EXPECT_FALSE(sets[0]["accepted"].GetBool());
    EXPECT_FALSE(sets[1]["args"].HasMember("activity"));
    EXPECT_EQ(seen.errored.size(), 1u);
}

TEST_F(DiscordClient, DisconnectedHandlerMayShutDownAndInitializeAgain)
{
    auto sim = start_sim();
    DiscordEventHandlers handlers = recording_handlers();
    handlers.disconnected = disconnected_then_restart;
    Discord_Initialize("1234567890", &handlers, 0, nullptr);
    ASSERT_TRUE(pump_until([] { return !seen.ready.empty(); }));
    EXPECT_EQ(sim->stop(), 0);
    run_or_abort([] { EXPECT_TRUE(pump_until([] { return !seen.disconnected.empty(); })); });
    EXPECT_EQ(seen.disconnected[0].first, DISCORD_ERROR_CONNECTION_LOST);

    std::remove(log_path().c_str());
    sim = start_sim();
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->events("set_activity")[0]["args"]["activity"]["state"], "After Restart");
    run_or_abort([] { EXPECT_TRUE(pump_until([] { return seen.ready.size() == 2; })); });
}

// Takes every descriptor but one while it lives: a pipe, which needs two,
// cannot be made, a socket can.
class DescriptorsButOne {
public:
    DescriptorsButOne()
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(entry.path().filename().string()));
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 16;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            taken_.push_back(fd);
        close(taken_.back());
        taken_.pop_back();
    }
    ~DescriptorsButOne()
    {
        for (int fd : taken_)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &saved_);
    }

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

TEST_F(DiscordClient, WithoutAWakeUpPipeTheFaultIsReportedAndHandOversStillPrompt)
{
    auto sim = start_sim();
    std::unique_ptr<discord_ipc::Transport> transport;
    {
        // Only the transport is made here: the sanitizers' own checks (of a
        // thread's start, say) need descriptors too.
        DescriptorsButOne full;
        transport = std::make_unique<discord_ipc::Transport>();
    }
    discord_ipc::EventQueue events;
    auto client = std::make_unique<discord_ipc::IpcClient>("1234567890", events, discord_ipc::RateLimiter::kWindow,
                                                           std::move(transport));
    std::vector<discord_ipc::Event> delivered;
    ASSERT_TRUE(wait_until([&] {
        while (auto event = events.take_oldest(events.last_number()))
            delivered.push_back(std::move(*event));
        return !delivered.empty() && delivered.back().kind == discord_ipc::Event::Kind::Ready;
    }));
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].kind, discord_ipc::Event::Kind::Errored);
    EXPECT_EQ(delivered[0].code, DISCORD_ERROR_NO_WAKE_CHANNEL);
    EXPECT_EQ(delivered[0].message, "cannot create the wake-up pipe: Too many open files");
    // Connected with nothing to send, the thread waits for a wake-up (up to
    // a minute); a hand-over and the shutdown are still seen.
    client->set_presence(discord_ipc::copy_presence(game_presence("Some Game")));
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    auto shutdown = std::async(std::launch::async, [&] { client.reset(); });
    EXPECT_EQ(shutdown.wait_for(testsupport::kDeadline), std::future_status::ready);
}

// A PATH with an xdg-mime that starts a sleeper and waits for it, leaving
// both process ids beside itself, and a private XDG_DATA_HOME.
class HangingXdgMime {
public:
    explicit HangingXdgMime(const TempDir& dir) : bin_(dir.path() + "/bin")
    {
        std::filesystem::create_directories(bin_);
        const std::string script = dir.write_file(
            "bin/xdg-mime", "#!/bin/sh\nsleep 60 &\necho $! > \"$0.sleeper\"\necho $$ > \"$0.pid\"\nwait\n");
        chmod(script.c_str(), 0755);
        for (const char* name : {"PATH", "XDG_DATA_HOME"})
            if (const char* value = std::getenv(name))
                saved_[name] = value;
        setenv("PATH", (bin_ + ":" + saved_["PATH"]).c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path() + "/data").c_str(), 1);
    }
    ~HangingXdgMime()
    {
        for (const char* name : {"PATH", "XDG_DATA_HOME"})
            if (saved_.count(name))
                setenv(name, saved_[name].c_str(), 1);
            else
                unsetenv(name);
    }
    // The pid of the helper or its sleeper once written, else 0.
    int helper() const { return std::atoi(testsupport::read_file(bin_ + "/xdg-mime.pid").c_str()); }
    int sleeper() const { return std::atoi(testsupport::read_file(bin_ + "/xdg-mime.sleeper").c_str()); }

private:
    std::string bin_;
    std::map<std::string, std::string> saved_;
};

bool process_exists(int pid)
{
    return std::filesystem::exists("/proc/" + std::to_string(pid)); // a zombie too
}

TEST_F(DiscordClient, RegistrationWithAHangingHelperHoldsNeitherTheConnectionNorTheShutdown)
{
    HangingXdgMime xdgMime(dir);
    auto sim = start_sim();
    DiscordEventHandlers handlers = recording_handlers();
    Discord_Initialize("1234567890", &handlers, 1, nullptr);
    ASSERT_TRUE(wait_until([&] { return xdgMime.helper() > 0 && xdgMime.sleeper() > 0; }));
    ASSERT_TRUE(pump_until([] { return !seen.ready.empty(); }));
    EXPECT_TRUE(process_exists(xdgMime.helper())) << "the connection waited for the helper";
    EXPECT_TRUE(std::filesystem::exists(dir.path() + "/data/applications/discord-1234567890.desktop"));

    auto shutdown = std::async(std::launch::async, [] { Discord_Shutdown(); });
    ASSERT_EQ(shutdown.wait_for(testsupport::kDeadline), std::future_status::ready);
    // The helper was killed and reaped, and what it started went with it.
    EXPECT_FALSE(process_exists(xdgMime.helper()));
    EXPECT_TRUE(wait_until([&] { return !process_exists(xdgMime.sleeper()); }));
}

} // namespace
