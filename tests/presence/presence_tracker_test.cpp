#include <gtest/gtest.h>

#include "presence/image_key.h"
#include "presence/presence_tracker.h"

namespace {

// One pass of the publisher while the link is up.
struct Pass {
    GameText game;
    std::int64_t now;
    std::int64_t expectedStart;
};

struct TrackerCase {
    const char* name;
    std::vector<Pass> passes;
};

void PrintTo(const TrackerCase& c, std::ostream* os) { *os << c.name; }

class TrackerTest : public testing::TestWithParam<TrackerCase> {};

TEST_P(TrackerTest, TakesTheStartTimeOnlyWhenTheTitleChanges)
{
    PresenceTracker tracker;
    int pass = 0;
    for (const auto& p : GetParam().passes) {
        tracker.publish(p.game, p.now);
        EXPECT_EQ(tracker.state(), p.game.title) << "pass " << pass;
        EXPECT_EQ(tracker.startTimestamp(), p.expectedStart) << "pass " << pass;
        ++pass;
    }
}

const GameText kSome{"Some Game", "ABCD12345"};
const GameText kOther{"Other Game", "WXYZ00001"};
const GameText kNone{"", ""};

// A link that is down in between simply has no passes: the tracker only
// sees the passes in which the link is up.
INSTANTIATE_TEST_SUITE_P(Sequences, TrackerTest, testing::Values(
    TrackerCase{"SameTitleKeepsItsStart", {{kSome, 100, 100}, {kSome, 105, 100}, {kSome, 110, 100}}},
    TrackerCase{"SameTitleAfterTheLinkWasDownKeepsItsStart", {{kSome, 100, 100}, {kSome, 900, 100}}},
    TrackerCase{"AnotherTitleRestarts", {{kSome, 100, 100}, {kOther, 130, 130}, {kOther, 135, 130}, {kSome, 140, 140}}},
    TrackerCase{"NoRecordYetSendsNoStart", {{kNone, 100, 0}, {kNone, 105, 0}, {kSome, 110, 110}}},
    TrackerCase{"EmptyTitleAfterAGameRestarts", {{kSome, 100, 100}, {kNone, 120, 120}}}),
    [](const testing::TestParamInfo<TrackerCase>& info) { return std::string(info.param.name); });

TEST(ActivityName, IsTheGamesTitleWhenAskedForAndNeverTheHomeScreens)
{
    const struct {
        GameText game;
        const char* name; // with the title as name
        bool homeScreen;
    } passes[] = {{kSome, "Some Game", false}, {{"LiveArea", "livearea"}, "", true}, {kOther, "Other Game", false}};
    PresenceTracker titled("", true);
    PresenceTracker plain;
    for (const auto& pass : passes) {
        titled.publish(pass.game, 1);
        plain.publish(pass.game, 1);
        EXPECT_EQ(titled.name(), pass.name) << pass.game.title;
        EXPECT_EQ(plain.name(), "") << pass.game.title;
        EXPECT_EQ(titled.homeScreen(), pass.homeScreen) << pass.game.title;
    }
}

TEST(ImageKey, LowerCasesAsciiLettersOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"ABCD12345", "abcd12345"},
        {"livearea", "livearea"},
        {"", ""},
        {"PCSE-00120", "pcse-00120"},
        {"\xC3\x89" "Z\xFF", "\xC3\x89" "z\xFF"},
    };
    for (const auto& [titleId, key] : cases)
        EXPECT_EQ(image_key_for(titleId), key) << testing::PrintToString(titleId);
}

TEST(ImageKey, PublishedKeyFollowsTheTitleId)
{
    PresenceTracker tracker;
    tracker.publish({"LiveArea", "livearea"}, 1);
    EXPECT_EQ(tracker.imageKey(), "livearea");
    tracker.publish(kSome, 2);
    EXPECT_EQ(tracker.imageKey(), "abcd12345");
}

TEST(ImageUrl, GamesGetTheUrlAndTheirTitleAsHoverText)
{
    PresenceTracker tracker("https://img.example/{titleId}.png");
    tracker.publish(kSome, 1);
    EXPECT_EQ(tracker.imageKey(), "https://img.example/abcd12345.png");
    EXPECT_EQ(tracker.imageText(), "Some Game");

    // The home screen has its own asset.
    tracker.publish({"LiveArea", "livearea"}, 2);
    EXPECT_EQ(tracker.imageKey(), "livearea");
    EXPECT_EQ(tracker.imageText(), "");

    // An id that gives no usable URL falls back to the key, without text.
    tracker.publish({"Dots", ".."}, 3);
    EXPECT_EQ(tracker.imageKey(), "..");
    EXPECT_EQ(tracker.imageText(), "");

    tracker.publish(kOther, 4);
    EXPECT_EQ(tracker.imageKey(), "https://img.example/wxyz00001.png");
    EXPECT_EQ(tracker.imageText(), "Other Game");

    // Before any record: no id, so no URL and nothing sent.
    tracker.publish(kNone, 5);
    EXPECT_EQ(tracker.imageKey(), "");
    EXPECT_EQ(tracker.imageText(), "");
}

TEST(ImageUrl, WithoutATemplateNoHoverTextIsSent)
{
    PresenceTracker tracker;
    tracker.publish(kSome, 1);
    EXPECT_EQ(tracker.imageKey(), "abcd12345");
    EXPECT_EQ(tracker.imageText(), "");
}

GameSettingsMap sections()
{
    GameSettingsMap games;
    games["abcd12345"] = {"Renamed Game", "", "https://example.org/renamed", ActivityType::Watching, false};
    games["wxyz00001"] = {"", "https://img.example/own.png", "", ActivityType::Competing, true};
    games["livearea"] = {"Home", "home", "https://example.org/home", ActivityType::Playing, false};
    return games;
}

// A game's section beats the templates; the start time still follows the
// handheld's title.
TEST(GameSections, BeatTheTemplatesAndLeaveTheStartTimeToTheHandheldsTitle)
{
    const struct {
        GameText game;
        const char *name, *state, *imageKey, *imageText, *link;
        ActivityType type;
        bool hidden;
        std::int64_t start;
    } passes[] = {
        {kSome, "Renamed Game", "Renamed Game", "https://img.example/abcd12345.png", "Renamed Game",
         "https://example.org/renamed", ActivityType::Watching, false, 1},
        {{"Some Game", "abcd12345"}, "Renamed Game", "Renamed Game", "https://img.example/abcd12345.png",
         "Renamed Game", "https://example.org/renamed", ActivityType::Watching, false, 1},
        {kOther, "Other Game", "Other Game", "https://img.example/own.png", "Other Game",
         "https://links.example/wxyz00001", ActivityType::Competing, true, 3},
        {{"LiveArea", "livearea"}, "", "Home", "home", "", "https://example.org/home", ActivityType::Playing, false, 4},
        // Without a section: the templates, and no name for the home screen.
        {{"Third Game", "PCSE00120"}, "Third Game", "Third Game", "https://img.example/pcse00120.png", "Third Game",
         "https://links.example/pcse00120", ActivityType::Playing, false, 5},
    };
    PresenceTracker tracker("https://img.example/{titleId}.png", true, "https://links.example/{titleId}", sections());
    std::int64_t now = 0;
    for (const auto& pass : passes) {
        tracker.publish(pass.game, ++now);
        SCOPED_TRACE(pass.game.title + " " + pass.game.titleId);
        EXPECT_EQ(tracker.name(), pass.name);
        EXPECT_EQ(tracker.state(), pass.state);
        EXPECT_EQ(tracker.imageKey(), pass.imageKey);
        EXPECT_EQ(tracker.imageText(), pass.imageText);
        EXPECT_EQ(tracker.link(), pass.link);
        EXPECT_EQ(tracker.type(), pass.type);
        EXPECT_EQ(tracker.hidden(), pass.hidden);
        EXPECT_EQ(tracker.startTimestamp(), pass.start);
    }
}

} // namespace
