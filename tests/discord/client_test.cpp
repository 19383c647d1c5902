// The library against the stand-in Discord over a real Unix socket.

#include <gtest/gtest.h>

#include <future>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "discord_rpc.h"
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
    void TearDown() override { Discord_Shutdown(); }

    std::string socket_path() const { return dir.path() + "/discord-ipc-0"; }
    std::string log_path() const { return dir.path() + "/sim.log"; }
    std::unique_ptr<Sim> start_sim(const std::vector<std::string>& args = {})
    {
        return std::make_unique<Sim>(socket_path(), log_path(), args);
    }
    void initialize(const char* applicationId = "1234567890")
    {
        DiscordEventHandlers handlers{};
        handlers.ready = on_ready;
        handlers.disconnected = on_disconnected;
        handlers.errored = on_errored;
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

    Discord_ClearPresence();
    ASSERT_TRUE(sim->wait_count("set_activity", 2));
    EXPECT_EQ(last_args(*sim), "{\"pid\":" + pid + "}");
    EXPECT_TRUE(sim->events("set_activity").back()["accepted"].GetBool());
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
    EXPECT_EQ(seen.disconnected[0].first, -1);

    std::remove(log_path().c_str());
    sim = start_sim();
    ASSERT_TRUE(sim->wait_count("set_activity", 1));
    EXPECT_EQ(sim->events("set_activity")[0]["args"]["activity"]["state"], "Still Playing");
    EXPECT_TRUE(pump_until([] { return seen.ready.size() == 2; }));
}

TEST_F(DiscordClient, NonNumericIdIsClosedWith4000AndReported)
{
    auto sim = start_sim();
    initialize("NULL");
    ASSERT_TRUE(pump_until([] { return !seen.disconnected.empty(); }));
    EXPECT_EQ(seen.disconnected[0], std::make_pair(4000, std::string("Invalid Client ID")));
    EXPECT_EQ(to_json(sim->events("handshake")[0]["client_id"]), "\"NULL\"");
    EXPECT_TRUE(seen.ready.empty());
}

TEST_F(DiscordClient, ErrorReplyIsReportedAsErrored)
{
    auto sim = start_sim({"--reject"});
    connect();
    DiscordRichPresence presence = game_presence("Refused Game");
    Discord_UpdatePresence(&presence);
    ASSERT_TRUE(pump_until([] { return !seen.errored.empty(); }));
    EXPECT_EQ(seen.errored[0], std::make_pair(4000, std::string("rejected by the stand-in (--reject)")));
    EXPECT_TRUE(seen.disconnected.empty());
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

TEST_F(DiscordClient, BurstOfUpdatesSendsAtMostFiveAndTheNewestLast)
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
    // The newest one was held back, not lost: shutdown sends it.
    Discord_Shutdown();
    ASSERT_TRUE(sim->wait_count("disconnected", 1));
    const auto sets = sim->events("set_activity");
    EXPECT_LE(sets.size(), 6u);
    EXPECT_EQ(sets.back()["args"]["activity"]["state"], "update 20");
}

TEST_F(DiscordClient, PresenceHeldByTheRateLimitIsSentWhenASlotFrees)
{
    auto sim = start_sim();
    connect();
    std::vector<std::string> states;
    for (int i = 1; i <= 6; ++i)
        states.push_back("update " + std::to_string(i));
    for (std::size_t i = 0; i < 5; ++i) {
        DiscordRichPresence presence = game_presence(states[i].c_str());
        Discord_UpdatePresence(&presence);
        ASSERT_TRUE(sim->wait_count("set_activity", i + 1));
    }
    DiscordRichPresence held = game_presence(states[5].c_str());
    Discord_UpdatePresence(&held);
    // The first slot frees 20 s after the first send.
    ASSERT_TRUE(sim->wait_count("set_activity", 6, 45s));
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
    initialize();
    // Updates wake the thread but must not make it reconnect sooner.
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        DiscordRichPresence presence = game_presence("waking");
        Discord_UpdatePresence(&presence);
        Discord_RunCallbacks();
        std::this_thread::sleep_for(20ms);
    }
    // 0.5 s doubling: attempts near 0, 0.5, 1.5 and perhaps 3.5 s; a thread
    // that the updates woke into reconnecting would have made ~150.
    const int attempts = server.accepted.load();
    EXPECT_GE(attempts, 1);
    EXPECT_LE(attempts, 4);
    // A delay of at least 2 s is pending. Shutdown ends it without another
    // attempt; how fast it returns is measured by the benchmarks.
    auto shutdown = std::async(std::launch::async, [] { Discord_Shutdown(); });
    ASSERT_EQ(shutdown.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_EQ(server.accepted.load(), attempts);
}

class MalformedFrame : public DiscordClient, public ::testing::WithParamInterface<const char*> {};

TEST_P(MalformedFrame, ClosesTheConnectionAsProtocolErrorAndReconnects)
{
    auto sim = start_sim({"--malformed", GetParam()});
    connect();
    ASSERT_TRUE(pump_until([] { return !seen.disconnected.empty(); }));
    EXPECT_EQ(seen.disconnected[0].first, -2);
    EXPECT_EQ(seen.disconnected[0].second.rfind("protocol error: ", 0), 0u) << seen.disconnected[0].second;
    EXPECT_TRUE(sim->wait_count("connected", 2));
}

INSTANTIATE_TEST_SUITE_P(Kinds, MalformedFrame, ::testing::Values("opcode", "length", "json", "utf8", "handshake"));

} // namespace
