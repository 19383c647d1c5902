/*
 * Checks how presence_options turns the text values of a Config into typed PresenceOptions and
 * which warnings it gives for values it cannot use. Each case fills a fresh Config in memory,
 * calls presence_options once, then compares the resulting fields and the complete list of warning
 * texts. That list is compared in order, so a missing, extra or reordered warning fails the case
 * just as a wrong field does. The status display and image template cases run as separately named
 * tests, while the two tests after them loop over tables of their own.
 */
#include <gtest/gtest.h>

#include "presence/presence_options.h"

namespace {

// One row of the table: two inputs, then the results expected from them. The rows are filled by
// position and the two inputs have the same type, so swapping them still compiles.
struct OptionsCase {
    const char* name;
    std::string statusDisplay;
    std::string imageURL;
    // One of the DISCORD_STATUS_DISPLAY_ constants; brace initialisation refuses a constant that
    // does not fit in eight bits.
    std::int8_t expectedDisplay;
    std::string expectedURL;
    std::vector<std::string> expectedWarnings;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside OptionsCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class OptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, InterpretsTheKeys)
{
    Config config;
    config.statusDisplay = GetParam().statusDisplay;
    config.imageURL = GetParam().imageURL;
    // Starts empty for each row, so the comparison below sees only what this one call reported.
    std::vector<ConfigWarning> warnings;
    const PresenceOptions options = presence_options(config, warnings);
    EXPECT_EQ(options.statusDisplay, GetParam().expectedDisplay);
    EXPECT_EQ(options.imageURL, GetParam().expectedURL);
    EXPECT_EQ(warning_texts(warnings), GetParam().expectedWarnings);
}

// Expected back with {titleId} still in it: the placeholder is not filled in at this stage.
const std::string kCovers = "https://img.example/{titleId}.png";
const std::string kNotHttps = "Warning: imageURL in orvantel.ini does not start with https://; "
                              "the image keys are used instead";

// Takes the value as the warning should print it, not as it was configured: the input
// "state\nname" is expected as "state?name", with a question mark for the line break.
std::string unknown_display(const std::string& shown)
{
    return "Warning: statusDisplay \"" + shown + "\" in orvantel.ini is not name, state or details; it is left unset";
}

// The lambda at the end makes each row's name part of the test's name, so names must be unique and
// made of letters and digits. "stat" guards against accepting the beginning of "state". When both
// values are bad, the statusDisplay warning comes before the imageURL one.
INSTANTIATE_TEST_SUITE_P(Keys, OptionsTest, testing::Values(
    OptionsCase{"NoneSet", "", "", DISCORD_STATUS_DISPLAY_UNSET, "", {}},
    OptionsCase{"Name", "name", "", DISCORD_STATUS_DISPLAY_NAME, "", {}},
    OptionsCase{"State", "state", "", DISCORD_STATUS_DISPLAY_STATE, "", {}},
    OptionsCase{"Details", "details", "", DISCORD_STATUS_DISPLAY_DETAILS, "", {}},
    OptionsCase{"ValuesIgnoreLetterCase", "StAtE", "", DISCORD_STATUS_DISPLAY_STATE, "", {}},
    OptionsCase{"UnknownValueWarnsAndStaysUnset", "status", "", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("status")}},
    OptionsCase{"NoPrefixMatching", "stat", "", DISCORD_STATUS_DISPLAY_UNSET, "", {unknown_display("stat")}},
    OptionsCase{"DuplicateKeyIsUnknownAndShownSafely", "state\nname", "", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("state?name")}},
    OptionsCase{"EscapeInValueIsShownSafely", "\x1b[2J", "", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("?[2J")}},
    OptionsCase{"UsableTemplateKept", "", kCovers, DISCORD_STATUS_DISPLAY_UNSET, kCovers, {}},
    OptionsCase{"UnusableTemplateWarnsAndIsDropped", "", "http://img.example/{titleId}.png",
                DISCORD_STATUS_DISPLAY_UNSET, "", {kNotHttps}},
    OptionsCase{"BothBadGiveOneLineEach", "big", "ftp://img.example/", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("big"), kNotHttps}}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

// activityName and homeScreen: values in any letter case, an empty value
// the default, anything else warned and the default.
TEST(LookOptions, ActivityNameAndHomeScreen)
{
    const struct {
        std::string activityName, homeScreen;
        ActivityName expectedName;
        HomeScreen expectedHome;
        std::vector<std::string> warnings;
    } cases[] = {
        {"", "", ActivityName::App, HomeScreen::Show, {}},
        {"game", "hide", ActivityName::Game, HomeScreen::Hide, {}},
        {"GAME", "Hide", ActivityName::Game, HomeScreen::Hide, {}},
        {"app", "show", ActivityName::App, HomeScreen::Show, {}},
        {"title", "off", ActivityName::App, HomeScreen::Show,
         {"Warning: activityName \"title\" in orvantel.ini is not game or app; app is used",
          "Warning: homeScreen \"off\" in orvantel.ini is not show or hide; show is used"}},
        {"gam\x1b[2J", "", ActivityName::App, HomeScreen::Show,
         {"Warning: activityName \"gam?[2J\" in orvantel.ini is not game or app; app is used"}},
    };
    for (const auto& c : cases) {
        Config config;
        config.activityName = c.activityName;
        config.homeScreen = c.homeScreen;
        std::vector<ConfigWarning> warnings;
        const PresenceOptions options = presence_options(config, warnings);
        // The rows have no names here, so the input is streamed into the message to tell which one
        // failed.
        EXPECT_EQ(options.activityName, c.expectedName) << c.activityName;
        EXPECT_EQ(options.homeScreen, c.expectedHome) << c.homeScreen;
        EXPECT_EQ(warning_texts(warnings), c.warnings) << c.activityName << " " << c.homeScreen;
    }
}

// linkURL is checked as imageURL is, and holds no blank; smallImage is an asset key or an
// https:// URL; smallText is taken as written; the sections pass through.
TEST(LookOptions, LinkUrlSmallImageAndSections)
{
    const struct {
        std::string linkURL, smallImage;
        std::string expectedLink, expectedSmall;
        std::vector<std::string> warnings;
    } cases[] = {
        {"", "", "", "", {}},
        {"https://example.org/{titleId}", "vita", "https://example.org/{titleId}", "vita", {}},
        {"", "https://img.example/vita.png", "", "https://img.example/vita.png", {}},
        {"http://example.org/{titleId}", "ps vita", "", "",
         {"Warning: linkURL in orvantel.ini does not start with https://; no links are sent",
          "Warning: smallImage \"ps vita\" in orvantel.ini is neither an asset key (at most 32 bytes of printable "
          "ASCII without blanks) nor an https:// URL of at most 256 bytes of printable ASCII without blanks; no small "
          "image is sent"}},
        {"https://example.org/\x01{titleId}", "", "", "",
         {"Warning: linkURL in orvantel.ini holds a byte that is not printable ASCII; no links are sent"}},
        // Discord takes no link with a blank in it.
        {"https://example.org/my games/{titleId}", "", "", "",
         {"Warning: linkURL in orvantel.ini holds a blank; no links are sent"}},
    };
    for (const auto& c : cases) {
        Config config;
        config.linkURL = c.linkURL;
        config.smallImage = c.smallImage;
        // Holds a blank, which makes the same kind of value unusable as smallImage; it must
        // survive even in the row where smallImage is dropped.
        config.smallText = "PS Vita";
        // Stored in small letters and looked up below in capitals, so the test also covers a
        // lookup that ignores letter case.
        config.games["pcse00120"].title = "P4G";
        std::vector<ConfigWarning> warnings;
        const PresenceOptions options = presence_options(config, warnings);
        EXPECT_EQ(options.linkURL, c.expectedLink) << c.linkURL;
        EXPECT_EQ(options.smallImage, c.expectedSmall) << c.smallImage;
        EXPECT_EQ(options.smallText, "PS Vita");
        EXPECT_EQ(game_settings_for(options.games, "PCSE00120").title, "P4G");
        EXPECT_EQ(warning_texts(warnings), c.warnings) << c.linkURL << " " << c.smallImage;
    }
}

} // namespace
