// The poller's record rules, through the real client, a real socket and the
// stand-in handheld.

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iomanip>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "handheld/poller.h"
#include "handheld/stand_ins.h"
#include "support/shared_records.h"

namespace {

using handheldtest::HandheldSim;
using testsupport::wait_until;

// runVita on a thread of its own for the life of the object, with
// discovery on or off as vitaIP=auto would set it; the shared records start
// as at program start and are left that way.
class PollerThread {
public:
    PollerThread(const std::string& host, long timeoutMs, long pauseMs, bool discoveryOn = false)
        : PollerThread(HostSource{[host] { return host; }, {}, {}, {}, {}}, timeoutMs, pauseMs, discoveryOn)
    {
    }
    PollerThread(const HostSource& source, long timeoutMs, long pauseMs, bool discoveryOn = false)
    {
        reset_shared_records(discoveryOn);
        thread_ = std::thread(runVita, source, 51966, timeoutMs, pauseMs);
    }
    ~PollerThread()
    {
        request_stop();
        thread_.join();
        reset_shared_records(false);
    }

private:
    static void reset_shared_records(bool discoveryOn)
    {
        testsupport::reset_shared_records();
        std::lock_guard<std::mutex> lock(discoveryLock);
        discovery.on = discoveryOn;
    }

    std::thread thread_;
};

GameData copy_game()
{
    return copy_link().game;
}

std::string title_now()
{
    return game_text(copy_link()).title;
}

// A record built field by field; texts are cut to their field, not terminated.
GameData record(std::uint32_t tag, const std::string& titleId, const std::string& title)
{
    GameData expected{};
    for (int i = 0; i < 4; ++i)
        expected.magic[i] = static_cast<unsigned char>(tag >> (8 * i));
    std::memcpy(expected.titleId, titleId.data(), std::min(titleId.size(), sizeof expected.titleId));
    std::memcpy(expected.title, title.data(), std::min(title.size(), sizeof expected.title));
    return expected;
}

std::string hex(const GameData& data)
{
    std::ostringstream text;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&data);
    for (std::size_t i = 0; i < sizeof data; ++i)
        text << std::hex << std::setw(2) << std::setfill('0') << int(bytes[i]) << (i % 16 == 15 ? "\n" : " ");
    return text.str();
}

struct RecordCase {
    const char* name;
    int hostOctet; // the stand-in listens on 127.0.0.<hostOctet>
    std::vector<std::string> simArgs;
    GameData expected;
    // How the stand-in logs the end of the first connection: the bridge
    // closes at once unless the stand-in closed first.
    const char* ending = "; client closed after";
};

void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

const std::string k130 = std::string(130, 'T');

const RecordCase kRecordCases[] = {
    {"TaggedWithTitleIsStoredAsSent", 20, {}, record(kGameMagic, "ABCD12345", "Some Game")},
    // The byte behind "livearea"'s NUL stays as received.
    {"TaggedEmptyTitleBecomesHomeScreen", 21, {"--home", "--title-id", "ABCDEFGHIJ"},
     record(kGameMagic, std::string("livearea\0J", 10), "LiveArea")},
    {"OtherTagEmptyTitleStaysEmpty", 22, {"--home", "--tag", "12345678"}, record(0x12345678, "ABCD12345", "")},
    {"OtherTagWithTitleIsStored", 23, {"--tag", "DEADBEEF", "--title", "Other"}, record(0xDEADBEEF, "ABCD12345", "Other")},
    {"MoreThanARecordKeepsTheFirst148Bytes", 24, {"--extra", "300"}, record(kGameMagic, "ABCD12345", "Some Game")},
    // Everything up to the title, and the peer's close.
    {"BytesUpToTheTitleAreZeroFilled", 25, {"--short", "19", "--tag", "01020304"},
     record(0x01020304, "ABCD12345", "S"), "; closed after sending"},
    // A tagged record cut right before its title has an empty title, so the
    // home-screen rule applies to it as to any tagged record.
    {"TaggedBytesUpToTheTitleBecomeHomeScreen", 26, {"--short", "18"}, record(kGameMagic, "livearea", "LiveArea"),
     "; closed after sending"},
    {"RecordInPiecesIsGatheredWhole", 28, {"--piece-size", "20", "--piece-gap", "40"},
     record(kGameMagic, "ABCD12345", "Some Game")},
    {"FullFieldsWithoutNulAreKept", 27, {"--title", k130, "--title-id", "ABCDEFGHIJ"},
     record(kGameMagic, "ABCDEFGHIJ", k130)},
};

class RecordFromHandheld : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordFromHandheld, IsStoredAndTheBridgeClosesAtOnce)
{
    const std::string address = "127.0.0." + std::to_string(GetParam().hostOctet);
    HandheldSim sim(address, GetParam().simArgs);
    ASSERT_TRUE(sim.listening());
    PollerThread poller(address, 5000, 200);

    const GameData& expected = GetParam().expected;
    EXPECT_TRUE(wait_until([&] {
        const GameData stored = copy_game();
        return std::memcmp(&stored, &expected, sizeof stored) == 0;
    })) << "stored:\n" << hex(copy_game()) << "expected:\n" << hex(expected);
    EXPECT_TRUE(copy_link().vitaOk);

    // The first connection's line ends with the close.
    ASSERT_TRUE(sim.wait_connections(1));
    const std::string first = sim.process.output().substr(sim.process.output().find('\n') + 1);
    EXPECT_NE(first.substr(0, first.find('\n')).find(GetParam().ending), std::string::npos) << first;
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordFromHandheld, testing::ValuesIn(kRecordCases),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(RecordFromHandheld, PeerClosingBeforeSendingDropsTheLinkAndTheNextPassReconnects)
{
    HandheldSim sim("127.0.0.31", {"--close"});
    ASSERT_TRUE(sim.listening());
    // A long pause: after the first close the link must be seen down, and
    // the second connection can only come from the next pass.
    PollerThread poller("127.0.0.31", 5000, 1000);
    ASSERT_TRUE(sim.wait_connections(1));
    EXPECT_TRUE(wait_until([] { return !copy_link().vitaOk; }));
    EXPECT_TRUE(sim.wait_connections(2));
    const GameData stored = copy_game();
    const GameData nothing{};
    EXPECT_EQ(std::memcmp(&stored, &nothing, sizeof stored), 0) << "a failed read stores nothing";
}

TEST(RecordFromHandheld, RecordCutBeforeItsTitleIsALostLinkAndTheRecordBeforeStands)
{
    std::optional<HandheldSim> sim;
    sim.emplace("127.0.0.33");
    ASSERT_TRUE(sim->listening());
    PollerThread poller("127.0.0.33", 5000, 100);
    const GameData whole = record(kGameMagic, "ABCD12345", "Some Game");
    ASSERT_TRUE(wait_until([&] {
        const GameData stored = copy_game();
        return std::memcmp(&stored, &whole, sizeof stored) == 0;
    }));
    EXPECT_TRUE(copy_link().hasRecord);

    // The handheld now ends every connection after 16 bytes.
    sim.reset();
    const unsigned losses = copy_link().linkLosses;
    sim.emplace("127.0.0.33", std::vector<std::string>{"--short", "16"});
    ASSERT_TRUE(sim->listening());
    EXPECT_TRUE(wait_until([&] { return copy_link().linkLosses >= losses + 2; }));
    const GameData stored = copy_game();
    EXPECT_EQ(std::memcmp(&stored, &whole, sizeof stored), 0) << "stored:\n" << hex(stored);
}

TEST(RecordFromHandheld, HandheldSlowerThanThePauseStillGetsItsRecordThrough)
{
    HandheldSim sim("127.0.0.32", {"--delay", "700"});
    ASSERT_TRUE(sim.listening());
    PollerThread poller("127.0.0.32", 5000, 100);
    EXPECT_TRUE(wait_until([] { return title_now() == "Some Game"; }));
    EXPECT_TRUE(sim.wait_connections(1));
    EXPECT_NE(sim.process.output().find("; client closed after"), std::string::npos) << sim.process.output();
}

// This process's threads, from /proc/self/task.
std::size_t thread_count()
{
    std::size_t count = 0;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = tasks ? readdir(tasks) : nullptr)
        count += entry->d_name[0] != '.';
    if (tasks)
        closedir(tasks);
    return count;
}

TEST(PollerThread, AloneServesTheConnectionItsReadAndItsPauses)
{
    HandheldSim sim("127.0.0.34");
    ASSERT_TRUE(sim.listening());
    const std::size_t before = thread_count();
    PollerThread poller("127.0.0.34", 5000, 100);
    ASSERT_TRUE(sim.wait_connections(3));
    EXPECT_TRUE(copy_link().hasRecord);
    EXPECT_EQ(thread_count(), before + 1) << "the poller's own thread and no other";
}

// The handheld answers after 350 ms, later than three pauses: the passes in
// between find the read still waiting, show the link down as it has no
// record yet, and are no misses, as the handheld does answer.
TEST(PollerThread, RecordSlowerThanSeveralPausesCountsNoMiss)
{
    HandheldSim sim("127.0.0.35", {"--delay", "350"});
    ASSERT_TRUE(sim.listening());
    PollerThread poller("127.0.0.35", 5000, 100);
    const unsigned losses = copy_link().linkLosses;
    unsigned mostMisses = 0;
    bool sawLinkDown = false;
    bool sawRecord = false;
    EXPECT_TRUE(wait_until([&] {
        mostMisses = std::max(mostMisses, copy_link().misses);
        sawLinkDown = sawLinkDown || (sawRecord && !copy_link().vitaOk);
        sawRecord = sawRecord || copy_link().hasRecord;
        return sim.connections() >= 4;
    }));
    EXPECT_EQ(mostMisses, 0u);
    EXPECT_TRUE(sawLinkDown) << "a pass that finds the read waiting shows no link";
    EXPECT_EQ(title_now(), "Some Game");
    EXPECT_EQ(copy_link().linkLosses, losses);
}

// A host source that follows the handheld, as discovery's does, moved by
// the test: it names the host in use and keeps what the poller told it.
// Its answer to a failed pass is the host in use then, after moving to
// `movedTo` when one is given.
class FollowingSource {
public:
    explicit FollowingSource(std::string inUse, std::string movedTo = "")
        : inUse_(std::move(inUse)), movedTo_(std::move(movedTo))
    {
    }

    HostSource source()
    {
        HostSource source;
        source.next = [this] { return in_use(); };
        source.current = source.next;
        source.unanswered = [this](const std::string& host) { tell("unanswered " + host); };
        source.failed = [this](const std::string& host, std::chrono::steady_clock::time_point) {
            tell("failed " + host);
            if (!movedTo_.empty())
                move_to(movedTo_);
            return in_use();
        };
        return source;
    }

    void move_to(const std::string& host)
    {
        std::lock_guard<std::mutex> guard(lock_);
        inUse_ = host;
    }

    std::vector<std::string> told()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return told_;
    }

private:
    std::string in_use()
    {
        std::lock_guard<std::mutex> guard(lock_);
        return inUse_;
    }
    void tell(const std::string& what)
    {
        std::lock_guard<std::mutex> guard(lock_);
        told_.push_back(what);
    }

    std::mutex lock_;
    std::string inUse_;
    const std::string movedTo_;
    std::vector<std::string> told_;
};

// The connect to the address the handheld left goes unanswered, the source
// hears of it and names the new address, and the poller gives that connect
// up at once instead of waiting out its limit, which here is longer than
// the test.
TEST(PollerThread, UnansweredConnectIsGivenUpOnceTheSourceNamesAnotherHost)
{
    handheldtest::SilentHost left("127.0.0.60");
    HandheldSim sim("127.0.0.61");
    ASSERT_TRUE(sim.listening());
    FollowingSource following("127.0.0.60");
    PollerThread poller(following.source(), 600000, 100, true);
    EXPECT_TRUE(wait_until([&] { return !following.told().empty(); }));
    EXPECT_EQ(following.told(), std::vector<std::string>{"unanswered 127.0.0.60"});
    following.move_to("127.0.0.61");
    note_change(Change::discovery);
    EXPECT_TRUE(sim.wait_connections(1));
    EXPECT_TRUE(wait_until([] { return copy_link().hasRecord; }));
    EXPECT_EQ(title_now(), "Some Game");
    EXPECT_EQ(copy_link().misses, 0u) << "a connect given up for a move is no failed pass";
    EXPECT_EQ(following.told().size(), 1u) << "the handheld answers at its new address";
}

// Such a source is asked about a failed pass first: the old address now
// refuses, the source names the new one, and the link goes from one to the
// other without going down.
TEST(PollerThread, FailedPassFollowedElsewhereKeepsTheLinkUp)
{
    auto old = std::make_unique<HandheldSim>("127.0.0.62");
    HandheldSim moved("127.0.0.63", {"--title", "Moved"});
    ASSERT_TRUE(old->listening());
    ASSERT_TRUE(moved.listening());
    FollowingSource following("127.0.0.62", "127.0.0.63");
    std::atomic<bool> wentDown{false};
    const ChangeListener changes([&] {
        if (copy_link().hasRecord || title_now().empty())
            return;
        wentDown.store(true);
    });
    PollerThread poller(following.source(), 5000, 100, true);
    ASSERT_TRUE(wait_until([] { return title_now() == "Some Game" && copy_link().hasRecord; }));
    old.reset(); // nothing listens there now: the next connect is refused
    EXPECT_TRUE(wait_until([] { return title_now() == "Moved"; }));
    EXPECT_FALSE(wentDown.load()) << "the link went down at the move";
    EXPECT_EQ(following.told(), std::vector<std::string>{"failed 127.0.0.62"});
}

struct TagCase {
    const char* name;
    int hostOctet; // the stand-in listens on 127.0.0.<hostOctet>
    bool discoveryOn;
    std::vector<std::string> simArgs;
    bool stored;
};

void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class RecordTag : public testing::TestWithParam<TagCase> {};

// With discovery on, the address in use may have passed to another host:
// only a record with the handheld's tag is the handheld's. A pinned address
// is the handheld's whatever its record's tag.
TEST_P(RecordTag, DecidesWhetherTheRecordIsStored)
{
    const std::string address = "127.0.0." + std::to_string(GetParam().hostOctet);
    HandheldSim sim(address, GetParam().simArgs);
    ASSERT_TRUE(sim.listening());
    PollerThread poller(address, 5000, 100, GetParam().discoveryOn);
    ASSERT_TRUE(sim.wait_connections(3));
    if (GetParam().stored) {
        EXPECT_TRUE(wait_until([] { return title_now() == "Tagged Or Not"; }));
        EXPECT_TRUE(copy_link().hasRecord);
        return;
    }
    EXPECT_TRUE(wait_until([] { return copy_link().misses >= 3; })) << "each pass is a miss";
    EXPECT_EQ(title_now(), "");
    EXPECT_FALSE(copy_link().hasRecord);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordTag, testing::Values(
    TagCase{"OtherTagUnderDiscoveryIsNotTheHandheld", 36, true, {"--tag", "DEADBEEF", "--title", "Tagged Or Not"},
            false},
    TagCase{"OtherTagAtAPinnedAddressIsStored", 37, false, {"--tag", "DEADBEEF", "--title", "Tagged Or Not"}, true},
    TagCase{"HandheldTagUnderDiscoveryIsStored", 38, true, {"--title", "Tagged Or Not"}, true}),
    [](const testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// No configured pause, however short, makes the poller connect to the
// handheld's small service in a tight loop: the passes keep the floor
// between them.
TEST(PollerThread, ZeroPauseKeepsTheShortestPauseBetweenPasses)
{
    HandheldSim sim("127.0.0.39");
    ASSERT_TRUE(sim.listening());
    const auto started = std::chrono::steady_clock::now();
    PollerThread poller("127.0.0.39", 5000, 0);
    ASSERT_TRUE(sim.wait_connections(5));
    const std::size_t connections = sim.connections();
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_LE(connections, static_cast<std::size_t>(ran.count() / kShortestPauseMs + 2))
        << "over " << ran.count() << " ms";
}

} // namespace
