// The real program between the stand-in handheld, the stand-in Discord and
// the SteamGridDB stand-in: the picture friends see, what is asked of
// SteamGridDB and when, and that the key shows up nowhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <memory>

#include "art/art_cache.h"
#include "art/art_fixture.h"
#include "discord/sim_fixture.h"
#include "handheld/stand_ins.h"
#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using arttest::ArtStandIn;
using arttest::kArtKey;
using arttest::large_image;
using discordtest::Event;
using testsupport::Process;
using testsupport::TempDir;
using namespace std::chrono_literals;

constexpr auto kLongDeadline = 60s;
constexpr const char* kP4gSquare = "https://cdn.stand-in.test/grid/p4g-square.png";

std::string large_text(const Event& event)
{
    const auto& assets = event["args"]["activity"]["assets"];
    return assets.HasMember("large_text") ? assets["large_text"].GetString() : "";
}

// One program run in `dir` (kept across runs, as its state directory is),
// against a handheld on `address` and a Discord stand-in of its own.
class ArtRun {
public:
    ArtRun(const TempDir& dir, const ArtStandIn& art, const std::string& address,
        const std::vector<std::string>& handheldArgs, const std::string& moreIni = "",
        const std::string& sections = "")
        : handheld_(address, handheldArgs),
          logPath_(dir.path() + "/discord-" + std::to_string(++runs_) + ".log"),
          discord_(std::make_unique<discordtest::Sim>(dir.path() + "/discord-ipc-0", logPath_))
    {
        EXPECT_TRUE(handheld_.listening());
        dir.write_file("orvantel.ini", testsupport::ini_text(address, "112233445566778899", 300, 1000,
                                                             "artKey=" + std::string(kArtKey) + "\n" + moreIni)
                                           + sections);
        testsupport::ProcessOptions options = testsupport::sealed_program(dir);
        for (const auto& [name, value] : art.environment())
            options.env[name] = value;
        program_ = std::make_unique<Process>(options);
    }

    ~ArtRun()
    {
        if (program_->wait_exit(0ms))
            return;
        program_->send_signal(SIGINT);
        EXPECT_EQ(program_->wait_exit(), 0);
        expect_no_key();
    }

    Process& program() { return *program_; }
    handheldtest::HandheldSim& handheld() { return handheld_; }

    // Waits for an accepted activity whose large image is `image`.
    bool wait_image(const std::string& image)
    {
        return discord_->wait_events("set_activity", [&](const std::vector<Event>& events) {
            for (const Event& event : events)
                if (large_image(event) == image)
                    return true;
            return false;
        }, kLongDeadline);
    }

    std::vector<Event> activities() const { return discord_->events("set_activity"); }

    // Several more passes of the poller, and so of the publisher.
    void let_passes_go_by(std::size_t passes = 5)
    {
        ASSERT_TRUE(handheld_.wait_connections(handheld_.connections() + passes));
    }

    void expect_no_key() const
    {
        EXPECT_EQ(program_->output().find(kArtKey), std::string::npos);
        EXPECT_EQ(program_->errors().find(kArtKey), std::string::npos);
        EXPECT_EQ(testsupport::read_file(logPath_).find(kArtKey), std::string::npos);
    }

private:
    static inline int runs_ = 0; // each run's Discord log is its own
    handheldtest::HandheldSim handheld_;
    std::string logPath_;
    std::unique_ptr<discordtest::Sim> discord_;
    std::unique_ptr<Process> program_;
};

const std::vector<std::string> kPersona = {"--title", "Persona 4 Golden", "--title-id", "PCSE00120"};

std::string cache_of(const TempDir& dir)
{
    return testsupport::read_file(dir.path() + "/state/orvantel/cover-art");
}

TEST(ArtProgram, FoundArtJoinsTheNextUpdateAndTheSecondStartAsksNothing)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    {
        ArtRun run(dir, art, "127.0.8.1", kPersona);
        ASSERT_TRUE(run.wait_image(kP4gSquare));
        const auto sent = run.activities();
        const auto found = std::find_if(sent.begin(), sent.end(),
                                        [](const Event& e) { return large_image(e) == kP4gSquare; });
        EXPECT_EQ(large_text(*found), "Persona 4 Golden");
        // Asked by the handheld's title, the exact match among the results,
        // its square grids first: the only requests needed.
        const std::vector<std::string> asked = art.requests();
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked[0], "/api/v2/search/autocomplete/Persona%204%20Golden");
        EXPECT_EQ(asked[1], "/api/v2/grids/game/5001?dimensions=512x512,1024x1024&types=static&nsfw=false&humor=false");
        EXPECT_NE(cache_of(dir).find(std::string("art\tpcse00120\t")), std::string::npos);
    }
    ArtRun again(dir, art, "127.0.8.1", kPersona);
    ASSERT_TRUE(again.wait_image(kP4gSquare));
    // From the cache, the first presence of the run carries the art.
    const auto sent = again.activities();
    const auto first = std::find_if(sent.begin(), sent.end(), [](const Event& e) { return !large_image(e).empty(); });
    EXPECT_EQ(large_image(*first), kP4gSquare);
    again.let_passes_go_by();
    EXPECT_EQ(art.requests().size(), 2u);
}

TEST(ArtProgram, IconsThenAnyGridWhenNoSquareGrid)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    struct Case {
        const char* title;
        const char* image;
    };
    for (const Case& game : {Case{"Gravity Rush", "https://cdn.stand-in.test/icon/gravity-rush.png"},
                             Case{"Tearaway", "https://cdn.stand-in.test/grid/tearaway-tall.png"}}) {
        TempDir dir;
        ArtRun run(dir, art, "127.0.8.2", {"--title", game.title, "--title-id", "PCSE00200"});
        EXPECT_TRUE(run.wait_image(game.image)) << game.title;
    }
}

TEST(ArtProgram, ASectionsImageAndImageUrlBeatTheArtAndTheHomeScreenAndHiddenGamesAskNothing)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    struct Case {
        const char* what;
        std::vector<std::string> handheld;
        std::string moreIni;
        std::string sections;
        std::string image;
    };
    const std::vector<Case> cases = {
        {"section image", kPersona, "", "[PCSE00120]\nimage=https://own.example/p4g.png\n",
         "https://own.example/p4g.png"},
        {"section asset", kPersona, "", "[PCSE00120]\nimage=p4g_cover\n", "p4g_cover"},
        {"imageURL", kPersona, "imageURL=https://own.example/{titleId}.png\n", "",
         "https://own.example/pcse00120.png"},
        {"home screen", {"--home"}, "", "", "livearea"},
        {"hidden game", kPersona, "", "[PCSE00120]\nhide=yes\n", ""}, // cleared: no image at all
    };
    for (const Case& c : cases) {
        TempDir dir;
        ArtRun run(dir, art, "127.0.8.3", c.handheld, c.moreIni, c.sections);
        if (!c.image.empty()) {
            EXPECT_TRUE(run.wait_image(c.image)) << c.what;
        }
        run.let_passes_go_by();
        EXPECT_TRUE(art.requests().empty()) << c.what;
    }
    // A renamed game is still looked up by the handheld's title.
    TempDir dir;
    ArtRun run(dir, art, "127.0.8.3", kPersona, "", "[PCSE00120]\ntitle=P4G\n");
    EXPECT_TRUE(run.wait_image(kP4gSquare));
    EXPECT_EQ(art.requests().at(0), "/api/v2/search/autocomplete/Persona%204%20Golden");
}

TEST(ArtProgram, NothingFoundIsRememberedAsNone)
{
    // No art at all, or only links Discord does not take: the image key stays.
    for (const char* mode : {"ok", "long-link", "http-link"}) {
        ArtStandIn art(mode);
        ASSERT_TRUE(art.listening());
        const std::vector<std::string> game = std::string(mode) == "ok"
            ? std::vector<std::string>{"--title", "Lumines", "--title-id", "PCSE00300"}
            : kPersona;
        TempDir dir;
        {
            ArtRun run(dir, art, "127.0.8.4", game);
            ASSERT_TRUE(art.wait_requests(4)) << mode; // the search and the three lists
            ASSERT_TRUE(testsupport::wait_until([&] { return cache_of(dir).find("none\t") != std::string::npos; }))
                << mode;
            run.let_passes_go_by();
            for (const Event& event : run.activities())
                EXPECT_EQ(large_image(event).rfind("https://", 0), std::string::npos) << mode;
        }
        ArtRun again(dir, art, "127.0.8.4", game);
        again.let_passes_go_by();
        EXPECT_EQ(art.requests().size(), 4u) << mode;
    }
}

TEST(ArtProgram, AFailureIsToldOnceAndNotAskedAgainAtEveryPass)
{
    struct Case {
        const char* mode;
        const char* told;
    };
    for (const Case& c : {
             Case{"401", "Warning: SteamGridDB refused artKey (401): copy the key from your SteamGridDB "
                         "preferences again\n"},
             Case{"429", "Warning: SteamGridDB limits the requests (429); cover art is asked for again later\n"},
             Case{"500", "Warning: SteamGridDB answered 500; cover art is asked for again later\n"},
             Case{"garbage", "Warning: SteamGridDB's answer cannot be read (not SteamGridDB's JSON); cover art is "
                             "asked for again later\n"},
             Case{"huge", "Warning: SteamGridDB's answer cannot be read (longer than 1 MiB); cover art is asked "
                          "for again later\n"},
         }) {
        ArtStandIn art(c.mode);
        ASSERT_TRUE(art.listening());
        TempDir dir;
        ArtRun run(dir, art, "127.0.8.5", kPersona);
        ASSERT_TRUE(run.program().wait_errors_contains(c.told)) << c.mode;
        // The presence went out as it would without the lookup.
        EXPECT_TRUE(run.wait_image("pcse00120")) << c.mode;
        run.let_passes_go_by(8);
        EXPECT_EQ(art.requests().size(), 1u) << c.mode;
        EXPECT_EQ(testsupport::count_of(run.program().errors(), c.told), 1u) << c.mode;
        EXPECT_EQ(testsupport::count_of(run.program().errors(), "Warning: SteamGridDB"), 1u) << c.mode;
    }
}

TEST(ArtProgram, AStopEndsAStalledRequestAtOnce)
{
    ArtStandIn art("slow");
    ASSERT_TRUE(art.listening());
    TempDir dir;
    ArtRun run(dir, art, "127.0.8.6", kPersona);
    ASSERT_TRUE(art.wait_requests(1));
    // The stalled lookup holds nothing up: the presence is out.
    ASSERT_TRUE(run.wait_image("pcse00120"));
    run.program().send_signal(SIGINT);
    // Well before the request's own 10 s limit could have ended it.
    EXPECT_EQ(run.program().wait_exit(5s), 0);
    run.expect_no_key();
}

TEST(ArtProgram, AGarbledCacheIsToldOnceAndStartedAnew)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/state/orvantel");
    dir.write_file("state/orvantel/cover-art", "art\tpcse00120\tsoon\n");
    ArtRun run(dir, art, "127.0.8.7", kPersona);
    ASSERT_TRUE(run.wait_image(kP4gSquare));
    EXPECT_EQ(testsupport::count_of(run.program().errors(), "cover-art is garbled; cover art is looked up anew"), 1u);
    EXPECT_TRUE(testsupport::wait_until([&] { return parse_art_cache(cache_of(dir)).has_value() && !cache_of(dir).empty(); }));
}

} // namespace

namespace {

// A cache that found `link` for `titleId` a month ago: past its time.
void cache_expired_link(const TempDir& dir, const std::string& titleId, const std::string& link)
{
    const auto monthAgo = static_cast<long long>(std::time(nullptr)) - 31LL * 24 * 60 * 60;
    std::filesystem::create_directories(dir.path() + "/state/orvantel");
    dir.write_file("state/orvantel/cover-art", "art\t" + titleId + "\t" + std::to_string(monthAgo) + "\t" + link + "\n");
}

TEST(ArtProgram, AnExpiredLinkIsShownWhileItIsAskedForAgain)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    cache_expired_link(dir, "pcse00120", "https://old.example/p4g.png");
    ArtRun run(dir, art, "127.0.8.8", kPersona);
    ASSERT_TRUE(run.wait_image(kP4gSquare));
    const auto sent = run.activities();
    const auto first = std::find_if(sent.begin(), sent.end(), [](const Event& e) { return !large_image(e).empty(); });
    EXPECT_EQ(large_image(*first), "https://old.example/p4g.png");
    EXPECT_EQ(art.requests().size(), 2u);
    EXPECT_TRUE(testsupport::wait_until(
        [&] { return cache_of(dir).find(std::string("\t") + kP4gSquare) != std::string::npos; }));
}

// Asked again, the lookup finds nothing now: the picture shown goes, with
// no other change on the handheld to bring the image key back.
TEST(ArtProgram, AnExpiredLinkFoundNoMoreGivesWayToTheImageKey)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    cache_expired_link(dir, "pcse00300", "https://old.example/lumines.png");
    ArtRun run(dir, art, "127.0.8.9", {"--title", "Lumines", "--title-id", "PCSE00300"});
    ASSERT_TRUE(run.wait_image("https://old.example/lumines.png"));
    EXPECT_TRUE(testsupport::wait_until([&] {
        const auto sent = run.activities();
        return !sent.empty() && large_image(sent.back()).rfind("https://", 0) == std::string::npos
            && !large_image(sent.back()).empty();
    }));
    EXPECT_TRUE(testsupport::wait_until([&] { return cache_of(dir).find("none\tpcse00300") != std::string::npos; }));
}

} // namespace

namespace {

bool maps_libcurl(const Process& program)
{
    return testsupport::read_file("/proc/" + std::to_string(program.pid()) + "/maps").find("libcurl")
        != std::string::npos;
}

} // namespace

// libcurl and the libraries it brings are loaded by the first lookup: a
// program without an artKey never maps them.
TEST(ArtProgram, LibcurlIsLoadedOnlyWithAnArtKey)
{
    {
        handheldtest::HandheldSim handheld("127.0.8.9", kPersona);
        ASSERT_TRUE(handheld.listening());
        TempDir dir;
        dir.write_file("orvantel.ini", testsupport::ini_text("127.0.8.9", "112233445566778899", 300, 1000));
        Process program(testsupport::sealed_program(dir));
        ASSERT_TRUE(program.wait_output_contains("Playing: Persona 4 Golden (PCSE00120)")) << program.output();
        EXPECT_FALSE(maps_libcurl(program));
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_exit(), 0);
    }
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    ArtRun run(dir, art, "127.0.8.10", kPersona);
    ASSERT_TRUE(run.wait_image(kP4gSquare));
    EXPECT_TRUE(maps_libcurl(run.program()));
}
