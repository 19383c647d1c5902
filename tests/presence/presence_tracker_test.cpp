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

} // namespace
