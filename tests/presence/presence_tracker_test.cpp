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
        tracker.build(pass.game);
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
        titled.build(pass.game);
        plain.build(pass.game);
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
    tracker.build(kHome);
    EXPECT_EQ(tracker.imageKey(), "livearea");
    tracker.build(kSome);
    EXPECT_EQ(tracker.imageKey(), "abcd12345");
}

TEST(ImageUrl, GamesGetTheUrlAndTheirTitleAsHoverText)
{
    PresenceTracker tracker("https://img.example/{titleId}.png");
    tracker.build(kSome);
    EXPECT_EQ(tracker.imageKey(), "https://img.example/abcd12345.png");
    EXPECT_EQ(tracker.imageText(), "Some Game");

    // The home screen has its own asset.
    tracker.build(kHome);
    EXPECT_EQ(tracker.imageKey(), "livearea");
    EXPECT_EQ(tracker.imageText(), "");

    // An id that gives no usable URL falls back to the key, without text.
    tracker.build({"Dots", ".."});
    EXPECT_EQ(tracker.imageKey(), "..");
    EXPECT_EQ(tracker.imageText(), "");

    tracker.build(kOther);
    EXPECT_EQ(tracker.imageKey(), "https://img.example/wxyz00001.png");
    EXPECT_EQ(tracker.imageText(), "Other Game");

    // Before any record: no id, so no URL and nothing sent.
    tracker.build(kNone);
    EXPECT_EQ(tracker.imageKey(), "");
    EXPECT_EQ(tracker.imageText(), "");
}

TEST(ImageUrl, WithoutATemplateNoHoverTextIsSent)
{
    PresenceTracker tracker;
    tracker.build(kSome);
    EXPECT_EQ(tracker.imageKey(), "abcd12345");
    EXPECT_EQ(tracker.imageText(), "");
}

GameSettingsMap sections()
{
    GameSettingsMap games;
    games["abcd12345"] = {"Renamed Game", "", "https://example.org/renamed", ActivityType::Watching, false, {}};
    games["wxyz00001"] = {"", "https://img.example/own.png", "", ActivityType::Competing, true, {}};
    games["livearea"] = {"Home", "home", "https://example.org/home", ActivityType::Playing, false, {}};
    return games;
}

// A game's section beats the templates.
TEST(GameSections, BeatTheTemplates)
{
    const struct {
        GameText game;
        const char *name, *state, *imageKey, *imageText, *link;
        ActivityType type;
        bool hidden;
    } passes[] = {
        {kSome, "Renamed Game", "Renamed Game", "https://img.example/abcd12345.png", "Renamed Game",
         "https://example.org/renamed", ActivityType::Watching, false},
        {{"Some Game", "abcd12345"}, "Renamed Game", "Renamed Game", "https://img.example/abcd12345.png",
         "Renamed Game", "https://example.org/renamed", ActivityType::Watching, false},
        {kOther, "Other Game", "Other Game", "https://img.example/own.png", "Other Game",
         "https://links.example/wxyz00001", ActivityType::Competing, true},
        {{"LiveArea", "livearea", true}, "", "Home", "home", "", "https://example.org/home", ActivityType::Playing, false},
        // Without a section: the templates, and no name for the home screen.
        {{"Third Game", "PCSE00120"}, "Third Game", "Third Game", "https://img.example/pcse00120.png", "Third Game",
         "https://links.example/pcse00120", ActivityType::Playing, false},
    };
    PresenceTracker tracker("https://img.example/{titleId}.png", true, "https://links.example/{titleId}", sections());
    for (const auto& pass : passes) {
        tracker.build(pass.game);
        SCOPED_TRACE(pass.game.title + " " + pass.game.titleId);
        EXPECT_EQ(tracker.name(), pass.name);
        EXPECT_EQ(tracker.state(), pass.state);
        EXPECT_EQ(tracker.imageKey(), pass.imageKey);
        EXPECT_EQ(tracker.imageText(), pass.imageText);
        EXPECT_EQ(tracker.link(), pass.link);
        EXPECT_EQ(tracker.type(), pass.type);
        EXPECT_EQ(tracker.hidden(), pass.hidden);
    }
}

} // namespace
