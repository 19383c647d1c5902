#include <gtest/gtest.h>

#include "presence/image_key.h"
#include "presence/presence_tracker.h"

namespace {

const GameText kSome{"Some Game", "ABCD12345", false, 100};
const GameText kOther{"Other Game", "WXYZ00001", false, 130};
const GameText kHome{"LiveArea", "livearea", true, 140};
const GameText kNone{"", ""};

// The start time and the home screen come with the record, as the poller
// stored them; the tracker neither clocks nor guesses them.
TEST(Tracker, SendsTheStoredStartTimeAndHomeScreenFlag)
{
    const struct {
        GameText game;
        std::int64_t start;
        bool homeScreen;
    } passes[] = {{kNone, 0, false}, {kSome, 100, false}, {kSome, 100, false}, {kOther, 130, false},
                  {kHome, 140, true}, {{"LiveArea", "livearea", false, 150}, 150, false}};
    PresenceTracker tracker;
    for (const auto& pass : passes) {
        tracker.publish(pass.game);
        EXPECT_EQ(tracker.state(), pass.game.title);
        EXPECT_EQ(tracker.startTimestamp(), pass.start) << pass.game.title;
        EXPECT_EQ(tracker.homeScreen(), pass.homeScreen) << pass.game.title;
    }
}

TEST(ActivityName, IsTheGamesTitleWhenAskedForAndNeverTheHomeScreens)
{
    const struct {
        GameText game;
        const char* name; // with the title as name
        bool homeScreen;
    } passes[] = {{kSome, "Some Game", false}, {kHome, "", true}, {kOther, "Other Game", false}};
    PresenceTracker titled("", true);
    PresenceTracker plain;
    for (const auto& pass : passes) {
        titled.publish(pass.game);
        plain.publish(pass.game);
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
    tracker.publish(kHome);
    EXPECT_EQ(tracker.imageKey(), "livearea");
    tracker.publish(kSome);
    EXPECT_EQ(tracker.imageKey(), "abcd12345");
}

TEST(ImageUrl, GamesGetTheUrlAndTheirTitleAsHoverText)
{
    PresenceTracker tracker("https://img.example/{titleId}.png");
    tracker.publish(kSome);
    EXPECT_EQ(tracker.imageKey(), "https://img.example/abcd12345.png");
    EXPECT_EQ(tracker.imageText(), "Some Game");

    // The home screen has its own asset.
    tracker.publish(kHome);
    EXPECT_EQ(tracker.imageKey(), "livearea");
    EXPECT_EQ(tracker.imageText(), "");

    // An id that gives no usable URL falls back to the key, without text.
    tracker.publish({"Dots", ".."});
    EXPECT_EQ(tracker.imageKey(), "..");
    EXPECT_EQ(tracker.imageText(), "");

    tracker.publish(kOther);
    EXPECT_EQ(tracker.imageKey(), "https://img.example/wxyz00001.png");
    EXPECT_EQ(tracker.imageText(), "Other Game");

    // Before any record: no id, so no URL and nothing sent.
    tracker.publish(kNone);
    EXPECT_EQ(tracker.imageKey(), "");
    EXPECT_EQ(tracker.imageText(), "");
}

TEST(ImageUrl, WithoutATemplateNoHoverTextIsSent)
{
    PresenceTracker tracker;
    tracker.publish(kSome);
    EXPECT_EQ(tracker.imageKey(), "abcd12345");
    EXPECT_EQ(tracker.imageText(), "");
}

} // namespace
